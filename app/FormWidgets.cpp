// FormWidgets: the form's own controls and how they draw.
#include "app/FormWidgets.h"

#include <algorithm>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

// The slots belong to the whole program, so other widgets that use these two fonts change with
// them.
void UseDesignFaces()
{
    Fl::set_font(FL_HELVETICA, " Liberation Sans");   // Xft names: the first letter is the style
    Fl::set_font(FL_HELVETICA_BOLD, "BLiberation Sans");
}

TFigureLabel::TFigureLabel(int x, int y, int w, int h, const char* caption) : Fl_Box(x, y, w, h, caption)
{
    labelfont(FL_HELVETICA_BOLD);
    labelsize(FigureFontSize);
    align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
}

// Measures from labelsize() downwards and stops at the first size that fits. SmallestSize is
// returned unmeasured, so the text may still be too wide there. The measuring changes FLTK's
// current font.
int TFigureLabel::FittedSize() const
{
    const char* text = label();
    int size = labelsize();
    if (text == nullptr) return size;
    for (; size > SmallestSize; size--) {
        fl_font(labelfont(), size);
        if (fl_width(text) <= w()) break;
    }
    return size;
}

void TFigureLabel::draw()
{
    draw_box();
    if (label() == nullptr) return;
    // The font has to be set again: when FittedSize returns 6, the last size it selected was 7.
    fl_font(labelfont(), FittedSize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    // Cuts off text that is too wide even at SmallestSize.
    fl_push_clip(x(), y(), w(), h());
    fl_draw(label(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
    fl_pop_clip();
}

TGauge::TGauge(int x, int y, int w, int h) : Fl_Progress(x, y, w, h)
{
    minimum(0);
    maximum(100);
    selection_color(FL_DARK_BLUE);
    labelsize(FormFontSize);
    // Comes after the range is set and gives the gauge its first label, "0%".
    SetProgress(0);
}

void TGauge::SetProgress(int progress)
{
    progress = progress < 0 ? 0 : (progress > 100 ? 100 : progress);
    value(float(progress));
    // The string is a temporary, so the label must be copied; label() would keep a pointer to
    // freed text.
    copy_label((std::to_string(progress) + "%").c_str());
}

TTrackBar::TTrackBar(int x, int y, int w, int h) : Fl_Slider(x, y, w, h)
{
    type(FL_HOR_NICE_SLIDER);
    box(FL_FLAT_BOX);
}

int TTrackBar::VisibleHeight() const
{
    const Fl_Window* form = window();
    if (form == nullptr) return h();
    // With y 450 and h 45 in a form 480 high, 30 rows show. The lower bound leaves the track at
    // least one row.
    return std::max(TickSpace + 1, std::min(h(), form->h() - y()));
}

// The slider in the upper part, its ticks below, one per Frequency units. The
// designed box runs past the form's lower edge: both are laid out in the part
// that shows, so the thumb and the ticks stay visible.
void TTrackBar::draw()
{
    const int inset = 10;   // half the thumb: ticks stand under the thumb's centre
    const int shownH = VisibleHeight();
    const int trackH = shownH - TickSpace;
    fl_push_clip(x(), y(), w(), h());
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
    Fl_Slider::draw(x(), y(), w(), trackH);
    fl_color(FL_FOREGROUND_COLOR);
    const double span = maximum() - minimum();
    // A zero span would divide by zero, and a Frequency of 0 would never end the loop.
    if (span > 0 && Frequency > 0) {
        // The extra 0.5 keeps the tick at the maximum despite rounding in the steps.
        for (double v = minimum(); v <= maximum() + 0.5; v += Frequency) {
            const int px = x() + inset + int((w() - 2 * inset) * (v - minimum()) / span);
            fl_line(px, y() + trackH + 1, px, y() + trackH + TickLength);
        }
    }
    fl_pop_clip();
}

TRadioGroup::TRadioGroup(int x, int y, int w, int h, const char* caption, std::initializer_list<const char*> items)
    : Fl_Group(x, y, w, h, caption)
{
    box(FL_ENGRAVED_FRAME);
    align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    // With h 90 and three items each gets 24 rows, starting at y + 16, y + 40 and y + 64. The list
    // must not be empty.
    const int itemH = (h - 18) / int(items.size());
    int top = y + 16;
    for (const char* item : items) {
        // The group's constructor leaves it open, so new buttons become its children, and it
        // deletes them, until end() closes it.
        Fl_Round_Button* button = new Fl_Round_Button(x + 8, top, w - 12, itemH, item);
        button->type(FL_RADIO_BUTTON);
        top += itemH;
    }
    end();
}

int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < children(); i++)
        if (Item(i)->value()) return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index that matches no item, such as -1, unchecks them all.
    for (int i = 0; i < children(); i++) Item(i)->value(i == index);
}

// The cast relies on the group holding nothing but the constructor's buttons; index must be below
// Count().
Fl_Round_Button* TRadioGroup::Item(int index) const { return static_cast<Fl_Round_Button*>(child(index)); }

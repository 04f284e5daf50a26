// The window's text as a user sees it, under a private Xvfb: the form's faces
// are Liberation Sans (the design's Arial metrics), and every caption, label
// and value text fits the room FLTK gives it in its control, measured with
// FLTK's own text measurement under the control's font and size.
#include <initializer_list>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include "app/MainFormUnit.h"
#include "engine/Tscene.h"
#include "import3ds/T3dsreader.h"
#include "tests/support/XvfbEnvironment.h"

#include <FL/fl_draw.H>
// fl_draw.H brings in Xlib, whose pointer-button macros share the form's names.
#undef Button1
#undef Button2
#undef Button3
#undef Button4
#undef Button5

namespace {

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(24));

// The family fontconfig resolves a name to: the face FLTK's Xft slots get.
std::string ResolvedFamily(const char* name)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* value = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<const char*>(value);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

// The room FLTK 1.3 gives a control's text, by the kind of control:
// a button's label spans the box inside its frame; a check or radio button's
// starts after the mark (labelsize + 4 pixels in); a gauge centres its value
// inside the frame; a group caption or plain label aligned left is inset 3
// pixels on each side; a figure label uses its whole box.
enum class Room { Button, Mark, Gauge, Inset, Whole };

int RoomWidth(const Fl_Widget* w, Room room)
{
    const int frame = Fl::box_dw(w->box());
    switch (room) {
    case Room::Button:
    case Room::Gauge: return w->w() - frame;
    case Room::Mark: return w->w() - (w->labelsize() + 4 + frame);
    case Room::Inset: return w->w() - frame - 6;
    case Room::Whole: return w->w();
    }
    return 0;
}

// Rows the text's glyphs cover, in the current font (a line's height adds
// leading above and below that a tight control does not need).
int InkHeight(const char* text)
{
    int dx = 0, dy = 0, w = 0, h = 0;
    fl_text_extents(text, dx, dy, w, h);
    return h;
}

// The caption as drawn: '&' marks the underlined letter and takes no room.
std::string Drawn(const char* caption)
{
    std::string text;
    for (const char* c = caption; *c != '\0'; c++)
        if (*c != '&') text += *c;
    return text;
}

class WindowText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static TScene scene;   // the suite's own, outliving the form
        static T3DSReader reader;
        static TLight light;
        form_ = new TMainForm(&scene, &reader, &light);
        form_->show();
        Fl::check();
    }
    static void TearDownTestSuite()
    {
        form_->hide();
        delete form_;
        form_ = nullptr;
    }
    static TMainForm* form_;
};

TMainForm* WindowText::form_ = nullptr;

TEST_F(WindowText, FormFacesAreLiberationSans)
{
    EXPECT_STREQ(Fl::get_font(FL_HELVETICA), " Liberation Sans");
    EXPECT_STREQ(Fl::get_font(FL_HELVETICA_BOLD), "BLiberation Sans");
    EXPECT_EQ(ResolvedFamily("Liberation Sans"), "Liberation Sans");   // installed, not a stand-in
    EXPECT_EQ(ResolvedFamily("Liberation Sans:bold"), "Liberation Sans");
    EXPECT_EQ(form_->Button6->labelsize(), FormFontSize);
    EXPECT_EQ(form_->Label1->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(form_->Label1->labelsize(), FigureFontSize);
}

TEST_F(WindowText, EveryCaptionAndValueFitsItsControl)
{
    TMainForm& f = *form_;
    struct Case {
        Fl_Widget* w;
        Room room;
        std::string text;
    };
    std::vector<Case> cases;
    for (Fl_Button* b : {f.Button6, f.Button7, f.Button8, f.Button9, f.Button1, f.Button2, f.Button3, f.Button4,
                         f.Button5, f.Button12, f.Button13})
        cases.push_back({b, Room::Button, Drawn(b->label())});
    for (Fl_Button* b : std::initializer_list<Fl_Button*>{f.RadioButton4, f.RadioButton1, f.RadioButton2,
                                                          f.RadioButton3, f.CheckBox1, f.CheckBox2, f.CheckBox3})
        cases.push_back({b, Room::Mark, Drawn(b->label())});
    for (int i = 0; i < f.RadioGroup1->Count(); i++)
        cases.push_back({f.RadioGroup1->Item(i), Room::Mark, f.RadioGroup1->Item(i)->label()});
    for (Fl_Widget* g : std::initializer_list<Fl_Widget*>{f.RadioGroup1, f.GroupBox1, f.GroupBox2, f.Label5, f.Label9,
                                                          f.Label10, f.Label11, f.Label12, f.Label13})
        cases.push_back({g, Room::Inset, g->label()});
    for (TGauge* g : {f.CGauge1, f.TransGauge, f.CullGauge, f.ClipGauge, f.SortGauge, f.ShadeGauge, f.RasterGauge})
        cases.push_back({g, Room::Gauge, "100%"});
    cases.push_back({f.Label2, Room::Whole, "FPS"});
    cases.push_back({f.Label3, Room::Whole, "Faces"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fl_font(c.w->labelfont(), c.w->labelsize());
        EXPECT_LE(fl_width(c.text.c_str()), RoomWidth(c.w, c.room));
        EXPECT_LE(InkHeight(c.text.c_str()), c.w->h() - Fl::box_dh(c.w->box()));
    }
}

// The rate ("%.3g": up to 8 characters such as "1.58e+03") and the face count
// (up to six digits: a loaded model of 65,535 faces among 999 solids) are
// drawn at the largest size that fits their boxes, never cut.
TEST_F(WindowText, FiguresShrinkToFitTheirBoxes)
{
    // clang-format off
    struct Case { TFigureLabel* label; const char* text; bool shrinks; };
    const Case cases[] = {
        {form_->Label1, "8.88e+08", true}, {form_->Label1, "1.58e+03", true},
        {form_->Label1, "57.3", false},    {form_->Label1, "--", false},
        {form_->Label4, "888888", true},   {form_->Label4, "7164", false},
        {form_->Label2, "FPS", false},     {form_->Label3, "Faces", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string before = c.label->label() != nullptr ? c.label->label() : "";
        c.label->copy_label(c.text);
        const int size = c.label->FittedSize();
        fl_font(c.label->labelfont(), size);
        EXPECT_LE(fl_width(c.text), c.label->w());
        EXPECT_LE(fl_height(), c.label->h());   // the whole line, not only the ink
        EXPECT_GE(size, 10);                    // still readable
        EXPECT_EQ(size < FigureFontSize, c.shrinks);
        c.label->copy_label(before.empty() ? nullptr : before.c_str());
    }
}

// The track bar's box runs 14 rows past the form's edge: its slider and ticks
// are laid out in the 31 rows that show, and the form's pixels show them.
TEST_F(WindowText, TrackBarThumbAndTicksShowInsideTheForm)
{
    TTrackBar& bar = *form_->TrackBar1;
    EXPECT_EQ(bar.VisibleHeight(), form_->h() - bar.y());
    form_->make_current();
    form_->redraw();
    Fl::flush();
    form_->make_current();
    const int rows = bar.VisibleHeight();
    uchar* rgb = fl_read_image(nullptr, bar.x(), bar.y(), bar.w(), rows);
    ASSERT_NE(rgb, nullptr);
    auto dark = [&](int x, int y) {
        const uchar* p = rgb + 3 * (y * bar.w() + x);
        return p[0] < 64 && p[1] < 64 && p[2] < 64;
    };
    int tickColumns = 0;   // columns dark in the tick rows, under the slider
    for (int x = 0; x < bar.w(); x++) {
        bool all = true;
        for (int y = rows - TTrackBar::TickSpace + 1; y <= rows - TTrackBar::TickSpace + TTrackBar::TickLength; y++)
            all = all && dark(x, y);
        tickColumns += all;
    }
    delete[] rgb;
    EXPECT_EQ(tickColumns, 20);   // 10..500 every 25: 20 ticks, each a full line
}

}   // namespace

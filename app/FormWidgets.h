// FormWidgets: the controls of the test application's form that FLTK has no
// ready match for: the track bar with its ticks, the bold figure labels that
// shrink to their box, the per-cent gauges and the radio group with an item
// index; and the faces and sizes the form draws its text in.
#pragma once
#include <initializer_list>

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>

// A horizontal slider with tick marks below it every Frequency units.
class TTrackBar : public Fl_Slider {
public:
    TTrackBar(int x, int y, int w, int h);
    int Frequency = 25;
    static constexpr int TickLength = 4;
    static constexpr int TickSpace = TickLength + 3;   // below the slider: a gap, the ticks, a margin
    // The rows that show inside the form (its box may run past the edge).
    int VisibleHeight() const;

protected:
    void draw() override;
};

// A label of the figures panel in the design's bold face. Its text starts at
// the box's left edge (no inset) and is drawn at the designed size, or at the
// largest smaller size whose width fits the box (the rate's "1.58e+03").
class TFigureLabel : public Fl_Box {
public:
    static constexpr int SmallestSize = 6;
    TFigureLabel(int x, int y, int w, int h, const char* caption);
    // The size the current text is drawn at: labelsize() when it fits.
    int FittedSize() const;

protected:
    void draw() override;
};

// The form's faces: FLTK's sans slots set to Liberation Sans (regular and
// bold), whose metrics are those of the design's Arial; the form's text is
// drawn at 11 pixels, the figures in bold at 15.
void UseDesignFaces();
constexpr int FormFontSize = 11;
constexpr int FigureFontSize = 15;

// A gauge of 0..100 per cent with its value as text ("37%"). Any value handed
// to it is clamped to that range, so it never shows more than "100%".
class TGauge : public Fl_Progress {
public:
    TGauge(int x, int y, int w, int h);
    void SetProgress(int progress);
    int Progress() const { return int(value()); }
};

// The three radio buttons of "Object options"; ItemIndex is the checked one.
class TRadioGroup : public Fl_Group {
public:
    TRadioGroup(int x, int y, int w, int h, const char* caption, std::initializer_list<const char*> items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    Fl_Round_Button* Item(int index) const;
    int Count() const { return children(); }
};

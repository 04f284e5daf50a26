// MainFormUnit: TMainForm, the test application's window. Each control keeps
// its designer name; each handler reads its control and calls the shared
// frame model (app/AppModel.h), which holds the program's state and logic.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>

#include "app/AppModel.h"
#include "glpanel/Openglpanel.h"

class TScene;
class T3DSReader;
class TLight;

// Made by static initialisation before main, in this order; main hands them
// to the form.
extern TScene* Scene;
extern T3DSReader* Reader;
extern TLight* Light;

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

// The dialogs the handlers run. Each is replaceable so that tests script them
// instead of opening modal boxes.
struct TFormDialogs {
    // ColorDialog1: starts from the colour given, true when the user confirms.
    std::function<bool(uint8_t& red, uint8_t& green, uint8_t& blue)> ChooseColor;
    // OpenDialog1: true with the chosen file when the user confirms.
    std::function<bool(std::string& fileName)> OpenModel;
    std::function<void(const std::string& text)> ShowMessage;
};

// The open dialog's filter: .3ds in any letter case.
extern const char* const ModelFileFilter;         // "3D studio files (*.3DS)\t*.[3][dD][sS]"
extern const char* const ModelFilePattern;        // the pattern part alone
extern const char* const ModelDefaultExtension;   // ".3ds"

// The open dialog's default extension: a name whose last part has no
// extension gets ".3ds", unless a file of that very name exists (it was
// picked, not typed). Any other name is returned as it is.
std::string WithDefaultExtension(const std::string& fileName);

class TMainForm : public Fl_Double_Window {
public:
    // Builds the controls, then FormCreate over the scene, reader and light
    // given (the program's own, or a test's).
    TMainForm(TScene* scene, T3DSReader* reader, TLight* light);

    AppModel Model;
    TFormDialogs Dialogs;                        // FLTK's own unless replaced
    uint8_t ColorDialog1[3] = {255, 255, 255};   // the last colour chosen; starts white

    TOpenGLPanel* OpenGLPanel1;
    TTrackBar* TrackBar1;
    Fl_Box *Bevel1, *Bevel2, *Bevel3, *Bevel5;
    Fl_Button *Button1, *Button2, *Button3, *Button4, *Button5;
    Fl_Button *Button6, *Button7, *Button8, *Button9;
    Fl_Button *Button12, *Button13;
    TRadioGroup* RadioGroup1;
    Fl_Group* GroupBox1;
    Fl_Round_Button *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    TFigureLabel *Label1, *Label2, *Label3, *Label4;
    TGauge* CGauge1;
    Fl_Group* GroupBox2;
    Fl_Box *Label5, *Label9, *Label10, *Label11, *Label12, *Label13;
    TGauge *TransGauge, *CullGauge, *ClipGauge, *SortGauge, *ShadeGauge, *RasterGauge;
    Fl_Check_Button *CheckBox1, *CheckBox2, *CheckBox3;

    void FormCreate();
    void OpenGLPanel1Init(TOpenGLPanel* Sender);
    void OpenGLPanel1Paint(TOpenGLPanel* Sender);
    void Button6Click();   // Start: the loop, until Running is cleared
    void Button7Click();   // Stop
    void Button8Click();   // Exit
    void Button1Click();   // the five solids
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button9Click();        // Load Model
    void Button12Click();       // Object color
    void Button13Click();       // Lightmap color
    void RadioButton4Click();   // None
    void RadioButton1Click();   // Flat
    void RadioButton2Click();   // Gouraud
    void RadioGroup1Click();
    void TrackBar1Change();

    // One pass of the Start loop's body, without the message processing.
    void RunFrame();

private:
    void BuildControls();
    void BuildSurfaceOptions();
    void BuildFigures();
    void BuildCpuUsage();
    void BuildCheckBoxes();
    void ReadControls();   // the check boxes and the layout, read afresh
    void ShowFrameRate(float rate);
    void ShowStageGauges(const StageTimings& times);
    void RebuildSolids(uint32_t kind);
    bool RunColorDialog(uint8_t& red, uint8_t& green, uint8_t& blue);
    static void CloseWindow(Fl_Widget* w, void* form);
};

extern TMainForm* MainForm;

// The program's life: makes the form with makeForm and shows it, then runs
// FLTK's loop until no window is shown (status 0). An exception while the
// form is made or shown is shown with show and ends the program with status
// 1; one from a handler is shown and the loop goes on.
int RunApplication(const std::function<TMainForm*()>& makeForm,
                   const std::function<void(const std::string& text)>& show);

// MainFormUnit: TMainForm, the test application's window. Each control keeps
// its designer name; each handler reads its control and calls the shared
// frame model (app/AppModel.h), which holds the program's state and logic.
// The form's own controls are in FormWidgets.h, the program's objects,
// dialogs and message loop in Application.h; this header brings both.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>

#include "app/AppModel.h"
#include "app/Application.h"
#include "app/FormWidgets.h"
#include "glpanel/Openglpanel.h"

// The dialogs the handlers run. Each is replaceable so that tests script them
// instead of opening modal boxes.
struct TFormDialogs {
    // ColorDialog1: starts from the colour given, true when the user confirms.
    std::function<bool(uint8_t& red, uint8_t& green, uint8_t& blue)> ChooseColor;
    // OpenDialog1: true with the chosen file when the user confirms.
    std::function<bool(std::string& fileName)> OpenModel;
    std::function<void(const std::string& text)> ShowMessage;
};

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
    // Ctrl+F, wherever the focus is: a model shown by Load Model is fitted to
    // the view (AppModel::FitLoadedModel); with the solids it does nothing.
    void FitModelShortcut();

    int handle(int event) override;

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

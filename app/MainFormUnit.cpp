// MainFormUnit: the test application's window, its controls in the designed
// places, and the handlers that read them and drive the frame model.
#include "app/MainFormUnit.h"

#include <cstdio>
#include <string>

#include <FL/Fl.H>

#include "engine/T3dobject.h"
#include "engine/Tscene.h"
#include "import3ds/T3dsreader.h"

namespace {

// Wires an FLTK callback to a handler of the form.
template <void (TMainForm::*Handler)()>
void Call(Fl_Widget*, void* form)
{
    (static_cast<TMainForm*>(form)->*Handler)();
}

Fl_Button* NewButton(int x, int y, const char* caption, Fl_Callback* handler, TMainForm* form)
{
    Fl_Button* button = new Fl_Button(x, y, 81, 25, caption);
    button->callback(handler, form);
    return button;
}

Fl_Box* NewBevel(int x, int y, int w, int h) { return new Fl_Box(FL_ENGRAVED_FRAME, x, y, w, h, nullptr); }

// One row of "CPU Usage": a stage's caption and its gauge 17 pixels below,
// at the row's top inside the group, and the share of the frame it shows.
struct CpuUsageRow {
    Fl_Box* TMainForm::*Label;
    TGauge* TMainForm::*Gauge;
    const char* Caption;
    int Top;
    int StageGauges::*Share;
};

const CpuUsageRow CpuUsageRows[] = {
    {&TMainForm::Label9, &TMainForm::TransGauge, "Transforms", 16, &StageGauges::Trans},
    {&TMainForm::Label12, &TMainForm::CullGauge, "Culling", 51, &StageGauges::Cull},
    {&TMainForm::Label10, &TMainForm::ClipGauge, "Clipping", 85, &StageGauges::Clip},
    {&TMainForm::Label5, &TMainForm::SortGauge, "Sorting", 120, &StageGauges::Sort},
    {&TMainForm::Label13, &TMainForm::ShadeGauge, "Shading", 154, &StageGauges::Shade},
    {&TMainForm::Label11, &TMainForm::RasterGauge, "Rasterizing", 189, &StageGauges::Raster},
};

// The window's frame: the panel paints it straight away (Repaint runs OnPaint,
// which draws the model) and swaps its buffers itself.
class PanelFrameTarget : public FrameTarget {
public:
    explicit PanelFrameTarget(TOpenGLPanel* panel) : panel_(panel) {}
    void Paint(AppModel&) override { panel_->Repaint(); }

private:
    TOpenGLPanel* panel_;
};

}   // namespace

// ---- the form ---------------------------------------------------------------

TMainForm::TMainForm(TScene* scene, T3DSReader* reader, TLight* light)
    : Fl_Double_Window(852, 511, "Pelvaro test application"), Model(scene, reader, light)
{
    Dialogs = FltkDialogs();
    UseDesignFaces();
    FL_NORMAL_SIZE = FormFontSize;
    BuildControls();
    end();
    size_range(w(), h(), w(), h());   // not resizable
    position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
    callback(CloseWindow, this);
    FormCreate();
}

void TMainForm::BuildControls()
{
    OpenGLPanel1 = new TOpenGLPanel(0, 0, 640, 480);
    OpenGLPanel1->SetPFDFlags(
        {TOpenGLPanel::f_PFD_DRAW_TO_WINDOW, TOpenGLPanel::f_PFD_SUPPORT_OPENGL, TOpenGLPanel::f_PFD_DOUBLEBUFFER});
    OpenGLPanel1->OnInit = [this](TOpenGLPanel* sender) { OpenGLPanel1Init(sender); };
    OpenGLPanel1->OnPaint = [this](TOpenGLPanel* sender) { OpenGLPanel1Paint(sender); };

    TrackBar1 = new TTrackBar(0, 480, 150, 45);   // its lower part lies past the form's edge
    TrackBar1->bounds(10, 500);
    TrackBar1->step(1);
    TrackBar1->value(200);
    TrackBar1->slider_size(20.0 / 150.0);   // a thumb of 20 pixels
    TrackBar1->Frequency = 25;
    TrackBar1->callback(Call<&TMainForm::TrackBar1Change>, this);

    Bevel2 = NewBevel(648, 8, 97, 105);
    Button6 = NewButton(656, 16, "&Start", Call<&TMainForm::Button6Click>, this);
    Button7 = NewButton(656, 48, "S&top", Call<&TMainForm::Button7Click>, this);
    Button8 = NewButton(656, 80, "E&xit", Call<&TMainForm::Button8Click>, this);

    Bevel1 = NewBevel(648, 120, 97, 201);
    Button9 = NewButton(656, 128, "Load Model", Call<&TMainForm::Button9Click>, this);
    Button1 = NewButton(656, 160, "Tetrahedron", Call<&TMainForm::Button1Click>, this);
    Button2 = NewButton(656, 192, "Cube", Call<&TMainForm::Button2Click>, this);
    Button3 = NewButton(656, 224, "Octahedron", Call<&TMainForm::Button3Click>, this);
    Button4 = NewButton(656, 256, "Dodecahedron", Call<&TMainForm::Button4Click>, this);
    Button5 = NewButton(656, 288, "Isocahedron", Call<&TMainForm::Button5Click>, this);   // sic

    RadioGroup1 = new TRadioGroup(648, 328, 97, 81, "Object options", {"1000 Objects", "10 Objects", "1 Object"});
    RadioGroup1->SetItemIndex(AppModel::LayoutTen);
    for (int i = 0; i < RadioGroup1->Count(); i++)
        RadioGroup1->Item(i)->callback(Call<&TMainForm::RadioGroup1Click>, this);

    BuildSurfaceOptions();
    BuildFigures();
    BuildCpuUsage();
    BuildCheckBoxes();
}

void TMainForm::BuildSurfaceOptions()
{
    GroupBox1 = new Fl_Group(648, 416, 97, 89, "Surface options");
    GroupBox1->box(FL_ENGRAVED_FRAME);
    GroupBox1->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    const int gx = GroupBox1->x(), gy = GroupBox1->y();
    RadioButton4 = new Fl_Round_Button(gx + 8, gy + 16, 65, 17, "None");
    RadioButton1 = new Fl_Round_Button(gx + 8, gy + 32, 73, 17, "Flat");
    RadioButton2 = new Fl_Round_Button(gx + 8, gy + 48, 73, 17, "Gouraud");
    RadioButton3 = new Fl_Round_Button(gx + 8, gy + 64, 73, 17, "Phong");
    for (Fl_Round_Button* b : {RadioButton4, RadioButton1, RadioButton2, RadioButton3}) b->type(FL_RADIO_BUTTON);
    RadioButton1->value(1);
    RadioButton3->deactivate();   // offered, never built
    RadioButton4->callback(Call<&TMainForm::RadioButton4Click>, this);
    RadioButton1->callback(Call<&TMainForm::RadioButton1Click>, this);
    RadioButton2->callback(Call<&TMainForm::RadioButton2Click>, this);
    GroupBox1->end();
}

void TMainForm::BuildFigures()
{
    Bevel3 = NewBevel(752, 8, 97, 57);
    Label1 = new TFigureLabel(760, 16, 49, 19, nullptr);
    Label2 = new TFigureLabel(816, 16, 29, 18, "FPS");
    Label4 = new TFigureLabel(760, 40, 41, 19, nullptr);
    Label3 = new TFigureLabel(802, 40, 42, 18, "Faces");

    Bevel5 = NewBevel(752, 72, 97, 97);
    Button12 = NewButton(760, 80, "Object color", Call<&TMainForm::Button12Click>, this);
    Button13 = NewButton(760, 112, "Lightmap color", Call<&TMainForm::Button13Click>, this);
    CGauge1 = new TGauge(760, 144, 81, 17);
}

void TMainForm::BuildCpuUsage()
{
    GroupBox2 = new Fl_Group(752, 176, 97, 225, "CPU Usage");
    GroupBox2->box(FL_ENGRAVED_FRAME);
    GroupBox2->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    const int gx = GroupBox2->x() + 8, gy = GroupBox2->y();   // positions inside a group are relative to it
    for (const CpuUsageRow& row : CpuUsageRows) {
        Fl_Box* label = new Fl_Box(gx, gy + row.Top, 80, 14, row.Caption);
        label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        this->*row.Label = label;
        this->*row.Gauge = new TGauge(gx, gy + row.Top + 17, 80, 14);
    }
    GroupBox2->end();
}

void TMainForm::BuildCheckBoxes()
{
    CheckBox1 = new Fl_Check_Button(760, 408, 81, 17, "Rotate");
    CheckBox3 = new Fl_Check_Button(760, 432, 89, 17, "CPU Usage");
    CheckBox2 = new Fl_Check_Button(760, 456, 89, 17, "Move camera");
    CheckBox2->value(1);
}

// ---- handlers -----------------------------------------------------------------

void TMainForm::FormCreate() { Model.FormCreate(); }

void TMainForm::OpenGLPanel1Init(TOpenGLPanel* Sender) { AppModel::InitGL(Sender->w(), Sender->h()); }

void TMainForm::OpenGLPanel1Paint(TOpenGLPanel*) { Model.Paint(); }

void TMainForm::ReadControls()
{
    Model.Rotate = CheckBox1->value() != 0;
    Model.MoveCamera = CheckBox2->value() != 0;
    Model.CpuUsage = CheckBox3->value() != 0;
    Model.LayoutIndex = RadioGroup1->ItemIndex();
}

void TMainForm::RunFrame()
{
    ReadControls();
    PanelFrameTarget panel(OpenGLPanel1);
    const FrameResult frame = Model.RunFrame(&panel);
    Label4->copy_label(std::to_string(frame.Faces).c_str());
    ShowFrameRate(frame.Rate);
    if (Model.CpuUsage) ShowStageGauges(frame.Stages);
}

// Start: other handlers run only inside Fl::check(). A second Start from there
// runs a loop inside this one; Stop (or closing the window) ends both.
void TMainForm::Button6Click()
{
    Model.Start();
    while (Model.Running) {
        RunFrame();
        Fl::check();
    }
}

void TMainForm::ShowFrameRate(float rate)
{
    char text[AppModel::RateTextSize];
    AppModel::FormatRate(rate, text);
    Label1->copy_label(text);
}

void TMainForm::ShowStageGauges(const StageTimings& times)
{
    StageGauges g;
    if (!AppModel::ComputeStageGauges(times, &g)) return;   // no time measured: unchanged
    for (const CpuUsageRow& row : CpuUsageRows) (this->*row.Gauge)->SetProgress(g.*row.Share);
}

void TMainForm::Button7Click() { Model.Stop(); }

// Exit: the loop stops and the window goes; Fl::run() then returns and main
// ends with status 0.
void TMainForm::Button8Click()
{
    Model.Stop();
    hide();
}

void TMainForm::CloseWindow(Fl_Widget*, void* form)
{
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;   // Escape is no close
    static_cast<TMainForm*>(form)->Button8Click();
}

void TMainForm::RebuildSolids(uint32_t kind) { Model.MakeSolids(kind); }

void TMainForm::Button1Click() { RebuildSolids(Tetrahedron); }
void TMainForm::Button2Click() { RebuildSolids(Cube); }
void TMainForm::Button3Click() { RebuildSolids(Octahedron); }
void TMainForm::Button4Click() { RebuildSolids(Dodecahedron); }
void TMainForm::Button5Click() { RebuildSolids(Icosahedron); }

// ColorDialog1 serves both colour buttons and starts from the last choice.
bool TMainForm::RunColorDialog(uint8_t& red, uint8_t& green, uint8_t& blue)
{
    uint8_t chosen[3] = {ColorDialog1[0], ColorDialog1[1], ColorDialog1[2]};
    if (!Dialogs.ChooseColor(chosen[0], chosen[1], chosen[2])) return false;
    for (int i = 0; i < 3; i++) ColorDialog1[i] = chosen[i];
    red = chosen[0];
    green = chosen[1];
    blue = chosen[2];
    return true;
}

void TMainForm::Button12Click()
{
    uint8_t r, g, b;
    if (RunColorDialog(r, g, b)) Model.SetObjectColor(r, g, b);
    else Model.ResetRateMeasurement();
}

// The gauge follows the fill row by row, with one message pass per row, and
// goes back to 0 at the end whether or not the dialog was confirmed.
void TMainForm::Button13Click()
{
    uint8_t r, g, b;
    if (RunColorDialog(r, g, b)) {
        Model.FillLightmapColor(r, g, b, [this](int progress) {
            CGauge1->SetProgress(progress);
            Fl::check();   // other handlers run between rows, as between frames
        });
    } else {
        Model.ResetRateMeasurement();
    }
    CGauge1->SetProgress(0);
}

void TMainForm::RadioButton4Click() { Model.SetShading(int32_t(ShadingMode::None)); }
void TMainForm::RadioButton1Click() { Model.SetShading(int32_t(ShadingMode::Flat)); }
void TMainForm::RadioButton2Click() { Model.SetShading(int32_t(ShadingMode::Gouraud)); }

void TMainForm::RadioGroup1Click() { Model.SelectLayout(RadioGroup1->ItemIndex()); }

// A file that cannot be opened, or that gives no face, is reported by name
// and reason; object 0 and the program stay as they were.
void TMainForm::Button9Click()
{
    Model.Stop();
    std::string fileName;
    if (!Dialogs.OpenModel(fileName)) return;
    fileName = WithDefaultExtension(fileName);
    std::string message;
    const int status = Model.LoadModel(fileName.c_str(), &message);
    std::fflush(TraceStream());   // the load's whole trace is out now, not at the next load or the end
    if (status != 0) Dialogs.ShowMessage(message);
}

void TMainForm::FitModelShortcut() { Model.FitLoadedModel(); }

// A key no control takes comes to the form as a shortcut.
int TMainForm::handle(int event)
{
    const int modifiers = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
    if (event == FL_SHORTCUT && modifiers == FL_CTRL && Fl::event_key() == 'f') {
        FitModelShortcut();
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

void TMainForm::TrackBar1Change() { Model.OrbitRadius = float(TrackBar1->value()); }

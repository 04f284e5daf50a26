// MainFormUnit: the test application's window, its controls in the designed
// places, and the handlers that read them and drive the frame model.
#include "app/MainFormUnit.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

#include "engine/T3dobject.h"
#include "engine/Tscene.h"
#include "import3ds/T3dsreader.h"

// Static initialisation, before main: the scene, the reader, the light, in
// this order (one translation unit keeps the order).
TScene* Scene = new TScene;
T3DSReader* Reader = new T3DSReader;
TLight* Light = new TLight;

TMainForm* MainForm = nullptr;

const char* const ModelFilePattern = "*.[3][dD][sS]";
const char* const ModelFileFilter = "3D studio files (*.3DS)\t*.[3][dD][sS]";
const char* const ModelDefaultExtension = ".3ds";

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

// Positions inside a group are given relative to it.
Fl_Box* NewGroupLabel(Fl_Group* group, int x, int y, const char* caption)
{
    Fl_Box* label = new Fl_Box(group->x() + x, group->y() + y, 80, 14, caption);
    label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    return label;
}

bool DefaultChooseColor(uint8_t& red, uint8_t& green, uint8_t& blue)
{
    return fl_color_chooser("Color", red, green, blue, 1) != 0;
}

bool DefaultOpenModel(std::string& fileName)
{
    Fl_Native_File_Chooser chooser;
    chooser.title("Open");
    chooser.type(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.filter(ModelFileFilter);
    if (chooser.show() != 0 || chooser.filename() == nullptr) return false;
    fileName = chooser.filename();
    return true;
}

void DefaultShowMessage(const std::string& text) { fl_alert("%s", text.c_str()); }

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

// ---- controls of our own -------------------------------------------------------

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

TGauge::TGauge(int x, int y, int w, int h) : Fl_Progress(x, y, w, h)
{
    minimum(0);
    maximum(100);
    selection_color(FL_DARK_BLUE);
    labelsize(FormFontSize);
    SetProgress(0);
}

void TGauge::SetProgress(int progress)
{
    progress = progress < 0 ? 0 : (progress > 100 ? 100 : progress);
    value(float(progress));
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
    return std::max(TickSpace + 1, std::min(h(), form->h() - y()));
}

TRadioGroup::TRadioGroup(int x, int y, int w, int h, const char* caption, std::initializer_list<const char*> items)
    : Fl_Group(x, y, w, h, caption)
{
    box(FL_ENGRAVED_FRAME);
    align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    const int itemH = (h - 18) / int(items.size());
    int top = y + 16;
    for (const char* item : items) {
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
    for (int i = 0; i < children(); i++) Item(i)->value(i == index);
}

Fl_Round_Button* TRadioGroup::Item(int index) const { return static_cast<Fl_Round_Button*>(child(index)); }

// ---- the form ---------------------------------------------------------------

TMainForm::TMainForm(TScene* scene, T3DSReader* reader, TLight* light)
    : Fl_Double_Window(852, 511, "Pelvaro test application"), Model(scene, reader, light)
{
    Dialogs.ChooseColor = DefaultChooseColor;
    Dialogs.OpenModel = DefaultOpenModel;
    Dialogs.ShowMessage = DefaultShowMessage;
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
    const int gx = GroupBox2->x(), gy = GroupBox2->y();
    Label9 = NewGroupLabel(GroupBox2, 8, 16, "Transforms");
    TransGauge = new TGauge(gx + 8, gy + 33, 80, 14);
    Label12 = NewGroupLabel(GroupBox2, 8, 51, "Culling");
    CullGauge = new TGauge(gx + 8, gy + 68, 80, 14);
    Label10 = NewGroupLabel(GroupBox2, 8, 85, "Clipping");
    ClipGauge = new TGauge(gx + 8, gy + 102, 80, 14);
    Label5 = NewGroupLabel(GroupBox2, 8, 120, "Sorting");
    SortGauge = new TGauge(gx + 8, gy + 137, 80, 14);
    Label13 = NewGroupLabel(GroupBox2, 8, 154, "Shading");
    ShadeGauge = new TGauge(gx + 8, gy + 171, 80, 14);
    Label11 = NewGroupLabel(GroupBox2, 8, 189, "Rasterizing");
    RasterGauge = new TGauge(gx + 8, gy + 206, 80, 14);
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
    TransGauge->SetProgress(g.Trans);
    CullGauge->SetProgress(g.Cull);
    ShadeGauge->SetProgress(g.Shade);
    SortGauge->SetProgress(g.Sort);
    ClipGauge->SetProgress(g.Clip);
    RasterGauge->SetProgress(g.Raster);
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

// A file that cannot be opened is reported by name and reason; object 0 and
// the program stay as they were.
void TMainForm::Button9Click()
{
    Model.Stop();
    std::string fileName;
    if (!Dialogs.OpenModel(fileName)) return;
    fileName = WithDefaultExtension(fileName);
    std::string message;
    if (Model.LoadModel(fileName.c_str(), &message) != 0) Dialogs.ShowMessage(message);
}

std::string WithDefaultExtension(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (base == fileName.size() || fileName.find('.', base) != std::string::npos) return fileName;
    struct stat status;
    if (stat(fileName.c_str(), &status) == 0) return fileName;   // an existing file, picked as it is
    return fileName + ModelDefaultExtension;
}

int RunApplication(const std::function<TMainForm*()>& makeForm,
                   const std::function<void(const std::string& text)>& show)
{
    try {
        MainForm = makeForm();
        MainForm->show();
    } catch (const std::exception& e) {
        show(std::string("The window could not be made: ") + e.what());
        return 1;
    }
    for (;;) {
        try {
            Fl::run();   // returns once no window is shown: Exit, or the window closed
            return 0;
        } catch (const std::exception& e) {
            show(e.what());   // shown, then the loop goes on, as for any message
        }
    }
}

void TMainForm::TrackBar1Change() { Model.OrbitRadius = float(TrackBar1->value()); }

// ---- drawing -------------------------------------------------------------------
// Last in the file: fl_draw.H brings in Xlib, whose macros (None, Button1 ...)
// would otherwise replace names used above.
#include <FL/fl_draw.H>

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
    if (span > 0 && Frequency > 0) {
        for (double v = minimum(); v <= maximum() + 0.5; v += Frequency) {
            const int px = x() + inset + int((w() - 2 * inset) * (v - minimum()) / span);
            fl_line(px, y() + trackH + 1, px, y() + trackH + TickLength);
        }
    }
    fl_pop_clip();
}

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
    fl_font(labelfont(), FittedSize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    fl_push_clip(x(), y(), w(), h());
    fl_draw(label(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
    fl_pop_clip();
}

// TMainForm under a private Xvfb: the controls as designed, and each handler's
// effect with scripted dialogs (no modal boxes).
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/filename.H>

#include "app/MainFormUnit.h"
#include "engine/ProgramClock.h"
#include "engine/T3dobject.h"
#include "engine/Tscene.h"
#include "import3ds/T3dsreader.h"
#include "tests/XvfbServer.h"
#include "tests/support/Models.h"
#include "tests/support/TraceCapture.h"

namespace {

// One form for the program, as in the application: it owns the pool that the
// static Scene lists. Each test sets the state it relies on.
TMainForm* Form = nullptr;

int SceneObjectCount()
{
    int n = 0;
    for (T3DObject* o = Scene->Objects; o != nullptr; o = o->Next) n++;
    return n;
}

void ExpectAt(const T3DObject* o, float x, float y, float z)
{
    EXPECT_EQ(o->Position.x, x);
    EXPECT_EQ(o->Position.y, y);
    EXPECT_EQ(o->Position.z, z);
}

// Clicks a radio item the way FLTK does: set it, clear its siblings, call back.
void Choose(Fl_Round_Button* b)
{
    b->setonly();
    b->do_callback();
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_ = 1000;
        SetProgramClock([this] { return clock_; });
        Form->Dialogs.ShowMessage = [this](const std::string& t) { messages_.push_back(t); };
    }
    void TearDown() override { SetProgramClock(nullptr); }
    int32_t clock_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace

// First in the file: the one form has not been touched yet.
TEST(MainFormLayout, InitialStatesMatchTheStartUpScene)
{
    TMainForm& f = *Form;
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 1);
    EXPECT_TRUE(f.RadioButton1->value());
    EXPECT_FALSE(f.RadioButton4->value() || f.RadioButton2->value() || f.RadioButton3->value());
    EXPECT_FALSE(f.RadioButton3->active());
    EXPECT_FALSE(f.CheckBox1->value());
    EXPECT_FALSE(f.CheckBox3->value());
    EXPECT_TRUE(f.CheckBox2->value());
    EXPECT_EQ(f.TrackBar1->minimum(), 10);
    EXPECT_EQ(f.TrackBar1->maximum(), 500);
    EXPECT_EQ(f.TrackBar1->value(), 200);
    EXPECT_EQ(f.TrackBar1->Frequency, 25);
    for (Fl_Progress* g : {f.CGauge1, f.TransGauge, f.CullGauge, f.ClipGauge, f.SortGauge,
                           f.ShadeGauge, f.RasterGauge}) {
        EXPECT_EQ(g->minimum(), 0);
        EXPECT_EQ(g->maximum(), 100);
        EXPECT_EQ(g->value(), 0);
    }
    EXPECT_EQ(f.OpenGLPanel1->PFDFlags().Bits, 0x109);
    EXPECT_TRUE(f.OpenGLPanel1->OnInit && f.OpenGLPanel1->OnPaint);
    EXPECT_FALSE(f.OpenGLPanel1->OnResize || f.OpenGLPanel1->OnPreInit);
    const uint8_t white[3] = {255, 255, 255};
    EXPECT_TRUE(std::equal(white, white + 3, f.ColorDialog1));
    EXPECT_EQ(f.Model.OrbitRadius, 200.0f);
    EXPECT_FALSE(f.Model.Running);
}

TEST(MainFormLayout, ControlsStandWhereDesignedWithTheirCaptions)
{
    TMainForm& f = *Form;
    EXPECT_STREQ(f.label(), "Pelvaro test application");
    EXPECT_EQ(f.w(), 852);
    EXPECT_EQ(f.h(), 511);
    EXPECT_EQ(f.resizable(), nullptr);
    EXPECT_EQ(f.x(), (Fl::w() - 852) / 2);
    EXPECT_EQ(f.y(), (Fl::h() - 511) / 2);

    struct Case { Fl_Widget* w; const char* caption; int x, y, width, height; };
    const int g1x = 648, g1y = 416, g2x = 752, g2y = 176;   // group boxes: children relative
    const Case cases[] = {
        {f.OpenGLPanel1, nullptr, 0, 0, 640, 480},
        {f.TrackBar1, nullptr, 0, 480, 150, 45},
        {f.Bevel2, nullptr, 648, 8, 97, 105},
        {f.Button6, "&Start", 656, 16, 81, 25},
        {f.Button7, "S&top", 656, 48, 81, 25},
        {f.Button8, "E&xit", 656, 80, 81, 25},
        {f.Bevel1, nullptr, 648, 120, 97, 201},
        {f.Button9, "Load Model", 656, 128, 81, 25},
        {f.Button1, "Tetrahedron", 656, 160, 81, 25},
        {f.Button2, "Cube", 656, 192, 81, 25},
        {f.Button3, "Octahedron", 656, 224, 81, 25},
        {f.Button4, "Dodecahedron", 656, 256, 81, 25},
        {f.Button5, "Isocahedron", 656, 288, 81, 25},
        {f.RadioGroup1, "Object options", 648, 328, 97, 81},
        {f.GroupBox1, "Surface options", g1x, g1y, 97, 89},
        {f.RadioButton4, "None", g1x + 8, g1y + 16, 65, 17},
        {f.RadioButton1, "Flat", g1x + 8, g1y + 32, 73, 17},
        {f.RadioButton2, "Gouraud", g1x + 8, g1y + 48, 73, 17},
        {f.RadioButton3, "Phong", g1x + 8, g1y + 64, 73, 17},
        {f.Bevel3, nullptr, 752, 8, 97, 57},
        {f.Label1, nullptr, 760, 16, 49, 19},
        {f.Label2, "FPS", 816, 16, 29, 18},
        {f.Label4, nullptr, 760, 40, 41, 19},
        {f.Label3, "Faces", 802, 40, 42, 18},
        {f.Bevel5, nullptr, 752, 72, 97, 97},
        {f.Button12, "Object color", 760, 80, 81, 25},
        {f.Button13, "Lightmap color", 760, 112, 81, 25},
        {f.CGauge1, "0%", 760, 144, 81, 17},
        {f.GroupBox2, "CPU Usage", 752, 176, 97, 225},
        {f.Label9, "Transforms", g2x + 8, g2y + 16, 80, 14},
        {f.TransGauge, "0%", g2x + 8, g2y + 33, 80, 14},
        {f.Label12, "Culling", g2x + 8, g2y + 51, 80, 14},
        {f.CullGauge, "0%", g2x + 8, g2y + 68, 80, 14},
        {f.Label10, "Clipping", g2x + 8, g2y + 85, 80, 14},
        {f.ClipGauge, "0%", g2x + 8, g2y + 102, 80, 14},
        {f.Label5, "Sorting", g2x + 8, g2y + 120, 80, 14},
        {f.SortGauge, "0%", g2x + 8, g2y + 137, 80, 14},
        {f.Label13, "Shading", g2x + 8, g2y + 154, 80, 14},
        {f.ShadeGauge, "0%", g2x + 8, g2y + 171, 80, 14},
        {f.Label11, "Rasterizing", g2x + 8, g2y + 189, 80, 14},
        {f.RasterGauge, "0%", g2x + 8, g2y + 206, 80, 14},
        {f.CheckBox1, "Rotate", 760, 408, 81, 17},
        {f.CheckBox3, "CPU Usage", 760, 432, 89, 17},
        {f.CheckBox2, "Move camera", 760, 456, 89, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption != nullptr ? c.caption : "(no caption)");
        if (c.caption != nullptr) {
            EXPECT_STREQ(c.w->label(), c.caption);
        }
        EXPECT_EQ(c.w->x(), c.x);
        EXPECT_EQ(c.w->y(), c.y);
        EXPECT_EQ(c.w->w(), c.width);
        EXPECT_EQ(c.w->h(), c.height);
    }
    std::vector<std::string> items;
    for (int i = 0; i < f.RadioGroup1->Count(); i++) items.push_back(f.RadioGroup1->Item(i)->label());
    EXPECT_EQ(items, (std::vector<std::string>{"1000 Objects", "10 Objects", "1 Object"}));
    EXPECT_STREQ(f.Label1->labelfont() == FL_HELVETICA_BOLD ? "bold" : "plain", "bold");
}

TEST_F(MainFormTest, ColourButtonsUseTheLastChoiceAndResetTheRate)
{
    std::vector<std::vector<int>> offered;
    bool confirm = true;
    Form->Dialogs.ChooseColor = [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        offered.push_back({r, g, b});
        r = 255, g = 128, b = 7;
        return confirm;
    };
    Form->ColorDialog1[0] = Form->ColorDialog1[1] = Form->ColorDialog1[2] = 255;
    Form->Button12Click();
    for (T3DObject* o : Form->Model.ObjectPool) {
        ASSERT_EQ(o->Color.r, 31);
        ASSERT_EQ(o->Color.g, 16);
        ASSERT_EQ(o->Color.b, 0);
    }
    clock_ = 2500;
    confirm = false;
    Form->Model.FrameCount = 9;
    Form->Button12Click();   // cancelled: colours stay, the rate restarts all the same
    EXPECT_EQ(Form->Model.ObjectPool[0]->Color.g, 16);
    EXPECT_EQ(Form->Model.FrameCount, 0);
    EXPECT_EQ(Form->Model.StartTicks, 2500);
    EXPECT_EQ(offered, (std::vector<std::vector<int>>{{255, 255, 255}, {255, 128, 7}}));

    confirm = true;
    Form->Dialogs.ChooseColor = [](uint8_t& r, uint8_t& g, uint8_t& b) {
        r = 0, g = 255, b = 0;
        return true;
    };
    Form->Button13Click();   // the lightmap takes the colour; the gauge ends at 0
    EXPECT_EQ(Form->CGauge1->value(), 0);
    const uint8_t* brightest = Light->Lightmap + 3 * (128 * 256 + 128);   // the curve peaks at 128
    EXPECT_EQ(brightest[0], 0);
    EXPECT_GT(brightest[1], 0);
    EXPECT_EQ(brightest[2], 0);
}

TEST_F(MainFormTest, ShadingSolidsLayoutsAndTrackBar)
{
    Choose(Form->RadioButton2);
    for (T3DObject* o : Form->Model.ObjectPool) ASSERT_EQ(o->Shading, 2);
    Choose(Form->RadioButton4);
    EXPECT_EQ(Form->Model.ObjectPool[999]->Shading, 0);
    Choose(Form->RadioButton1);
    EXPECT_EQ(Form->Model.ObjectPool[500]->Shading, 1);

    Form->Button1Click();
    for (T3DObject* o : Form->Model.ObjectPool) ASSERT_EQ(o->FaceCount, 4u);
    Form->Button2Click();
    EXPECT_EQ(Form->Model.ObjectPool[7]->FaceCount, 12u);
    Form->Button5Click();
    EXPECT_EQ(Form->Model.ObjectPool[0]->FaceCount, 20u);
    Form->Button4Click();
    EXPECT_EQ(Form->Model.ObjectPool[0]->FaceCount, 36u);

    Choose(Form->RadioGroup1->Item(0));
    EXPECT_EQ(SceneObjectCount(), 1000);
    ExpectAt(Form->Model.ObjectPool[0], -180, -180, -180);
    ExpectAt(Form->Model.ObjectPool[123], -60, -100, -140);
    ExpectAt(Form->Model.ObjectPool[999], 180, 180, 180);
    Choose(Form->RadioGroup1->Item(2));
    EXPECT_EQ(SceneObjectCount(), 1);
    EXPECT_EQ(Form->Model.OrbitRadius, 100.0f);
    Form->TrackBar1->value(350);
    Form->TrackBar1->do_callback();
    EXPECT_EQ(Form->Model.OrbitRadius, 350.0f);
    Choose(Form->RadioGroup1->Item(1));
    EXPECT_EQ(SceneObjectCount(), 10);
    EXPECT_EQ(Form->Model.OrbitRadius, 200.0f);
    EXPECT_EQ(Form->TrackBar1->value(), 350);   // the layout does not move the track bar
}

TEST_F(MainFormTest, LoadModelReportsAFileThatCannotBeOpenedAndKeepsObjectZero)
{
    TraceCapture trace;
    Choose(Form->RadioGroup1->Item(1));
    const uint32_t faces = Form->Model.ObjectPool[0]->FaceCount;
    std::string chosen = "/nonexistent/model.3ds";
    Form->Dialogs.OpenModel = [&](std::string& name) {
        name = chosen;
        return true;
    };
    Form->Model.Running = true;
    Form->Button9Click();
    EXPECT_FALSE(Form->Model.Running);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("/nonexistent/model.3ds"), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("No such file or directory"), std::string::npos) << messages_[0];
    EXPECT_EQ(Form->Model.ObjectPool[0]->FaceCount, faces);
    EXPECT_EQ(SceneObjectCount(), 10);

    Form->Dialogs.OpenModel = [](std::string&) { return false; };   // cancelled
    Form->Button9Click();
    EXPECT_EQ(SceneObjectCount(), 10);
    EXPECT_EQ(messages_.size(), 1u);

    const std::string model = ModelPath("RotatingCube.3DS");
    REQUIRE_MODEL(model);
    chosen = model;
    Form->Dialogs.OpenModel = [&](std::string& name) {
        name = chosen;
        return true;
    };
    Form->Button9Click();
    EXPECT_EQ(SceneObjectCount(), 1);
    EXPECT_EQ(Scene->Objects, Form->Model.ObjectPool[0]);
    EXPECT_EQ(Form->Model.ObjectPool[1]->FaceCount, 36u);   // the others keep their solids
    EXPECT_EQ(messages_.size(), 1u);
    Form->Button4Click();   // a solid button rebuilds object 0 as well
    EXPECT_EQ(Form->Model.ObjectPool[0]->FaceCount, 36u);
    Choose(Form->RadioGroup1->Item(1));
}

TEST(MainFormDialogs, ModelFilterMatchesDotThreeDsInAnyCase)
{
    EXPECT_EQ(std::string(ModelFileFilter), std::string("3D studio files (*.3DS)\t") + ModelFilePattern);
    for (const char* name : {"a.3ds", "b.3DS", "c.3Ds", "d.3dS"})
        EXPECT_TRUE(fl_filename_match(name, ModelFilePattern)) << name;
    for (const char* name : {"e.3dsx", "f.obj", "g3ds", "h.3d"})
        EXPECT_FALSE(fl_filename_match(name, ModelFilePattern)) << name;
}

// ".3ds" goes on a typed name whose last part has no extension; a name with
// one, or an existing file picked as it is, stays.
TEST(MainFormDialogs, DefaultExtensionGoesOnATypedNameWithoutOne)
{
    const std::string existing = ::testing::TempDir() + "pelvaro-model-without-extension";
    std::FILE* f = std::fopen(existing.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case { std::string typed, opened; };
    const Case cases[] = {
        {"/nonexistent/model", "/nonexistent/model.3ds"},
        {"model", "model.3ds"},
        {"/nonexistent/dir.d/model", "/nonexistent/dir.d/model.3ds"},   // a dot in a folder is no extension
        {"/nonexistent/model.3DS", "/nonexistent/model.3DS"},
        {"/nonexistent/model.obj", "/nonexistent/model.obj"},
        {existing, existing},
    };
    for (const Case& c : cases) EXPECT_EQ(WithDefaultExtension(c.typed), c.opened) << c.typed;
    std::remove(existing.c_str());

    std::vector<std::string> shown;
    Form->Dialogs.ShowMessage = [&](const std::string& t) { shown.push_back(t); };
    Form->Dialogs.OpenModel = [](std::string& name) {
        name = "/nonexistent/model";
        return true;
    };
    Form->Button9Click();   // the form opens the name with the extension, and says so
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("\"/nonexistent/model.3ds\""), std::string::npos) << shown[0];
    Form->Dialogs.ShowMessage = [](const std::string&) {};
    Form->Dialogs.OpenModel = [](std::string&) { return false; };
}

// An exception while the form is made is shown and ends the program with
// status 1 instead of escaping main.
TEST(MainFormProgram, AnExceptionWhileTheFormIsMadeIsShownAndEndsTheProgram)
{
    std::vector<std::string> shown;
    TMainForm* const before = MainForm;
    const int status = RunApplication([]() -> TMainForm* { throw std::runtime_error("no room for the pool"); },
                                      [&](const std::string& t) { shown.push_back(t); });
    EXPECT_EQ(status, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("no room for the pool"), std::string::npos) << shown[0];
    EXPECT_EQ(MainForm, before);
}

// The Start loop runs frames until Stop comes through Fl::check(); closing
// the window ends it the same way and hides the form.
TEST(MainFormLoop, StartRunsFramesUntilStopOrClose)
{
    SetProgramClock(nullptr);
    Form->show();
    Fl::check();
    Form->CheckBox1->value(1);
    Fl::add_timeout(0.3, [](void*) { Form->Button7->do_callback(); });
    Form->Button6Click();
    EXPECT_FALSE(Form->Model.Running);
    EXPECT_GT(Form->Model.FrameCount, 0);
    EXPECT_GT(Form->Model.AnimationTime, 0.0f);
    EXPECT_GT(std::stoi(Form->Label4->label()), 0);   // faces of the last frame
    EXPECT_NE(Form->Label1->label(), nullptr);

    Fl::add_timeout(0.2, [](void*) { Form->do_callback(); });   // the window's close box
    Form->Button6Click();
    EXPECT_FALSE(Form->Model.Running);
    EXPECT_FALSE(Form->shown());
    Form->CheckBox1->value(0);
}

// ---- what a user does with the window --------------------------------------

// The form shown, the 10-object layout, the check boxes as given; the stage
// clock steps 0, 1, 3, 7, ... (2^k - 1 at the k-th reading) while alive.
class MainFormUser : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        Form->show();
        Fl::check();
        Choose(Form->RadioGroup1->Item(AppModel::LayoutTen));
        Form->CheckBox1->value(0);
        Form->CheckBox2->value(1);
        Form->CheckBox3->value(0);
    }
    void TearDown() override
    {
        SetStageClock(nullptr);
        Form->CheckBox2->value(1);
        Form->CheckBox3->value(0);
        MainFormTest::TearDown();
    }
    void SteppingStageClock()
    {
        readings_ = 0;
        SetStageClock([this] { return double((1u << readings_++) - 1); });
    }
    std::vector<int> Gauges() const
    {
        return {Form->TransGauge->Progress(), Form->CullGauge->Progress(), Form->ClipGauge->Progress(),
                Form->SortGauge->Progress(), Form->ShadeGauge->Progress(), Form->RasterGauge->Progress()};
    }
    int readings_ = 0;
};

// One frame reads the stage clock nine times: Render 0, 1, 3, 7, 15, 31, 63,
// Draw 127 and 255. Transform (1 - 0) + (63 - 31) = 33, Cull 2, Clip 4,
// Shade 8, Sort 16, Raster 128: sum 191, each gauge trunc(100 x stage / 191).
// With "CPU Usage" off the gauges keep what they show.
TEST_F(MainFormUser, EachStageFeedsItsGaugeWhileCpuUsageIsOn)
{
    for (TGauge* g : {Form->TransGauge, Form->CullGauge, Form->ClipGauge, Form->SortGauge, Form->ShadeGauge,
                      Form->RasterGauge})
        g->SetProgress(50);
    SteppingStageClock();
    Form->RunFrame();
    EXPECT_EQ(readings_, 9);
    EXPECT_EQ(Gauges(), (std::vector<int>{50, 50, 50, 50, 50, 50}));   // off: unchanged

    Form->CheckBox3->value(1);
    SteppingStageClock();
    Form->RunFrame();
    //                                    trans cull clip sort shade raster
    EXPECT_EQ(Gauges(), (std::vector<int>{17, 1, 2, 8, 4, 67}));
    EXPECT_STREQ(Form->RasterGauge->label(), "67%");
}

// Rotate, Move camera and the layout are read from the controls at every
// frame, not only when they are clicked.
TEST_F(MainFormUser, FramesReadRotateMoveCameraAndTheLayoutFromTheControls)
{
    const Vec3 camera = Scene->CameraPosition;
    Form->CheckBox2->value(0);                       // Move camera off, without its callback
    Form->RunFrame();
    EXPECT_EQ(Scene->CameraPosition.x, camera.x);
    EXPECT_EQ(Scene->CameraPosition.z, camera.z);
    Form->CheckBox2->value(1);
    Form->RunFrame();
    EXPECT_NE(Scene->CameraPosition.z, camera.z);

    const Vec3 turned = Form->Model.ObjectPool[3]->Rotation;
    Form->RunFrame();
    EXPECT_EQ(Form->Model.ObjectPool[3]->Rotation.x, turned.x);   // Rotate off
    Form->CheckBox1->value(1);
    Form->RunFrame();
    EXPECT_NE(Form->Model.ObjectPool[3]->Rotation.x, turned.x);
    Form->CheckBox1->value(0);

    Form->RadioGroup1->SetItemIndex(AppModel::LayoutOne);   // checked, its callback not run
    Form->RunFrame();
    EXPECT_EQ(Form->Model.LayoutIndex, AppModel::LayoutOne);
    Form->RadioGroup1->SetItemIndex(AppModel::LayoutTen);
    Form->RunFrame();
    EXPECT_EQ(Form->Model.LayoutIndex, AppModel::LayoutTen);
}

// The commands that change the scene restart the rate; Load Model and the
// track bar do not.
TEST_F(MainFormUser, WhichCommandsRestartTheRate)
{
    Form->Dialogs.ChooseColor = [](uint8_t&, uint8_t&, uint8_t&) { return false; };
    Form->Dialogs.OpenModel = [](std::string& name) {
        name = "/nonexistent/model.3ds";
        return true;
    };
    struct Case { const char* command; std::function<void()> run; bool restarts; };
    const Case cases[] = {
        {"Tetrahedron", [] { Form->Button1->do_callback(); }, true},
        {"Dodecahedron", [] { Form->Button4->do_callback(); }, true},
        {"Gouraud", [] { Choose(Form->RadioButton2); }, true},
        {"Flat", [] { Choose(Form->RadioButton1); }, true},
        {"1 Object", [] { Choose(Form->RadioGroup1->Item(AppModel::LayoutOne)); }, true},
        {"10 Objects", [] { Choose(Form->RadioGroup1->Item(AppModel::LayoutTen)); }, true},
        {"Object color, cancelled", [] { Form->Button12->do_callback(); }, true},
        {"Lightmap color, cancelled", [] { Form->Button13->do_callback(); }, true},
        {"Load Model", [] { Form->Button9->do_callback(); }, false},
        {"track bar", [] { Form->TrackBar1->value(120); Form->TrackBar1->do_callback(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        clock_ = 1000;
        Form->Model.ResetRateMeasurement();
        Form->Model.FrameCount = 7;
        clock_ = 4000;
        c.run();
        EXPECT_EQ(Form->Model.FrameCount, c.restarts ? 0 : 7);
        EXPECT_EQ(Form->Model.StartTicks, c.restarts ? 4000 : 1000);
    }
    Form->TrackBar1->value(200);
    Form->TrackBar1->do_callback();
    Form->Dialogs.OpenModel = [](std::string&) { return false; };
}

// The label beside "FPS" as shown: "--" before a millisecond has passed, then
// frames x 1000 / elapsed ms in three significant digits.
TEST_F(MainFormUser, RateLabelShowsFramesPerSecondSinceTheRestart)
{
    Choose(Form->RadioGroup1->Item(AppModel::LayoutTen));   // restarts the rate at 1000
    Form->RunFrame();
    EXPECT_STREQ(Form->Label1->label(), "--");
    clock_ = 1001;
    Form->RunFrame();
    Form->RunFrame();
    EXPECT_STREQ(Form->Label1->label(), "3e+03");
    clock_ = 1500;
    Form->RunFrame();
    EXPECT_STREQ(Form->Label1->label(), "8");
}

// Exit pressed while the Start loop runs: the loop ends, the window goes and
// the program's loop returns status 0.
TEST_F(MainFormUser, ExitDuringTheStartLoopEndsTheProgramWithStatusZero)
{
    SetProgramClock(nullptr);
    Fl::add_timeout(0.05, [](void*) { Form->Button6->do_callback(); });   // Start, inside Fl::run
    Fl::add_timeout(0.4, [](void*) { Form->Button8->do_callback(); });    // Exit, from the loop's Fl::check
    std::vector<std::string> shown;
    TMainForm* const before = MainForm;
    const int status = RunApplication([] { return Form; }, [&](const std::string& t) { shown.push_back(t); });
    MainForm = before;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(Form->Model.Running);
    EXPECT_GT(Form->Model.FrameCount, 0);
    EXPECT_FALSE(Form->shown());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer server;
    if (!server.Ok()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 1;
    }
    SetPanelMessageFunction([](const std::string& t) { std::fprintf(stderr, "panel: %s\n", t.c_str()); });
    TMainForm form;
    Form = &form;
    const int status = RUN_ALL_TESTS();
    Form = nullptr;
    return status;
}

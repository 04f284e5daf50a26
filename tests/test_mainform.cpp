// TMainForm under a private Xvfb: the controls as designed, and each handler's
// effect with scripted dialogs (no modal boxes). Every test builds a fresh
// form over a scene, reader and light of its own.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <cstdio>
#include <memory>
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
#include "tests/support/XvfbEnvironment.h"
#include "tests/support/Models.h"
#include "tests/support/TraceCapture.h"

namespace {

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(24));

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

// A fresh form on a scripted program clock; messages are collected, not shown.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPanelMessageFunction([](const std::string& t) { std::fprintf(stderr, "panel: %s\n", t.c_str()); });
        clock_ = 1000;
        SetProgramClock([this] { return clock_; });
        form_ = std::make_unique<TMainForm>(&scene_, &reader_, &light_);
        form_->Dialogs.ShowMessage = [this](const std::string& t) { messages_.push_back(t); };
    }
    void TearDown() override
    {
        form_.reset();
        SetProgramClock(nullptr);
        SetStageClock(nullptr);
    }
    int SceneObjectCount() const
    {
        int n = 0;
        for (T3DObject* o = scene_.Objects; o != nullptr; o = o->Next) n++;
        return n;
    }

    TScene scene_;
    T3DSReader reader_;
    TLight light_;
    std::unique_ptr<TMainForm> form_;
    int32_t clock_ = 0;
    std::vector<std::string> messages_;
};
using MainFormLayout = MainFormTest;
using MainFormLoop = MainFormTest;
using MainFormDialogs = MainFormTest;

}   // namespace

TEST_F(MainFormLayout, InitialStatesMatchTheStartUpScene)
{
    TMainForm& f = *form_;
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
    for (Fl_Progress* g :
         {f.CGauge1, f.TransGauge, f.CullGauge, f.ClipGauge, f.SortGauge, f.ShadeGauge, f.RasterGauge}) {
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

TEST_F(MainFormLayout, ControlsStandWhereDesignedWithTheirCaptions)
{
    TMainForm& f = *form_;
    EXPECT_STREQ(f.label(), "Pelvaro test application");
    EXPECT_EQ(f.w(), 852);
    EXPECT_EQ(f.h(), 511);
    EXPECT_EQ(f.resizable(), nullptr);
    EXPECT_EQ(f.x(), (Fl::w() - 852) / 2);
    EXPECT_EQ(f.y(), (Fl::h() - 511) / 2);

    struct Case {
        Fl_Widget* w;
        const char* caption;
        int x, y, width, height;
    };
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
    form_->Dialogs.ChooseColor = [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        offered.push_back({r, g, b});
        r = 255, g = 128, b = 7;
        return confirm;
    };
    form_->Button12Click();
    for (T3DObject* o : form_->Model.ObjectPool) {
        ASSERT_EQ(o->Color.r, 31);
        ASSERT_EQ(o->Color.g, 16);
        ASSERT_EQ(o->Color.b, 0);
    }
    clock_ = 2500;
    confirm = false;
    form_->Model.FrameCount = 9;
    form_->Button12Click();   // cancelled: colours stay, the rate restarts all the same
    EXPECT_EQ(form_->Model.ObjectPool[0]->Color.g, 16);
    EXPECT_EQ(form_->Model.FrameCount, 0);
    EXPECT_EQ(form_->Model.StartTicks, 2500);
    EXPECT_EQ(offered, (std::vector<std::vector<int>>{{255, 255, 255}, {255, 128, 7}}));

    confirm = true;
    form_->Dialogs.ChooseColor = [](uint8_t& r, uint8_t& g, uint8_t& b) {
        r = 0, g = 255, b = 0;
        return true;
    };
    form_->Button13Click();   // the lightmap takes the colour; the gauge ends at 0
    EXPECT_EQ(form_->CGauge1->value(), 0);
    const uint8_t* brightest = light_.Lightmap + 3 * (128 * 256 + 128);   // the curve peaks at 128
    EXPECT_EQ(brightest[0], 0);
    EXPECT_GT(brightest[1], 0);
    EXPECT_EQ(brightest[2], 0);
}

TEST_F(MainFormTest, ShadingSolidsLayoutsAndTrackBar)
{
    Choose(form_->RadioButton2);
    for (T3DObject* o : form_->Model.ObjectPool) ASSERT_EQ(o->Shading, 2);
    Choose(form_->RadioButton4);
    EXPECT_EQ(form_->Model.ObjectPool[999]->Shading, 0);
    Choose(form_->RadioButton1);
    EXPECT_EQ(form_->Model.ObjectPool[500]->Shading, 1);

    form_->Button1Click();
    for (T3DObject* o : form_->Model.ObjectPool) ASSERT_EQ(o->FaceCount, 4u);
    form_->Button2Click();
    EXPECT_EQ(form_->Model.ObjectPool[7]->FaceCount, 12u);
    form_->Button5Click();
    EXPECT_EQ(form_->Model.ObjectPool[0]->FaceCount, 20u);
    form_->Button4Click();
    EXPECT_EQ(form_->Model.ObjectPool[0]->FaceCount, 36u);

    Choose(form_->RadioGroup1->Item(0));
    EXPECT_EQ(SceneObjectCount(), 1000);
    ExpectAt(form_->Model.ObjectPool[0], -180, -180, -180);
    ExpectAt(form_->Model.ObjectPool[123], -60, -100, -140);
    ExpectAt(form_->Model.ObjectPool[999], 180, 180, 180);
    Choose(form_->RadioGroup1->Item(2));
    EXPECT_EQ(SceneObjectCount(), 1);
    EXPECT_EQ(form_->Model.OrbitRadius, 100.0f);
    form_->TrackBar1->value(350);
    form_->TrackBar1->do_callback();
    EXPECT_EQ(form_->Model.OrbitRadius, 350.0f);
    Choose(form_->RadioGroup1->Item(1));
    EXPECT_EQ(SceneObjectCount(), 10);
    EXPECT_EQ(form_->Model.OrbitRadius, 200.0f);
    EXPECT_EQ(form_->TrackBar1->value(), 350);   // the layout does not move the track bar
}

TEST_F(MainFormTest, LoadModelReportsAFileThatCannotBeOpenedAndKeepsObjectZero)
{
    TraceCapture trace;
    Choose(form_->RadioGroup1->Item(1));
    const uint32_t faces = form_->Model.ObjectPool[0]->FaceCount;
    std::string chosen = "/nonexistent/model.3ds";
    form_->Dialogs.OpenModel = [&](std::string& name) {
        name = chosen;
        return true;
    };
    form_->Model.Running = true;
    form_->Button9Click();
    EXPECT_FALSE(form_->Model.Running);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("/nonexistent/model.3ds"), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("No such file or directory"), std::string::npos) << messages_[0];
    EXPECT_EQ(form_->Model.ObjectPool[0]->FaceCount, faces);
    EXPECT_EQ(SceneObjectCount(), 10);

    form_->Dialogs.OpenModel = [](std::string&) { return false; };   // cancelled
    form_->Button9Click();
    EXPECT_EQ(SceneObjectCount(), 10);
    EXPECT_EQ(messages_.size(), 1u);

    const std::string model = ModelPath("RotatingCube.3DS");
    REQUIRE_MODEL(model);
    chosen = model;
    form_->Dialogs.OpenModel = [&](std::string& name) {
        name = chosen;
        return true;
    };
    form_->Button9Click();
    EXPECT_EQ(SceneObjectCount(), 1);
    EXPECT_EQ(scene_.Objects, form_->Model.ObjectPool[0]);
    EXPECT_EQ(form_->Model.ObjectPool[1]->FaceCount, 36u);   // the others keep their solids
    EXPECT_EQ(messages_.size(), 1u);
    form_->Button4Click();   // a solid button rebuilds object 0 as well
    EXPECT_EQ(form_->Model.ObjectPool[0]->FaceCount, 36u);
}

// A file that opens but gives nothing to show is reported as one that cannot
// be opened is, and the scene stays as it was.
// `pelvaro | head`: the pipe's reader has gone before Load Model, so the
// trace cannot arrive; the load still shows the model and the window goes on.
// (GTK's file chooser ignores SIGPIPE once shown; FLTK's own, taken where
// GTK is missing, does not.) In a child process: what it changes, standard
// output and a signal's handling, is the whole program's.
TEST_F(MainFormTest, LoadModelIntoAPipeWithoutReaderKeepsTheWindow)
{
    const std::string model = ModelPath("jeep1.3ds");
    REQUIRE_MODEL(model);
    form_->Dialogs.OpenModel = [&](std::string& name) {
        name = model;
        return true;
    };
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(2);
            close(ends[0]);   // no reader left
            close(ends[1]);
            ChooseWindowTrace();
            form_->Button9Click();
            _exit(form_->Model.ObjectPool[0]->FaceCount == 2032 && messages_.empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MainFormTest, LoadModelReportsAFileWithoutFacesAndKeepsTheScene)
{
    const std::string empty = ::testing::TempDir() + "pelvaro-form-empty-" + std::to_string(getpid()) + ".3ds";
    std::FILE* f = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    form_->Dialogs.OpenModel = [&](std::string& name) {
        name = empty;
        return true;
    };
    TraceCapture trace;
    form_->Button9Click();
    std::remove(empty.c_str());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "cannot show model file \"" + empty + "\": the file is empty");
    EXPECT_EQ(form_->Model.ObjectPool[0]->FaceCount, 36u);
    EXPECT_EQ(SceneObjectCount(), 10);
}

// FLTK's choosers, GTK's and its own, show a filter "Name\tPattern" as
// "Name(Pattern)": here the designed "3D studio files (*.3DS)". Its pattern
// takes .3ds in any letter case.
TEST_F(MainFormDialogs, ModelFilterIsShownAsDesignedAndMatchesDotThreeDsInAnyCase)
{
    const std::string filter = ModelFileFilter;
    const size_t tab = filter.find('\t');
    ASSERT_NE(tab, std::string::npos);
    EXPECT_EQ(filter.substr(0, tab) + "(" + filter.substr(tab + 1) + ")", "3D studio files (*.3DS)");
    EXPECT_EQ(filter.substr(tab + 1), ModelFilePattern);
    for (const char* name : {"a.3ds", "b.3DS", "c.3Ds", "d.3dS"})
        EXPECT_TRUE(fl_filename_match(name, ModelFilePattern)) << name;
    for (const char* name : {"e.3dsx", "f.obj", "g3ds", "h.3d"})
        EXPECT_FALSE(fl_filename_match(name, ModelFilePattern)) << name;
}

// ".3ds" goes on a typed name whose last part has no extension; a name with
// one, or an existing file picked as it is, stays.
TEST_F(MainFormDialogs, DefaultExtensionGoesOnATypedNameWithoutOne)
{
    const std::string existing = ::testing::TempDir() + "pelvaro-model-without-extension";
    std::FILE* f = std::fopen(existing.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        std::string typed, opened;
    };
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
    form_->Dialogs.ShowMessage = [&](const std::string& t) { shown.push_back(t); };
    form_->Dialogs.OpenModel = [](std::string& name) {
        name = "/nonexistent/model";
        return true;
    };
    form_->Button9Click();   // the form opens the name with the extension, and says so
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("\"/nonexistent/model.3ds\""), std::string::npos) << shown[0];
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
TEST_F(MainFormLoop, StartRunsFramesUntilStopOrClose)
{
    SetProgramClock(nullptr);
    form_->show();
    Fl::check();
    form_->CheckBox1->value(1);
    Fl::add_timeout(
        0.3, [](void* form) { static_cast<TMainForm*>(form)->Button7->do_callback(); }, form_.get());
    form_->Button6Click();
    EXPECT_FALSE(form_->Model.Running);
    EXPECT_GT(form_->Model.FrameCount, 0);
    EXPECT_GT(form_->Model.AnimationTime, 0.0f);
    EXPECT_GT(std::stoi(form_->Label4->label()), 0);   // faces of the last frame
    EXPECT_NE(form_->Label1->label(), nullptr);

    Fl::add_timeout(
        0.2, [](void* form) { static_cast<TMainForm*>(form)->do_callback(); }, form_.get());   // close box
    form_->Button6Click();
    EXPECT_FALSE(form_->Model.Running);
    EXPECT_FALSE(form_->shown());
}

// ---- what a user does with the window --------------------------------------

// The form shown, the 10-object layout, the check boxes as given; the stage
// clock steps 0, 1, 3, 7, ... (2^k - 1 at the k-th reading) while alive.
class MainFormUser : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        form_->show();
        Fl::check();
        Choose(form_->RadioGroup1->Item(AppModel::LayoutTen));
        form_->CheckBox1->value(0);
        form_->CheckBox2->value(1);
        form_->CheckBox3->value(0);
    }
    void SteppingStageClock()
    {
        readings_ = 0;
        SetStageClock([this] { return double((1u << readings_++) - 1); });
    }
    std::vector<int> Gauges() const
    {
        return {form_->TransGauge->Progress(), form_->CullGauge->Progress(),  form_->ClipGauge->Progress(),
                form_->SortGauge->Progress(),  form_->ShadeGauge->Progress(), form_->RasterGauge->Progress()};
    }
    int readings_ = 0;
};

// One frame reads the stage clock nine times: Render 0, 1, 3, 7, 15, 31, 63,
// Draw 127 and 255. Transform (1 - 0) + (63 - 31) = 33, Cull 2, Clip 4,
// Shade 8, Sort 16, Raster 128: sum 191, each gauge trunc(100 x stage / 191).
// With "CPU Usage" off the gauges keep what they show.
TEST_F(MainFormUser, EachStageFeedsItsGaugeWhileCpuUsageIsOn)
{
    for (TGauge* g : {form_->TransGauge, form_->CullGauge, form_->ClipGauge, form_->SortGauge, form_->ShadeGauge,
                      form_->RasterGauge})
        g->SetProgress(50);
    SteppingStageClock();
    form_->RunFrame();
    EXPECT_EQ(readings_, 9);
    EXPECT_EQ(Gauges(), (std::vector<int>{50, 50, 50, 50, 50, 50}));   // off: unchanged

    form_->CheckBox3->value(1);
    SteppingStageClock();
    form_->RunFrame();
    //                                    trans cull clip sort shade raster
    EXPECT_EQ(Gauges(), (std::vector<int>{17, 1, 2, 8, 4, 67}));
    EXPECT_STREQ(form_->RasterGauge->label(), "67%");
}

// Rotate, Move camera and the layout are read from the controls at every
// frame, not only when they are clicked.
TEST_F(MainFormUser, FramesReadRotateMoveCameraAndTheLayoutFromTheControls)
{
    const Vec3 camera = scene_.CameraPosition;
    form_->CheckBox2->value(0);   // Move camera off, without its callback
    form_->RunFrame();
    EXPECT_EQ(scene_.CameraPosition.x, camera.x);
    EXPECT_EQ(scene_.CameraPosition.z, camera.z);
    form_->CheckBox2->value(1);
    form_->RunFrame();
    EXPECT_NE(scene_.CameraPosition.z, camera.z);

    const Vec3 turned = form_->Model.ObjectPool[3]->Rotation;
    form_->RunFrame();
    EXPECT_EQ(form_->Model.ObjectPool[3]->Rotation.x, turned.x);   // Rotate off
    form_->CheckBox1->value(1);
    form_->RunFrame();
    EXPECT_NE(form_->Model.ObjectPool[3]->Rotation.x, turned.x);
    form_->CheckBox1->value(0);

    form_->RadioGroup1->SetItemIndex(AppModel::LayoutOne);   // checked, its callback not run
    form_->RunFrame();
    EXPECT_EQ(form_->Model.LayoutIndex, AppModel::LayoutOne);
    form_->RadioGroup1->SetItemIndex(AppModel::LayoutTen);
    form_->RunFrame();
    EXPECT_EQ(form_->Model.LayoutIndex, AppModel::LayoutTen);
}

// The commands that change the scene restart the rate; Load Model and the
// track bar do not.
TEST_F(MainFormUser, WhichCommandsRestartTheRate)
{
    form_->Dialogs.ChooseColor = [](uint8_t&, uint8_t&, uint8_t&) { return false; };
    form_->Dialogs.OpenModel = [](std::string& name) {
        name = "/nonexistent/model.3ds";
        return true;
    };
    TMainForm* const form = form_.get();
    // clang-format off
    struct Case { const char* command; std::function<void()> run; bool restarts; };
    const Case cases[] = {
        {"Tetrahedron", [form] { form->Button1->do_callback(); }, true},
        {"Dodecahedron", [form] { form->Button4->do_callback(); }, true},
        {"Gouraud", [form] { Choose(form->RadioButton2); }, true},
        {"Flat", [form] { Choose(form->RadioButton1); }, true},
        {"1 Object", [form] { Choose(form->RadioGroup1->Item(AppModel::LayoutOne)); }, true},
        {"10 Objects", [form] { Choose(form->RadioGroup1->Item(AppModel::LayoutTen)); }, true},
        {"Object color, cancelled", [form] { form->Button12->do_callback(); }, true},
        {"Lightmap color, cancelled", [form] { form->Button13->do_callback(); }, true},
        {"Load Model", [form] { form->Button9->do_callback(); }, false},
        {"track bar", [form] { form->TrackBar1->value(120); form->TrackBar1->do_callback(); }, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        clock_ = 1000;
        form_->Model.ResetRateMeasurement();
        form_->Model.FrameCount = 7;
        clock_ = 4000;
        c.run();
        EXPECT_EQ(form_->Model.FrameCount, c.restarts ? 0 : 7);
        EXPECT_EQ(form_->Model.StartTicks, c.restarts ? 4000 : 1000);
    }
}

// The label beside "FPS" as shown: "--" before a millisecond has passed, then
// frames x 1000 / elapsed ms in three significant digits.
TEST_F(MainFormUser, RateLabelShowsFramesPerSecondSinceTheRestart)
{
    Choose(form_->RadioGroup1->Item(AppModel::LayoutTen));   // restarts the rate at 1000
    form_->RunFrame();
    EXPECT_STREQ(form_->Label1->label(), "--");
    clock_ = 1001;
    form_->RunFrame();
    form_->RunFrame();
    EXPECT_STREQ(form_->Label1->label(), "3e+03");
    clock_ = 1500;
    form_->RunFrame();
    EXPECT_STREQ(form_->Label1->label(), "8");
}

// Exit pressed while the Start loop runs: the loop ends, the window goes and
// the program's loop returns status 0.
TEST_F(MainFormUser, ExitDuringTheStartLoopEndsTheProgramWithStatusZero)
{
    SetProgramClock(nullptr);
    // Start, inside Fl::run; Exit, from the loop's Fl::check.
    Fl::add_timeout(
        0.05, [](void* form) { static_cast<TMainForm*>(form)->Button6->do_callback(); }, form_.get());
    Fl::add_timeout(
        0.4, [](void* form) { static_cast<TMainForm*>(form)->Button8->do_callback(); }, form_.get());
    std::vector<std::string> shown;
    TMainForm* const before = MainForm;
    const int status =
        RunApplication([this] { return form_.get(); }, [&](const std::string& t) { shown.push_back(t); });
    MainForm = before;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(form_->Model.Running);
    EXPECT_GT(form_->Model.FrameCount, 0);
    EXPECT_FALSE(form_->shown());
}

// The gauges follow the model's CPU Usage, read from its box each frame, and
// show the frame's own stage times once it is painted. A stage clock that
// moves 50 ms a reading gives Transforms 100 ms (two spans) and every other
// stage, Rasterizing included, 50: 350 ms in all, shares of 28 and 14 per
// cent. The frame before moves it 10 ms a reading, so a stale RasterTime
// would show.
TEST_F(MainFormLoop, GaugesShowThePaintedFramesStagesWhenCpuUsageIsChecked)
{
    form_->show();
    Fl::check();
    ASSERT_TRUE(form_->OpenGLPanel1->HasContext());
    double stageClock = 0.0, step = 10.0;
    SetStageClock([&] { return stageClock += step; });
    form_->RunFrame();
    step = 50.0;
    EXPECT_FALSE(form_->Model.CpuUsage);
    EXPECT_EQ(form_->TransGauge->value(), 0);   // unchecked: the gauges stay
    form_->CheckBox3->value(1);
    form_->RunFrame();
    EXPECT_TRUE(form_->Model.CpuUsage);
    EXPECT_EQ(form_->TransGauge->value(), 28);   // 100 x 100 / 350 = 28.6
    EXPECT_STREQ(form_->TransGauge->label(), "28%");
    for (Fl_Progress* g : {form_->CullGauge, form_->ClipGauge, form_->SortGauge, form_->ShadeGauge, form_->RasterGauge})
        EXPECT_EQ(g->value(), 14);   // 100 x 50 / 350 = 14.3
}

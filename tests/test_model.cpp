// The test application's model without its window: the arithmetic behind the
// labels and gauges, the layouts, the commands and one frame's animation.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppModel.h"
#include "engine/ProgramClock.h"
#include "app/ModelFit.h"
#include "import3ds/T3dsChunkWriter.h"
#include "import3ds/T3dsreader.h"
#include "tests/support/Files.h"
#include "tests/support/Models.h"
#include "tests/support/TraceCapture.h"

namespace {

class Model : public ::testing::Test {
protected:
    void SetUp() override { model.FormCreate(); }
    void TearDown() override { SetProgramClock(nullptr); }

    std::vector<T3DObject*> SceneObjects() const   // in list order
    {
        std::vector<T3DObject*> list;
        for (T3DObject* obj = scene.Objects; obj != nullptr && list.size() <= 1000; obj = obj->Next)
            list.push_back(obj);
        return list;
    }

    TScene scene;
    T3DSReader reader;
    TLight light;
    AppModel model{&scene, &reader, &light};
};

void ExpectVec3(const Vec3& got, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(got.x, x);
    EXPECT_FLOAT_EQ(got.y, y);
    EXPECT_FLOAT_EQ(got.z, z);
}

// Each gauge is trunc(100 x stage / sum), clamped to 0..100; a frame whose
// stage times sum to 0 leaves the gauges as they were. Expectations worked by
// hand; the shares of one frame never sum to more than 100.
TEST(StageGauges, TruncatedPerCentOfTheFrameAndNoChangeWithoutTime)
{
    // StageTimings order: Transform, Clip, Shade, Raster, Cull, Sort.
    struct Case {
        const char* frame;
        StageTimings times;
        bool changed;
        StageGauges gauges;
    };
    const StageGauges before{1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {"250 ms", {60, 10, 30, 120, 20, 10}, true, {24, 8, 4, 4, 12, 48}},
        {"raster alone, 100 ms", {0, 0, 0, 100, 0, 0}, true, {0, 0, 0, 0, 0, 100}},
        {"raster alone, 99 ms", {0, 0, 0, 99, 0, 0}, true, {0, 0, 0, 0, 0, 100}},
        {"10 ms in fractions", {2.5f, 0.5f, 1, 5, 0.5f, 0.5f}, true, {25, 5, 5, 5, 10, 50}},
        {"thirds", {1, 0, 0, 1, 1, 0}, true, {33, 33, 0, 0, 0, 33}},
        {"a negative stage time", {-1, 0, 0, 3, 0, 0}, true, {0, 0, 0, 0, 0, 100}},
        {"nothing measured", {0, 0, 0, 0, 0, 0}, false, before},
        {"negative sum", {-2, 0, 0, 1, 0, 0}, false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageGauges g = before;
        EXPECT_EQ(AppModel::ComputeStageGauges(c.times, &g), c.changed);
        EXPECT_EQ(g.Trans, c.gauges.Trans);
        EXPECT_EQ(g.Cull, c.gauges.Cull);
        EXPECT_EQ(g.Clip, c.gauges.Clip);
        EXPECT_EQ(g.Sort, c.gauges.Sort);
        EXPECT_EQ(g.Shade, c.gauges.Shade);
        EXPECT_EQ(g.Raster, c.gauges.Raster);
        EXPECT_LE(g.Trans + g.Cull + g.Clip + g.Sort + g.Shade + g.Raster, c.changed ? 100 : 21);
    }
}

TEST_F(Model, RateLabelIsFramesPerSecondSinceTheReset)
{
    struct Case {
        int frames;
        int32_t elapsedMs;
        const char* text;
    };
    const Case cases[] = {{10, 2000, "5"},      {2, 3, "667"},   {573, 10000, "57.3"},
                          {1000, 10000, "100"}, {3, 1, "3e+03"}, {1, 0, "--"}};   // no tick yet: unknown
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t now = 5000;
        SetProgramClock([&] { return now; });
        model.ResetRateMeasurement();
        now += c.elapsedMs;
        float rate = 0;
        for (int i = 0; i < c.frames; i++) rate = model.CountFrame();
        char text[AppModel::RateTextSize];
        AppModel::FormatRate(rate, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(model.FrameCount, c.frames);
    }
}

TEST_F(Model, StartUpStateMatchesTheFormsDefaults)
{
    const std::vector<T3DObject*> list = SceneObjects();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), model.ObjectPool[9]);   // added last, listed first
    // Object j stands on the ring at angle 0.628 j: for j = 3, 1.884 = pi / 2 +
    // 0.31320367, so sin 1.884 = cos 0.31320367 = 0.95135138 and cos 1.884 =
    // -sin 0.31320367 = -0.30810803.
    ExpectVec3(model.ObjectPool[3]->Position, 142.702713f, 0, -46.2162056f);
    ExpectVec3(scene.CameraPosition, 0, 0, -600);
    ExpectVec3(light.Position, 0, 0, 250);
    EXPECT_EQ(scene.Lights, &light);
    EXPECT_EQ(scene.ScreenWidth, 640);
    EXPECT_EQ(model.OrbitRadius, 200.0f);
    EXPECT_EQ(model.LayoutIndex, AppModel::LayoutTen);
    EXPECT_EQ(model.ObjectPool[999]->Shading, int32_t(ShadingMode::Flat));
    EXPECT_EQ(model.ObjectPool[999]->Color.g, 31);
}

TEST_F(Model, LayoutsPlaceObjectsAndSetTheOrbit)
{
    model.AnimationTime = 3.0f;
    model.SelectLayout(AppModel::LayoutThousand);
    std::vector<T3DObject*> list = SceneObjects();
    ASSERT_EQ(list.size(), 1000u);
    EXPECT_EQ(list.front(), model.ObjectPool[999]);
    EXPECT_EQ(list.back(), model.ObjectPool[0]);
    ExpectVec3(model.ObjectPool[0]->Position, -180, -180, -180);
    ExpectVec3(model.ObjectPool[123]->Position, -60, -100, -140);
    ExpectVec3(model.ObjectPool[999]->Position, 180, 180, 180);
    EXPECT_EQ(model.AnimationTime, 0.0f);   // only this layout restarts the paths

    model.AnimationTime = 3.0f;
    model.SelectLayout(AppModel::LayoutOne);
    list = SceneObjects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), model.ObjectPool[0]);
    ExpectVec3(model.ObjectPool[0]->Position, 0, 0, 0);
    EXPECT_EQ(model.OrbitRadius, 100.0f);

    model.SelectLayout(AppModel::LayoutTen);
    EXPECT_EQ(SceneObjects().size(), 10u);
    ExpectVec3(model.ObjectPool[0]->Position, 0, 0, 150);
    EXPECT_EQ(model.OrbitRadius, 200.0f);
    EXPECT_EQ(model.AnimationTime, 3.0f);
}

TEST_F(Model, RotateTurnsTheTenObjectsByTheirOwnSteps)
{
    model.Rotate = true;
    model.AnimateFrame();
    ExpectVec3(model.ObjectPool[0]->Rotation, 0.01f, 0.02f, 0.01f);
    ExpectVec3(model.ObjectPool[9]->Rotation, 0.07f, 0.052142857f, 0.06625f);
    ExpectVec3(model.ObjectPool[10]->Rotation, 0, 0, 0);   // beyond the ten: still

    // In the 1000-object layout object i turns by 0.04 (sin i, cos i, sin i)
    // radians a frame. 500 = 159 pi + 0.48676808, so sin 500 =
    // -sin 0.48676808 = -0.46777181 and cos 500 = -cos 0.48676808 =
    // -0.88384927.
    model.SelectLayout(AppModel::LayoutThousand);
    model.AnimateFrame();
    ExpectVec3(model.ObjectPool[500]->Rotation, -0.018710872f, -0.035353970f, -0.018710872f);
}

TEST_F(Model, CameraAndLightFollowTheLayoutsPaths)
{
    // At t = 2 in the 1000-object layout the camera stands at (300 sin t,
    // 200 cos 0.2t, -600 cos t) and the light at (150 sin t, 0, -150 cos t):
    // sin 2 = 0.90929743, cos 2 = -0.41614684, cos 0.4 = 0.92106099.
    // clang-format off
    struct Case { int layout; float t; Vec3 camera, angles, light; };
    const Case cases[] = {
        {AppModel::LayoutTen, 0.0f, {0, -15, -200}, {0.13089584f, 0, 0}, {0, 0, -250}},
        {AppModel::LayoutOne, 0.0f, {0, 0, -100}, {0, 0, 0}, {0, 80, 0}},
        {AppModel::LayoutThousand, 2.0f, {272.789215f, 184.212204f, 249.688095f}, {0, 2.0f, 0},
         {136.394608f, 0, 62.4220238f}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        model.SelectLayout(c.layout);
        model.AnimationTime = c.t;
        model.AnimateFrame();
        ExpectVec3(scene.CameraPosition, c.camera.x, c.camera.y, c.camera.z);
        ExpectVec3(scene.CameraRotation, c.angles.x, c.angles.y, c.angles.z);
        ExpectVec3(light.Position, c.light.x, c.light.y, c.light.z);
        EXPECT_EQ(model.AnimationTime, float(double(c.t) + 0.025));
    }

    // The light moves all the same, to t = 2.025 (the float 2.0250001):
    // sin t = 0.89861066, cos t = -0.43874695.
    model.MoveCamera = false;
    scene.SetCameraPosition(1, 2, 3);
    ASSERT_EQ(model.AnimationTime, 2.025f);
    model.AnimateFrame();
    ExpectVec3(scene.CameraPosition, 1, 2, 3);
    ExpectVec3(light.Position, 134.791595f, 0, 65.8120422f);
}

// One frame, the same for every front end: animated and rendered before the
// target paints, painted before it completes, counted after; the stage times
// are taken once painted, since Draw sets RasterTime. Without a target the
// frame is rendered and counted, never drawn.
TEST_F(Model, RunFrameAnimatesRendersPaintsCompletesThenCounts)
{
    struct Recorder : FrameTarget {
        std::vector<std::string> steps;
        void Paint(AppModel& m) override
        {
            steps.push_back("paint t=" + std::to_string(m.AnimationTime) + " faces=" +
                            std::to_string(m.Scene->FaceBufferCount) + " frames=" + std::to_string(m.FrameCount));
            m.Scene->StageTimes.RasterTime = 42.0f;   // as Draw would
        }
        void Complete() override { steps.push_back("complete"); }
    };
    int32_t now = 5000;
    SetProgramClock([&] { return now; });
    model.Start();
    now = 5040;
    Recorder recorder;
    const FrameResult first = model.RunFrame(&recorder);
    ASSERT_GT(first.Faces, 0u);
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{
                                  "paint t=0.025000 faces=" + std::to_string(first.Faces) + " frames=0", "complete"}));
    EXPECT_EQ(model.FrameCount, 1);
    EXPECT_EQ(first.Rate, 25.0f);   // 1 frame in 40 ms
    EXPECT_EQ(first.Stages.RasterTime, 42.0f);

    now = 5100;
    const FrameResult second = model.RunFrame(nullptr);
    EXPECT_EQ(second.Faces, scene.FaceBufferCount);
    EXPECT_EQ(second.Rate, 20.0f);   // 2 frames in 100 ms
    EXPECT_EQ(model.AnimationTime, 0.05f);
    EXPECT_EQ(recorder.steps.size(), 2u);   // no paint for this one
}

TEST_F(Model, ColourShadingAndSolidsReachEveryObject)
{
    model.SetObjectColor(255, 128, 7);
    model.SetShading(int32_t(ShadingMode::Gouraud));
    for (int i : {0, 500, 999}) {
        const T3DObject& obj = *model.ObjectPool[i];
        EXPECT_EQ(obj.Color.r, 31);
        EXPECT_EQ(obj.Color.g, 16);
        EXPECT_EQ(obj.Color.b, 0);
        EXPECT_EQ(obj.Faces[0].Color.g, 16);
        EXPECT_EQ(obj.Shading, int32_t(ShadingMode::Gouraud));
    }
    model.ObjectPool[7]->Rotate(1, 0, 0);
    model.MakeSolids(Tetrahedron);
    EXPECT_EQ(model.ObjectPool[999]->FaceCount, 4u);
    EXPECT_EQ(model.ObjectPool[7]->Rotation.x, 1.0f);   // rotation, colour and shading stay
    EXPECT_EQ(model.ObjectPool[7]->Faces[0].Color.g, 16);
    EXPECT_EQ(model.ObjectPool[7]->Shading, int32_t(ShadingMode::Gouraud));
}

// One report per row, no more: the window lets other handlers run at each.
TEST_F(Model, LightmapFillReportsTruncatedProgressOncePerRow)
{
    std::vector<int> progress;
    model.FillLightmapColor(0, 0, 0, [&](int p) { progress.push_back(p); });
    ASSERT_EQ(progress.size(), 256u);
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 6), (std::vector<int>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(progress[255], 100);   // after the last row
    size_t nonZero = 0;              // black fill: every row rewritten
    for (size_t i = 0; i < TLight::LightmapBytes; i++) nonZero += light.Lightmap[i] != 0;
    EXPECT_EQ(nonZero, 0u);
}

TEST_F(Model, FailedLoadNamesTheFileAndChangesNothing)
{
    const std::string missing = ::testing::TempDir() + "no-such-model.3ds";
    std::string message;
    EXPECT_EQ(model.LoadModel(missing.c_str(), &message), ENOENT);
    EXPECT_NE(message.find(missing), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
    EXPECT_EQ(model.ObjectPool[0]->FaceCount, 36u);   // still the dodecahedron
    EXPECT_EQ(SceneObjects().size(), 10u);
}

TEST_F(Model, LoadedModelIsTheOnlyObjectUntilASolidButton)
{
    const std::string file = ModelPath("cube_with_materials.3ds");
    REQUIRE_MODEL(file);
    int status = 0;
    {
        TraceCapture trace;
        status = model.LoadModel(file.c_str(), nullptr);
    }
    ASSERT_EQ(status, 0);
    const std::vector<T3DObject*> list = SceneObjects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), model.ObjectPool[0]);
    EXPECT_EQ(model.ObjectPool[0]->FaceCount, 12u);
    ExpectVec3(model.ObjectPool[0]->Position, 0, 0, 0);
    EXPECT_EQ(model.ObjectPool[1]->FaceCount, 36u);   // the others keep their solids
    EXPECT_EQ(model.LayoutIndex, AppModel::LayoutTen);

    model.MakeSolids(Octahedron);   // rebuilds object 0 as well
    EXPECT_EQ(model.ObjectPool[0]->FaceCount, 8u);
    EXPECT_EQ(model.ObjectPool[0]->VertexCount, 6u);
}

// A file that opens but gives no face is reported by name and reason, and the
// model shown before stays: its mesh, its place and the scene's list. The
// files are made here; the cut one is a real model's first bytes.
TEST_F(Model, FileWithoutFacesIsReportedAndThePreviousModelStays)
{
    const std::string real = ModelPath("cube_with_materials.3ds");
    REQUIRE_MODEL(real);
    TestFolder folder;
    using namespace chunks;
    const std::string cube = ReadFile(real);
    const Bytes cameraOnly = ObjectBlock("cam", Chunk(0x4700, F32s({0, 0, -100, 0, 0, 0, 0, 45})));
    const Bytes verticesOnly = ObjectBlock("dots", TriMesh(VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0})));
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const char* const notThreeDs = "not a .3ds file (it does not start with a 3D Studio main chunk)";
    const Case cases[] = {
        {"empty.3ds", "", "the file is empty"},
        {"noise.3ds", std::string("\x13\x57\x9b\xdf\x02\x46\x8a\xce\xf1\x35\x79\xbd", 12), notThreeDs},
        {"text.3ds", "solid cube\n  facet normal 0 0 1\n", notThreeDs},
        {"short.3ds", "MM", notThreeDs},
        {"cut.3ds", cube.substr(0, 200), "cut short at byte 200 (its main chunk has 1881 bytes), before any face"},
        {"camera.3ds", MainFile(cameraOnly), "no mesh in this file"},
        {"dots.3ds", MainFile(verticesOnly), "its meshes hold no faces"},
    };
    int status = 0;
    {
        TraceCapture trace;
        status = model.LoadModel(real.c_str(), nullptr);
    }
    ASSERT_EQ(status, 0);
    T3DObject& shown = *model.ObjectPool[0];
    const Face firstFace = shown.Faces[0];
    const float radius = shown.Radius;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.Path(c.name);
        ASSERT_TRUE(chunks::WriteFile(file, c.bytes));
        std::string message;
        {
            TraceCapture trace;
            status = model.LoadModel(file.c_str(), &message);
        }
        EXPECT_EQ(status, AppModel::LoadGaveNoFaces);
        EXPECT_EQ(message, "cannot show model file \"" + file + "\": " + c.reason);
        EXPECT_EQ(shown.FaceCount, 12u);
        EXPECT_EQ(shown.VertexCount, 8u);
        EXPECT_EQ(std::memcmp(&shown.Faces[0], &firstFace, sizeof firstFace), 0);
        EXPECT_EQ(shown.Radius, radius);
        ASSERT_EQ(SceneObjects(), std::vector<T3DObject*>{&shown});
    }
}

// A model read beside object 0 and traded in is the mesh a load straight into
// object 0 gives: the same records, colours and sphere, whatever object 0
// held before (here a red dodecahedron of the 1000-object grid, which also
// keeps its place in the pool).
TEST_F(Model, LoadedModelIsTheMeshTheReaderGivesInPlace)
{
    const std::string real = ModelPath("jeep1.3ds");
    REQUIRE_MODEL(real);
    model.SelectLayout(AppModel::LayoutThousand);
    model.SetObjectColor(255, 0, 0);
    T3DObject direct;
    direct.MakeSolid(Dodecahedron);
    direct.SetColor(31, 0, 0);
    int status = 0;
    {
        TraceCapture trace;
        ASSERT_EQ(reader.Load(real.c_str(), &direct), 0);
        status = model.LoadModel(real.c_str(), nullptr);
    }
    ASSERT_EQ(status, 0);
    const T3DObject& got = *model.ObjectPool[0];
    ASSERT_EQ(got.VertexCount, direct.VertexCount);
    ASSERT_EQ(got.FaceCount, direct.FaceCount);
    EXPECT_EQ(std::memcmp(got.Vertices, direct.Vertices, sizeof(Vertex) * got.VertexCount), 0);
    EXPECT_EQ(std::memcmp(got.VertexNormals, direct.VertexNormals, sizeof(Vertex) * got.VertexCount), 0);
    EXPECT_EQ(std::memcmp(got.Faces, direct.Faces, sizeof(Face) * got.FaceCount), 0);
    EXPECT_EQ(got.Radius, direct.Radius);
    EXPECT_EQ(got.NormalsValid, direct.NormalsValid);
    EXPECT_EQ(got.Faces[0].Color.r, 31);
    EXPECT_EQ(got.Faces[0].Color.g, 0);
}

// Ctrl+F in the window: a loaded model is fitted as render --fit fits it, for
// the layout and orbit of the moment; with the solids, or after a solid
// button rebuilt object 0, nothing changes.
TEST_F(Model, FitActsOnALoadedModelOnly)
{
    const Vec3 corner = model.ObjectPool[0]->Vertices[0].Local;
    EXPECT_FALSE(model.FitLoadedModel());
    EXPECT_EQ(std::memcmp(&model.ObjectPool[0]->Vertices[0].Local, &corner, sizeof corner), 0);

    const std::string real = ModelPath("apollo.3ds");
    REQUIRE_MODEL(real);
    T3DObject expected;
    {
        TraceCapture trace;
        ASSERT_EQ(model.LoadModel(real.c_str(), nullptr), 0);
        ASSERT_EQ(reader.Load(real.c_str(), &expected), 0);
    }
    model.SelectLayout(AppModel::LayoutOne);
    model.OrbitRadius = 300.0f;
    SetProgramClock([] { return 5000; });
    model.FrameCount = 7;
    EXPECT_TRUE(model.FitLoadedModel());
    FitModel(expected, FitRadiusFor(AppModel::LayoutOne, 300.0f));
    const T3DObject& got = *model.ObjectPool[0];
    ASSERT_EQ(got.VertexCount, expected.VertexCount);
    EXPECT_EQ(std::memcmp(got.Vertices, expected.Vertices, sizeof(Vertex) * got.VertexCount), 0);
    EXPECT_EQ(std::memcmp(got.Faces, expected.Faces, sizeof(Face) * got.FaceCount), 0);
    EXPECT_NEAR(got.Radius, 90.0f, 0.001f);   // 0.3 x the orbit radius of "1 Object"
    EXPECT_EQ(model.FrameCount, 0);           // the rate restarts
    EXPECT_EQ(model.StartTicks, 5000);

    model.MakeSolids(Cube);   // object 0 holds a solid again
    EXPECT_FALSE(model.FitLoadedModel());
    EXPECT_EQ(model.ObjectPool[0]->Vertices[0].Local.x, model.ObjectPool[1]->Vertices[0].Local.x);
}

}   // namespace

// The draw submissions beside Draw (batched, arrays, front-to-back) on a real
// headless OpenGL context: every one paints the same bytes as Draw, frame
// after frame, for each layout in every shading, every solid, and frames that
// mix flat and Gouraud objects; faces Draw skips stay skipped.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/AppModel.h"
#include "app/HeadlessApp.h"
#include "engine/FaceSubmission.h"
#include "import3ds/T3dsreader.h"
#include "offscreen/HeadlessGLContext.h"

namespace {

class DrawSubmissions : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(context.Create(640, 480, &error)) << error;
        AppModel::InitGL(640, 480);   // the state the panel's OnInit leaves
    }

    HeadlessGLContext context;
};

TEST(DrawSubmissionNames, ParseWhatTheNamesSay)
{
    for (DrawSubmission s :
         {DrawSubmission::PerFace, DrawSubmission::Batched, DrawSubmission::Arrays, DrawSubmission::FrontToBack}) {
        DrawSubmission parsed = DrawSubmission::PerFace;
        EXPECT_TRUE(ParseDrawSubmission(DrawSubmissionName(s), &parsed));
        EXPECT_EQ(parsed, s);
    }
    DrawSubmission parsed = DrawSubmission::Batched;
    EXPECT_FALSE(ParseDrawSubmission("perface", &parsed));
    EXPECT_FALSE(ParseDrawSubmission("", &parsed));
    EXPECT_EQ(parsed, DrawSubmission::Batched);
}

// Several frames of every layout in every shading and of every solid, the
// objects turning and one object of an unknown shading, which no variant may
// draw; in the mixed cases object 2 takes the other of flat and Gouraud, so
// that the front-to-back path draws both groups into one depth test. The
// read-back frames of the variants are Draw's byte for byte.
TEST_F(DrawSubmissions, EveryVariantPaintsDrawsBytes)
{
    constexpr int32_t None = int32_t(ShadingMode::None), Flat = int32_t(ShadingMode::Flat),
                      Gouraud = int32_t(ShadingMode::Gouraud);
    // clang-format off
    struct Case { int layout; int32_t shading; uint32_t solid; bool mixed; };
    const Case cases[] = {
        {AppModel::LayoutThousand, Flat, Dodecahedron, false}, {AppModel::LayoutThousand, Gouraud, Dodecahedron, false},
        {AppModel::LayoutThousand, None, Dodecahedron, false}, {AppModel::LayoutThousand, Flat, Dodecahedron, true},
        {AppModel::LayoutTen, Flat, Dodecahedron, false},      {AppModel::LayoutTen, Gouraud, Dodecahedron, false},
        {AppModel::LayoutTen, None, Dodecahedron, false},      {AppModel::LayoutTen, Gouraud, Dodecahedron, true},
        {AppModel::LayoutOne, Flat, Dodecahedron, false},      {AppModel::LayoutOne, Gouraud, Dodecahedron, false},
        {AppModel::LayoutThousand, Flat, Tetrahedron, false},  {AppModel::LayoutThousand, Gouraud, Cube, false},
        {AppModel::LayoutThousand, Flat, Octahedron, false},   {AppModel::LayoutTen, Gouraud, Icosahedron, true},
        {AppModel::LayoutOne, Flat, Icosahedron, false},
    };
    // clang-format on
    FaceSubmitter batched(DrawSubmission::Batched), arrays(DrawSubmission::Arrays),
        frontToBack(DrawSubmission::FrontToBack);
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", shading " + std::to_string(c.shading) + ", solid " +
                     std::to_string(c.solid) + (c.mixed ? ", mixed" : ""));
        TScene scene;
        T3DSReader reader;
        TLight light;
        AppModel model(&scene, &reader, &light);
        model.FormCreate();
        model.LayoutIndex = c.layout;
        model.SelectLayout(c.layout);
        if (c.solid != Dodecahedron) model.MakeSolids(c.solid);
        model.SetShading(c.shading);
        model.Rotate = true;
        model.ObjectPool[1]->SetShading(7);   // counted, never drawn
        if (c.mixed) model.ObjectPool[2]->SetShading(c.shading == Gouraud ? Flat : Gouraud);
        model.Start();
        for (int frame = 0; frame <= 60; frame++) {
            ASSERT_GT(model.RunFrame(nullptr).Faces, 0u);   // rendered; each way draws it below
            if (frame % 20 != 0) continue;
            SCOPED_TRACE("frame " + std::to_string(frame));
            scene.Draw();
            const std::vector<uint8_t> want = context.ReadPixelsRGB();
            ASSERT_NE(want, std::vector<uint8_t>(want.size(), 0)) << "Draw drew nothing";
            for (FaceSubmitter* submitter : {&batched, &arrays, &frontToBack}) {
                SCOPED_TRACE(DrawSubmissionName(submitter->Submission));
                glClearColor(0.5f, 0.5f, 0.5f, 1.0f);   // a stale picture would show through
                glClear(GL_COLOR_BUFFER_BIT);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                EXPECT_EQ(submitter->Draw(scene), 0);
                EXPECT_TRUE(context.ReadPixelsRGB() == want) << "the picture differs from Draw's";
            }
        }
    }
}

// The front-to-back path leaves the state Draw relies on as it found it: no
// depth test, smooth shading, no client arrays; Draw after it paints its own
// picture again.
TEST_F(DrawSubmissions, FrontToBackLeavesTheStateAsItWas)
{
    HeadlessApp app;
    app.Model.SelectLayout(AppModel::LayoutTen);
    app.Model.Start();
    ASSERT_GT(app.Model.RunFrame(nullptr).Faces, 0u);
    app.Scene.Draw();
    const std::vector<uint8_t> want = context.ReadPixelsRGB();
    FaceSubmitter frontToBack(DrawSubmission::FrontToBack);
    EXPECT_EQ(frontToBack.Draw(app.Scene), 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLint shadeModel = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    EXPECT_EQ(shadeModel, GL_SMOOTH);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    app.Scene.Draw();
    EXPECT_TRUE(context.ReadPixelsRGB() == want);
}

// The packing holds Draw's colours: a flat face's three corners the face
// colour times 1/32, a Gouraud corner the colour times its intensity / 32,
// rounded to float; a face of unknown shading is left out.
TEST(DrawSubmissionPacking, CornersCarryDrawsColours)
{
    TScene scene;
    T3DObject flat, gouraud, unknown;
    gouraud.SetShading(int32_t(ShadingMode::Gouraud));
    unknown.SetShading(3);
    const T3DObject* owners[] = {&flat, &unknown, &gouraud};
    for (const T3DObject* owner : owners) {
        SceneFace& face = scene.FaceBuffer[scene.FaceBufferCount++];
        face = SceneFace{};
        face.Owner = const_cast<T3DObject*>(owner);
        face.Color = Color8{31, 0, 16};
        face.Intensity[0] = 31;
        face.Intensity[1] = 16;
        face.Intensity[2] = 0;
        for (int k = 0; k < 3; k++) face.Corner[k] = Vec4{0.25f * k, -0.5f * k, 0, 1};
    }
    FaceSubmitter packer(DrawSubmission::Arrays);
    ASSERT_EQ(packer.Pack(scene), 6);
    const PackedCorner* c = packer.Corners();
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(c[k].r, 0.96875f);
        EXPECT_EQ(c[k].g, 0.0f);
        EXPECT_EQ(c[k].b, 0.5f);
        EXPECT_EQ(c[k].x, 0.25f * k);
        EXPECT_EQ(c[k].y, -0.5f * k);
    }
    // The worked Gouraud case: (31, 0, 16) with intensities (31, 16, 0).
    EXPECT_EQ(c[3].r, 0.9384765625f);   // 0.96875 squared, exact in float
    EXPECT_EQ(c[3].b, 0.484375f);
    EXPECT_EQ(c[4].r, 0.484375f);
    EXPECT_EQ(c[4].b, 0.25f);
    EXPECT_EQ(c[5].r, 0.0f);
    EXPECT_EQ(c[5].b, 0.0f);
}

// The front-to-back packing reads the buffer backwards: the last record (the
// face Draw paints last) takes place 1, the nearest depth; flat and None
// faces come first, Gouraud ones after, each group nearest first; a face of
// unknown shading takes no place. Every place is a distinct depth inside the
// view volume, for the deepest buffer used and for a 16-bit one.
TEST(DrawSubmissionPacking, FrontToBackPlacesTheLastPaintedNearest)
{
    TScene scene;
    T3DObject flat, none, gouraud, unknown;
    none.SetShading(int32_t(ShadingMode::None));
    gouraud.SetShading(int32_t(ShadingMode::Gouraud));
    unknown.SetShading(9);
    const T3DObject* owners[] = {&flat, &gouraud, &unknown, &none, &gouraud};   // back to front
    for (const T3DObject* owner : owners) {
        SceneFace& face = scene.FaceBuffer[scene.FaceBufferCount];
        face = SceneFace{};
        face.Owner = const_cast<T3DObject*>(owner);
        face.Color = Color8{31, 0, 16};
        face.Intensity[0] = 16;
        for (int k = 0; k < 3; k++) face.Corner[k] = Vec4{float(scene.FaceBufferCount), float(k), 0, 1};
        scene.FaceBufferCount++;
    }
    FaceSubmitter packer(DrawSubmission::FrontToBack);
    const float step = DepthPlaceStep(24);
    DepthPacking packing;
    ASSERT_TRUE(packer.PackFrontToBack(scene, step, &packing));
    EXPECT_EQ(packing.FlatCorners, 6u);
    EXPECT_EQ(packing.GouraudCorners, 6u);
    // clang-format off
    struct Expected { float record; int place; float red; };
    const Expected expected[] = {{3, 2, 0.96875f}, {0, 4, 0.96875f},        // flat group: none, then flat
                                 {4, 1, 0.484375f}, {1, 3, 0.484375f}};     // Gouraud group
    // clang-format on
    const DepthCorner* c = packer.DepthCorners();
    for (const Expected& e : expected) {
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(c[k].x, e.record);
            EXPECT_EQ(c[k].y, float(k));
            EXPECT_EQ(c[k].z, float(e.place) * step - 1.0f);
        }
        EXPECT_EQ(c[0].r, e.red);   // a Gouraud corner 0 at intensity 16: half the colour
        c += 3;
    }
    for (int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        const double window = 0.5 * (double(DepthPlaces(bits)) * DepthPlaceStep(bits) - 1.0) + 0.5;
        EXPECT_LT(window, 1.0);   // the farthest place beats the clear value
        EXPECT_GE(double(DepthPlaceStep(bits)) * 0.5 * std::ldexp(1.0, bits), 4.0);   // places four buffer steps apart
    }
    EXPECT_EQ(DepthPlaces(4), 0u);   // no usable depth buffer: no places, Draw draws
}

}   // namespace

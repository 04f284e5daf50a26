// The draw submissions beside Draw (batched, arrays) on a real headless
// OpenGL context: every one paints the same bytes as Draw, frame after frame,
// for each layout in flat and Gouraud shading; faces Draw skips stay skipped.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "app/AppModel.h"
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
    for (DrawSubmission s : {DrawSubmission::PerFace, DrawSubmission::Batched, DrawSubmission::Arrays}) {
        DrawSubmission parsed = DrawSubmission::PerFace;
        EXPECT_TRUE(ParseDrawSubmission(DrawSubmissionName(s), &parsed));
        EXPECT_EQ(parsed, s);
    }
    DrawSubmission parsed = DrawSubmission::Batched;
    EXPECT_FALSE(ParseDrawSubmission("perface", &parsed));
    EXPECT_FALSE(ParseDrawSubmission("", &parsed));
    EXPECT_EQ(parsed, DrawSubmission::Batched);
}

// Several frames of every layout in both shadings, the objects turning and
// one object of an unknown shading, which no variant may draw: the read-back
// frames of the variants are Draw's byte for byte.
TEST_F(DrawSubmissions, EveryVariantPaintsDrawsBytes)
{
    // clang-format off
    struct Case { int layout; int32_t shading; };
    const Case cases[] = {
        {AppModel::LayoutThousand, int32_t(ShadingMode::Flat)}, {AppModel::LayoutThousand, int32_t(ShadingMode::Gouraud)},
        {AppModel::LayoutTen, int32_t(ShadingMode::Flat)},      {AppModel::LayoutTen, int32_t(ShadingMode::Gouraud)},
        {AppModel::LayoutOne, int32_t(ShadingMode::Flat)},      {AppModel::LayoutOne, int32_t(ShadingMode::Gouraud)},
    };
    // clang-format on
    FaceSubmitter batched(DrawSubmission::Batched), arrays(DrawSubmission::Arrays);
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", shading " + std::to_string(c.shading));
        TScene scene;
        T3DSReader reader;
        TLight light;
        AppModel model(&scene, &reader, &light);
        model.FormCreate();
        model.LayoutIndex = c.layout;
        model.SelectLayout(c.layout);
        model.SetShading(c.shading);
        model.Rotate = true;
        model.ObjectPool[1]->SetShading(7);   // counted, never drawn
        model.Start();
        for (int frame = 0; frame <= 60; frame++) {
            ASSERT_GT(model.RunFrame(nullptr).Faces, 0u);   // rendered; each way draws it below
            if (frame % 20 != 0) continue;
            SCOPED_TRACE("frame " + std::to_string(frame));
            scene.Draw();
            const std::vector<uint8_t> want = context.ReadPixelsRGB();
            ASSERT_NE(want, std::vector<uint8_t>(want.size(), 0)) << "Draw drew nothing";
            for (FaceSubmitter* submitter : {&batched, &arrays}) {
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

}   // namespace

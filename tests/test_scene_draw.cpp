// Draw on a real (headless) OpenGL context: the colours, the skip of unknown
// shading, painter's order and RasterTime, read back from the colour buffer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/ProgramClock.h"
#include "engine/Tscene.h"
#include "offscreen/HeadlessGLContext.h"

namespace {

constexpr int Size = 32;   // pixels each way: small, and corners stay distinct

struct Rgb {
    int r, g, b;
};

class SceneDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(context.Create(Size, Size, &error)) << error;
        glViewport(0, 0, Size, Size);   // the state the panel's OnInit leaves
        glShadeModel(GL_SMOOTH);
        glClearColor(0, 0, 0, 1);
        scene.SetViewport(Size, Size);
    }

    // Appends a face of owner with corners in normalised screen coordinates.
    void AddFace(T3DObject& owner, Color8 color, std::initializer_list<Vec4> corners, Rgb intensity = {31, 31, 31})
    {
        SceneFace& face = scene.FaceBuffer[scene.FaceBufferCount++];
        face = SceneFace{};
        face.Owner = &owner;
        face.Color = color;
        face.Intensity[0] = uint8_t(intensity.r);
        face.Intensity[1] = uint8_t(intensity.g);
        face.Intensity[2] = uint8_t(intensity.b);
        int k = 0;
        for (const Vec4& c : corners) face.Corner[k++] = c;
    }

    // One triangle over the whole viewport.
    void AddCoveringFace(T3DObject& owner, Color8 color)
    {
        AddFace(owner, color, {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}});
    }

    Rgb Pixel(const std::vector<uint8_t>& rgb, int x, int y) const   // y = 0 is the top row
    {
        const size_t at = (size_t(y) * Size + size_t(x)) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }

    bool AllPixels(const std::vector<uint8_t>& rgb, Rgb want) const
    {
        for (int y = 0; y < Size; y++)
            for (int x = 0; x < Size; x++) {
                const Rgb p = Pixel(rgb, x, y);
                if (p.r != want.r || p.g != want.g || p.b != want.b) return false;
            }
        return true;
    }

    HeadlessGLContext context;
    TScene scene;
    T3DObject owner;
};

void ExpectNear(Rgb got, Rgb want, int tolerance, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// 31 * 0.03125 = 0.96875, which an 8-bit buffer stores as 247, not 255.
TEST_F(SceneDraw, NoneAndFlatFacesUseTheScaledColourAtEveryCorner)
{
    for (ShadingMode mode : {ShadingMode::None, ShadingMode::Flat}) {
        SCOPED_TRACE(int(mode));
        owner.Shading = int32_t(mode);
        scene.FaceBufferCount = 0;
        AddCoveringFace(owner, {31, 31, 31});
        scene.Draw();
        EXPECT_TRUE(AllPixels(context.ReadPixelsRGB(), {247, 247, 247}));
    }
}

// Colour (31, 0, 16), intensities (31, 16, 0): corners (0.938477, 0, 0.484375),
// (0.484375, 0, 0.25) and black. The corners sit on three corners of the
// viewport; each sampled pixel must read the corner colours interpolated at
// its centre, and the far half of the viewport stays black.
TEST_F(SceneDraw, GouraudFaceShadesFromItsCorners)
{
    owner.Shading = int32_t(ShadingMode::Gouraud);
    AddFace(owner, {31, 0, 16}, {{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}}, {31, 16, 0});
    scene.Draw();
    const std::vector<uint8_t> rgb = context.ReadPixelsRGB();
    const double corner[3][3] = {{0.938477, 0, 0.484375}, {0.484375, 0, 0.25}, {0, 0, 0}};
    const struct {
        int x, y;
        const char* where;
    } samples[] = {{0, 0, "next to corner 0"},
                   {Size - 2, 0, "next to corner 1"},
                   {0, Size - 2, "next to corner 2"},
                   {8, 8, "inside"},
                   {20, 4, "inside, towards corner 1"}};
    for (const auto& at : samples) {
        const double w1 = (at.x + 0.5) / Size, w2 = (at.y + 0.5) / Size, w0 = 1 - w1 - w2;   // barycentric
        const auto channel = [&](int c) {
            return int(255 * (w0 * corner[0][c] + w1 * corner[1][c] + w2 * corner[2][c]) + 0.5);
        };
        ExpectNear(Pixel(rgb, at.x, at.y), {channel(0), channel(1), channel(2)}, 2, at.where);
    }
    ExpectNear(Pixel(rgb, Size - 1, Size - 1), {0, 0, 0}, 0, "outside, bottom right");
}

TEST_F(SceneDraw, EmptyBufferOnlyClearsToBlack)
{
    glClearColor(1, 1, 1, 1);   // leave a white picture behind
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    scene.FaceBufferCount = 0;
    scene.Draw();
    EXPECT_TRUE(AllPixels(context.ReadPixelsRGB(), {0, 0, 0}));
}

TEST_F(SceneDraw, UnknownShadingIsCountedButNotDrawn)
{
    for (int32_t mode : {3, -1, 1000}) {
        SCOPED_TRACE(mode);
        owner.Shading = mode;
        scene.FaceBufferCount = 0;
        AddCoveringFace(owner, {31, 31, 31});
        scene.Draw();
        EXPECT_EQ(scene.FaceBufferCount, 1u);
        EXPECT_TRUE(AllPixels(context.ReadPixelsRGB(), {0, 0, 0}));
    }
}

// The buffer is back to front: each face paints over the ones before it.
TEST_F(SceneDraw, LaterFacesPaintOverEarlierOnes)
{
    T3DObject gouraud;
    gouraud.Shading = int32_t(ShadingMode::Gouraud);
    owner.Shading = int32_t(ShadingMode::Flat);
    AddCoveringFace(owner, {31, 0, 0});
    AddFace(gouraud, {0, 0, 31}, {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}}, {31, 31, 31});
    scene.Draw();
    EXPECT_TRUE(AllPixels(context.ReadPixelsRGB(), {0, 0, 239}));   // 0.96875 * 0.96875 = 0.938477
}

// RasterTime is the stage clock's difference across the whole call, taken in
// double: a quarter millisecond a month into the run is still a quarter
// millisecond (as float readings both would be 2592000000).
TEST_F(SceneDraw, RasterTimeIsTheClockDifferenceAcrossDraw)
{
    struct Case {
        const char* when;
        double first, second;
        float raster;
    };
    const Case cases[] = {
        {"whole milliseconds", 1000, 1007, 7.0f},
        {"a month into the run", 2592000000.0, 2592000000.25, 0.25f},
    };
    owner.Shading = int32_t(ShadingMode::Flat);
    AddCoveringFace(owner, {31, 31, 31});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        double readings[] = {c.first, c.second};
        int next = 0;
        SetStageClock([&] { return readings[next < 1 ? next++ : 1]; });
        scene.StageTimes = StageTimings{1, 2, 3, 4, 5, 6};
        scene.Draw();
        SetStageClock(nullptr);
        EXPECT_EQ(next, 1);
        EXPECT_EQ(scene.StageTimes.RasterTime, c.raster);
        EXPECT_EQ(scene.StageTimes.TransformTime, 1.0f);   // Draw writes RasterTime only
        EXPECT_EQ(scene.StageTimes.SortTime, 6.0f);
    }
}

TEST(HeadlessGLContext, ReadsBackRightSideUpAndReportsBadSizes)
{
    HeadlessGLContext context;
    std::string error;
    ASSERT_TRUE(context.Create(4, 2, &error)) << error;
    EXPECT_EQ(context.Width(), 4);
    EXPECT_EQ(context.Height(), 2);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);   // paint only the bottom row (GL's row 0)
    glScissor(0, 0, 4, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const std::vector<uint8_t> rgb = context.ReadPixelsRGB();
    ASSERT_EQ(rgb.size(), 4u * 2u * 3u);
    EXPECT_EQ(rgb[0], 0);         // top row first: black
    EXPECT_EQ(rgb[4 * 3], 255);   // then the red bottom row

    context.ReleaseCurrent();
    EXPECT_TRUE(context.ReadPixelsRGB().empty());   // not current: nothing to read
    EXPECT_TRUE(context.MakeCurrent());

    HeadlessGLContext bad;
    EXPECT_FALSE(bad.Create(0, 480, &error));
    EXPECT_NE(error.find("0 x 480"), std::string::npos) << error;
    EXPECT_FALSE(bad.MakeCurrent());
}

// The process's address space in KiB (VmSize), or -1.
long AddressSpaceKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

// Closing the last context terminates the display; making one again must not
// leave anything of the old one behind (a driver unloaded with its memory
// still mapped grew the process by 10 MiB each time).
TEST(HeadlessGLContext, AContextMadeAgainAfterTheLastClosedTakesNoMoreAddressSpace)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's allocator maps and quarantines memory; its leak check at exit covers this";
#endif
    auto cycle = [] {
        HeadlessGLContext context;
        std::string error;
        ASSERT_TRUE(context.Create(8, 8, &error)) << error;
        glBegin(GL_TRIANGLES);
        glVertex2f(-1, -1), glVertex2f(1, -1), glVertex2f(0, 1);
        glEnd();
        EXPECT_FALSE(context.ReadPixelsRGB().empty());
    };
    cycle();
    const long first = AddressSpaceKiB();
    ASSERT_GT(first, 0);
    for (int i = 0; i < 4; i++) cycle();
    EXPECT_LT(AddressSpaceKiB() - first, 10 * 1024) << "KiB more after four contexts made and closed again";
}

}   // namespace

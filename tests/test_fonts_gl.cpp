// Display-list fonts in a real (headless) GL context: metrics of a real face,
// measuring, the failure rules, state kept across drawing, and the pixels drawn.
#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "offscreen/HeadlessGLContext.h"
#include "glpanel/FontOverlay.h"
#include "glpanel/FontLists.h"

namespace {

constexpr int Width = 160, Height = 96;

struct InkBox {   // lit pixels, GL window coordinates (y up)
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1, count = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return top - bottom + 1; }
};

class FontsGL : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        context = new HeadlessGLContext;
        std::string error;
        ASSERT_TRUE(context->Create(Width, Height, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete context;
        context = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(context->MakeCurrent());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, Width, 0, Height, -200, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    // Columns [x0, x1) of the picture, every row.
    static InkBox Ink(int x0 = 0, int x1 = Width)
    {
        const std::vector<uint8_t> rgb = context->ReadPixelsRGB();
        InkBox box;
        for (int row = 0; row < Height; row++)
            for (int x = x0; x < x1; x++) {
                const uint8_t* p = &rgb[(size_t(row) * Width + x) * 3];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                const int y = Height - 1 - row;
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y), box.top = std::max(box.top, y);
                box.count++;
            }
        return box;
    }

    static std::unique_ptr<OpenGLFont3D> Outline(float extrusion = 0.1f, int format = WGL_FONT_POLYGONS)
    {
        const TFont arial;
        std::string error;
        std::unique_ptr<OpenGLFont3D> font(BuildOutlineFont(&arial, 32, 96, 0.0f, extrusion, format, &error));
        EXPECT_TRUE(font) << error;
        return font;
    }

    static const GLYPHMETRICSFLOAT& Metrics(const OpenGLFont3D& font, char c) { return font.GlyphMetrics[c - 32]; }

    static HeadlessGLContext* context;
};

HeadlessGLContext* FontsGL::context = nullptr;

}   // namespace

TEST_F(FontsGL, OutlineMetricsOfArialAreSane)
{
    const auto font = Outline();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->FirstGlyph, 32);
    EXPECT_EQ(font->GlyphCount, 96);
    for (char c : std::string("AgWmI%")) {
        SCOPED_TRACE(std::string(1, c));
        const GLYPHMETRICSFLOAT& m = Metrics(*font, c);
        EXPECT_GT(m.gmfCellIncX, m.gmfBlackBoxX);
        EXPECT_GT(m.gmfBlackBoxX, 0.0f);
        EXPECT_GT(m.gmfBlackBoxY, 0.0f);
        EXPECT_LT(m.gmfBlackBoxY, 1.0f);   // the em square is 1.0
        EXPECT_EQ(m.gmfCellIncY, 0.0f);
    }
    const GLYPHMETRICSFLOAT& space = Metrics(*font, ' ');
    EXPECT_GT(space.gmfCellIncX, 0.0f);
    EXPECT_EQ(space.gmfBlackBoxX, 0.0f);
    EXPECT_EQ(space.gmfBlackBoxY, 0.0f);
    // Arial's own advances, in 2048ths of the em.
    EXPECT_FLOAT_EQ(space.gmfCellIncX, 569.0f / 2048);
    EXPECT_FLOAT_EQ(Metrics(*font, 'A').gmfCellIncX, 1366.0f / 2048);
    // The origin is the ink box's upper-left corner: "g" hangs below the baseline.
    const GLYPHMETRICSFLOAT& g = Metrics(*font, 'g');
    EXPECT_GT(g.gmfptGlyphOrigin.y, 0.0f);
    EXPECT_LT(g.gmfptGlyphOrigin.y - g.gmfBlackBoxY, 0.0f);
}

TEST_F(FontsGL, MeasureSumsAdvancesThenTheLastInkBox)
{
    const auto font = Outline(0.1f);
    ASSERT_TRUE(font);
    const GLYPHMETRICSFLOAT &a = Metrics(*font, 'A'), &v = Metrics(*font, 'V'), &space = Metrics(*font, ' ');
    const GLYPHMETRICSFLOAT& del = Metrics(*font, 127);
    const double depth = double(0.1f);
    const double untouched = -7.0;
    // clang-format off
    struct Case { const char* text; double x, y, z; };
    const Case cases[] = {
        {"A", a.gmfBlackBoxX, a.gmfBlackBoxY, depth},
        {"AV", double(a.gmfCellIncX) + v.gmfBlackBoxX, v.gmfBlackBoxY, depth},
        {"A V", double(a.gmfCellIncX) + space.gmfCellIncX + v.gmfBlackBoxX, v.gmfBlackBoxY, depth},
        {"A\n", 0, 0, 0},                 // a line break is outside the font
        {"\x1f" "A", 0, 0, 0},            // so is anything below 32
        {"caf\xe9", 0, 0, 0},             // or above 127
        {"A\x7f", double(a.gmfCellIncX) + del.gmfBlackBoxX, del.gmfBlackBoxY, depth},   // the last character
        {"", untouched, untouched, untouched},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        double xyz[3] = {untouched, untouched, untouched};
        MeasureOutlineText(font.get(), c.text, xyz);
        EXPECT_DOUBLE_EQ(xyz[0], c.x);
        EXPECT_DOUBLE_EQ(xyz[1], c.y);
        EXPECT_DOUBLE_EQ(xyz[2], c.z);
    }
    double xyz[3] = {untouched, untouched, untouched};
    MeasureOutlineText(nullptr, "A", xyz);
    MeasureOutlineText(font.get(), nullptr, xyz);
    MeasureOutlineText(font.get(), "A", nullptr);
    EXPECT_EQ(xyz[0], untouched);
}

TEST_F(FontsGL, FontsThatCannotBeBuiltAreNone)
{
    const TFont arial;
    std::string error;
    context->ReleaseCurrent();   // glGenLists reserves nothing without a current context
    EXPECT_EQ(BuildOutlineFont(&arial, 32, 96, 0.0f, 0.1f, WGL_FONT_POLYGONS, &error), nullptr);
    EXPECT_NE(error.find("display lists"), std::string::npos) << error;
    EXPECT_EQ(BuildBitmapFont(&arial, 32, 96, nullptr), nullptr);
    ASSERT_TRUE(context->MakeCurrent());
    EXPECT_EQ(BuildBitmapFont(nullptr, 32, 96, nullptr), nullptr);
    EXPECT_EQ(BuildOutlineFont(nullptr, 32, 96, 0.0f, 0.1f, WGL_FONT_POLYGONS, nullptr), nullptr);
    EXPECT_EQ(BuildBitmapFont(&arial, 32, 0, nullptr), nullptr);
    EXPECT_EQ(BuildOutlineFont(&arial, 32, -1, 0.0f, 0.1f, WGL_FONT_LINES, nullptr), nullptr);

    // With no fonts installed there is no face: no font, rather than one whose
    // lists draw nothing and whose metrics are all zero.
    FcConfig* installed = FcConfigReference(nullptr);
    FcConfig* empty = FcConfigCreate();
    ASSERT_TRUE(FcConfigSetCurrent(empty));
    FcConfigDestroy(empty);   // the current config keeps its own reference
    const GLuint before = glGenLists(1);
    EXPECT_EQ(BuildOutlineFont(&arial, 32, 96, 0.0f, 0.1f, WGL_FONT_POLYGONS, &error), nullptr);
    EXPECT_NE(error.find("no installed font matches \"Arial\""), std::string::npos) << error;
    EXPECT_EQ(BuildBitmapFont(&arial, 32, 96, nullptr), nullptr);
    EXPECT_FALSE(glIsList(before + 1));   // the lists reserved for them went again
    glDeleteLists(before, 1);
    FcConfigSetCurrent(installed);
    FcConfigDestroy(installed);
}

TEST_F(FontsGL, OutlineDrawKeepsFrontFaceAndListBase)
{
    const auto font = Outline();
    ASSERT_TRUE(font);
    glFrontFace(GL_CW);
    glListBase(7);
    DrawOutlineText(font.get(), "Hi!");
    GLint frontFace = 0, listBase = 0;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glGetIntegerv(GL_LIST_BASE, &listBase);
    EXPECT_EQ(frontFace, GL_CW);
    EXPECT_EQ(listBase, 7);
    // The lists themselves do turn it: calling them bare leaves it changed.
    glListBase(font->ListBase - 32);
    glCallLists(3, GL_UNSIGNED_BYTE, "Hi!");
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    EXPECT_EQ(frontFace, GL_CCW);
    glListBase(0);
}

TEST_F(FontsGL, BitmapTextInksWhereTheMetricsSay)
{
    const int pixels = 32, x0 = 10, baseline = 20;
    const TFont arial{"Arial", -pixels, 0, false, false};
    std::unique_ptr<OpenGLFont2D> font(BuildBitmapFont(&arial, 32, 96, nullptr));
    const auto outline = Outline();
    ASSERT_TRUE(font && outline);
    const GLYPHMETRICSFLOAT &i = Metrics(*outline, 'I'), &space = Metrics(*outline, ' ');

    glColor3f(1, 1, 1);
    glRasterPos2i(x0, baseline);
    DrawBitmapText(font.get(), "I I");
    const InkBox first = Ink(0, x0 + int(i.gmfCellIncX * pixels));
    const InkBox second = Ink(first.right + 2, Width);
    // Each "I" is one vertical run of lit pixels standing on the baseline, as tall as its ink.
    EXPECT_EQ(first.bottom, baseline);
    EXPECT_NEAR(first.Height(), i.gmfBlackBoxY * pixels, 1.0);
    EXPECT_EQ(first.count, first.Width() * first.Height());
    EXPECT_EQ(second.bottom, baseline);
    EXPECT_EQ(second.Height(), first.Height());
    // The space moved the second one on by its advance.
    EXPECT_NEAR(second.left - first.left, (i.gmfCellIncX + space.gmfCellIncX) * pixels, 1.5);
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_NEAR(raster[0] - x0, (2 * i.gmfCellIncX + space.gmfCellIncX) * pixels, 1.5);

    // A text with one byte outside the font is not drawn at all.
    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2i(x0, baseline);
    DrawBitmapText(font.get(), "I\tI");
    EXPECT_EQ(Ink().count, 0);
}

// The extruded glyph is closed: with back faces culled, its front shows from
// the front, its back from behind and its side from the side.
TEST_F(FontsGL, ExtrudedGlyphFacesOutwardOnEverySide)
{
    const float depth = 0.25f;
    const double pixels = 64;
    struct Case {
        int format;
        double yaw;
        double inkWidthEm;
    };
    const auto solid = Outline(depth, WGL_FONT_POLYGONS);
    const auto lines = Outline(depth, WGL_FONT_LINES);
    ASSERT_TRUE(solid && lines);
    const GLYPHMETRICSFLOAT& i = Metrics(*solid, 'I');
    const Case cases[] = {{WGL_FONT_POLYGONS, 0, i.gmfBlackBoxX},
                          {WGL_FONT_POLYGONS, 180, i.gmfBlackBoxX},
                          {WGL_FONT_POLYGONS, 90, depth},
                          {WGL_FONT_LINES, 0, i.gmfBlackBoxX}};
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glColor3f(1, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " yaw " << c.yaw);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glTranslated(Width / 2, 16, 0);
        glRotated(c.yaw, 0, 1, 0);
        glScaled(pixels, pixels, pixels);
        DrawOutlineText(c.format == WGL_FONT_LINES ? lines.get() : solid.get(), "I");
        const InkBox box = Ink();
        EXPECT_NEAR(box.Width(), c.inkWidthEm * pixels, 2.0);
        EXPECT_NEAR(box.Height(), i.gmfBlackBoxY * pixels, 2.0);
        if (c.format == WGL_FONT_POLYGONS) {
            EXPECT_EQ(box.count, box.Width() * box.Height());
        }   // a filled bar
    }
    glDisable(GL_CULL_FACE);
    glLoadIdentity();
}

TEST_F(FontsGL, OverlayDrawsBothLinesAndLeavesTheStateAsFound)
{
    glShadeModel(GL_SMOOTH);
    std::string error;
    ASSERT_TRUE(DrawTextOverlay("Pelvaro 3D", Width, Height, &error)) << error;
    const InkBox all = Ink();
    EXPECT_GT(all.top, Height - 16);     // the bitmap line near the top
    EXPECT_LT(all.bottom, Height / 2);   // the outline line below it
    const std::vector<uint8_t> rgb = context->ReadPixelsRGB();
    std::set<uint32_t> colours;   // a lit solid shows more than one shade
    for (size_t p = 0; p < rgb.size(); p += 3) colours.insert(rgb[p] << 16 | rgb[p + 1] << 8 | rgb[p + 2]);
    EXPECT_GT(colours.size(), 4u);

    GLint shade = 0, depthTest = 1, lighting = 1;
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    glGetIntegerv(GL_DEPTH_TEST, &depthTest);
    glGetIntegerv(GL_LIGHTING, &lighting);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_EQ(depthTest, GL_FALSE);
    EXPECT_EQ(lighting, GL_FALSE);
    EXPECT_EQ(modelview[0], 1.0);
    EXPECT_EQ(modelview[12], 0.0);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / Width);   // the fixture's projection

    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(DrawTextOverlay("caf\xe9", Width, Height, &error));
    EXPECT_NE(error.find("0xE9"), std::string::npos) << error;
    EXPECT_EQ(Ink().count, 0);
}

// The second glyph of an outline text starts where the first one's list
// moved the pen: by the first glyph's advance.
TEST_F(FontsGL, OutlineTextMovesOnByEachGlyphsAdvance)
{
    const double pixels = 40, x0 = 10;
    const auto font = Outline(0.1f);
    ASSERT_TRUE(font);
    const GLYPHMETRICSFLOAT& i = Metrics(*font, 'I');
    glColor3f(1, 1, 1);
    glTranslated(x0, 20, 0);
    glScaled(pixels, pixels, pixels);
    DrawOutlineText(font.get(), "II");
    glLoadIdentity();
    const int split = int(x0 + i.gmfCellIncX * pixels);
    const InkBox first = Ink(0, split), second = Ink(split, Width);
    ASSERT_GT(first.count, 0);
    ASSERT_GT(second.count, 0);
    EXPECT_NEAR(first.left - x0, i.gmfptGlyphOrigin.x * pixels, 1.5);
    EXPECT_NEAR(second.left - first.left, i.gmfCellIncX * pixels, 1.5);
    EXPECT_NEAR(second.Width(), first.Width(), 1);   // the same bar, rasterised at another fraction of a pixel
    EXPECT_EQ(second.bottom, first.bottom);
}

// Codes 0x80..0x9F of the ANSI (0) and default (1) character sets are
// Windows-1252's: 0x97 is the em dash, a thin bar a whole em wide. In
// Latin-1 (any other set) they are control codes and draw the missing-glyph box.
TEST_F(FontsGL, DefaultCharacterSetDrawsWindows1252Codes)
{
    const int pixels = 32, x0 = 10, baseline = 30;
    struct Case {
        int charset;
        bool windows1252;
    };
    const Case cases[] = {{0, true}, {1, true}, {238, false}};
    std::unique_ptr<OpenGLFont3D> ansi;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "charset " << c.charset);
        const TFont arial{"Arial", -pixels, c.charset, false, false};
        std::string error;
        std::unique_ptr<OpenGLFont3D> outline(BuildOutlineFont(&arial, 128, 32, 0.0f, 0.1f, WGL_FONT_POLYGONS, &error));
        std::unique_ptr<OpenGLFont2D> bitmap(BuildBitmapFont(&arial, 128, 32, &error));
        ASSERT_TRUE(outline && bitmap) << error;
        const GLYPHMETRICSFLOAT& emDash = outline->GlyphMetrics[0x97 - 128];
        EXPECT_EQ(emDash.gmfCellIncX == 1.0f, c.windows1252) << emDash.gmfCellIncX;   // Arial's em dash: 2048/2048

        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glRasterPos2i(x0, baseline);
        DrawBitmapText(bitmap.get(), "\x97");
        const InkBox ink = Ink();
        ASSERT_GT(ink.count, 0);
        if (c.windows1252) {
            EXPECT_NEAR(ink.Width(), emDash.gmfBlackBoxX * pixels, 1.5);
            EXPECT_LE(ink.Height(), 4);
            EXPECT_GT(ink.bottom, baseline);   // above the baseline
        } else {
            EXPECT_GT(ink.Height(), pixels / 2);
        }
        if (c.charset == 0) {
            ansi = std::move(outline);
        } else if (c.windows1252) {
            for (int k = 0; k < 32; k++) {   // the default set is the ANSI set, code for code
                SCOPED_TRACE(128 + k);
                EXPECT_EQ(outline->GlyphMetrics[k].gmfCellIncX, ansi->GlyphMetrics[k].gmfCellIncX);
                EXPECT_EQ(outline->GlyphMetrics[k].gmfBlackBoxY, ansi->GlyphMetrics[k].gmfBlackBoxY);
            }
        }
    }
}

// A font of codes 128..255 draws and measures them: "É" and "é" from their lists.
TEST_F(FontsGL, CodesAbove127DrawFromAFontThatCoversThem)
{
    const int pixels = 32, x0 = 10, baseline = 20;
    const TFont arial{"Arial", -pixels, 0, false, false};
    std::string error;
    std::unique_ptr<OpenGLFont3D> outline(BuildOutlineFont(&arial, 128, 128, 0.0f, 0.1f, WGL_FONT_POLYGONS, &error));
    std::unique_ptr<OpenGLFont2D> bitmap(BuildBitmapFont(&arial, 128, 128, &error));
    ASSERT_TRUE(outline && bitmap) << error;
    const GLYPHMETRICSFLOAT &capital = outline->GlyphMetrics[0xC9 - 128], &small = outline->GlyphMetrics[0xE9 - 128];
    EXPECT_FLOAT_EQ(capital.gmfCellIncX, 1366.0f / 2048);   // as wide as "E"
    double xyz[3] = {};
    MeasureOutlineText(outline.get(), "\xC9\xE9", xyz);
    EXPECT_DOUBLE_EQ(xyz[0], double(capital.gmfCellIncX) + small.gmfBlackBoxX);

    glColor3f(1, 1, 1);
    glRasterPos2i(x0, baseline);
    DrawBitmapText(bitmap.get(), "\xC9\xE9");
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_NEAR(raster[0] - x0, (capital.gmfCellIncX + small.gmfCellIncX) * pixels, 1.5);
    const int split = x0 + int(capital.gmfCellIncX * pixels);
    const InkBox first = Ink(0, split), second = Ink(split, Width);
    EXPECT_NEAR(first.Height(), capital.gmfBlackBoxY * pixels, 1.5);   // the accent over the capital
    EXPECT_NEAR(second.Height(), small.gmfBlackBoxY * pixels, 1.5);
    EXPECT_GT(first.top, second.top);
}

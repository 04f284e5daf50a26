// Font faces and outline geometry: fontconfig matching, character sets, curve
// flattening and tessellation. No GL context is needed here.
#include <gtest/gtest.h>

#include <cmath>

#include <ft2build.h>
#include FT_BBOX_H

#include "glpanel/FontFace.h"
#include "glpanel/FontOutline.h"

namespace {

// The flattened, unscaled outline of one character of Arial.
GlyphShape ArialShape(FontFace& face, char c, double deviation)
{
    // FT_LOAD_NO_SCALE keeps the points in font units, so the caller's scale alone sets the size.
    // The cast keeps a char above 127 from turning negative. A failed load is only recorded, since
    // gtest's ASSERT macros cannot return from a function with a result.
    EXPECT_EQ(FT_Load_Glyph(face.Face(), face.GlyphIndex(static_cast<unsigned char>(c)),
                            FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP),
              0);
    // Dividing by units_per_EM makes the em 1, so areas, lengths and the deviation are all in em
    // units. The outline stays in the face's glyph slot until the next load.
    return FlattenOutline(face.Face()->glyph->outline, 1.0 / face.Face()->units_per_EM, deviation);
}

// Sums cross products, each twice a triangle's signed area, then halves the total. (0,0), (1,0),
// (0,1) gives +0.5, and the same points in reverse order give -0.5, so flipped triangles reduce
// the sum.
double TrianglesArea(const std::vector<Point2>& t)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        sum += (t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 1].y - t[i].y) * (t[i + 2].x - t[i].x);
    return sum / 2;
}

// The absolute value makes the result independent of which way the outer contours run.
double InkArea(const GlyphShape& shape)   // holes run the other way and subtract
{
    double sum = 0;
    for (const Contour& c : shape.Contours) sum += SignedArea(c);
    return std::fabs(sum) / 2;
}

// The modulo joins the last point back to the first, so the closing edge counts too.
double Perimeter(const GlyphShape& shape)
{
    double sum = 0;
    for (const Contour& c : shape.Contours)
        for (size_t i = 0; i < c.size(); i++)
            sum += std::hypot(c[(i + 1) % c.size()].x - c[i].x, c[(i + 1) % c.size()].y - c[i].y);
    return sum;
}

// Tests a point against each triangle in turn. It relies on counter-clockwise triangles, and
// points on an edge count as covered.
bool Covered(const std::vector<Point2>& t, Point2 p)
{
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        // Positive when p lies left of the line from a to b: a (0,0), b (1,0), p (0,1) gives 1.
        auto side = [&](Point2 a, Point2 b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        if (side(t[i], t[i + 1]) >= 0 && side(t[i + 1], t[i + 2]) >= 0 && side(t[i + 2], t[i]) >= 0) return true;
    }
    return false;
}

class ArialFace : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use the face without
    // checking it.
    void SetUp() override { ASSERT_TRUE(face.Open(TFont{}, &error)) << error; }
    FontFace face;
    std::string error;
};

}   // namespace

TEST(FontMatch, ArialResolvesToAMetricCompatibleFaceAndStyle)
{
    struct Case {
        TFont font;
        const char* fileHas;
        // Needed because one file name can contain another: "LiberationSans-Bold" also occurs in
        // "LiberationSans-BoldItalic", so the bold row must rule out "Italic" as well.
        const char* fileLacks;
    };
    const Case cases[] = {
        {{"Arial", -9, 0, false, false}, "LiberationSans-Regular", "Bold"},
        {{"Arial", -9, 0, true, false}, "LiberationSans-Bold", "Italic"},
        {{"Arial", -9, 0, true, true}, "LiberationSans-BoldItalic", "Mono"},
        {{"Arial:bold", -9, 0, false, false}, "", "Bold"},   // the name is a family, not a pattern
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.Name + (c.font.Bold ? " bold" : "") + (c.font.Italic ? " italic" : ""));
        // Starts below the valid range, so the check for 0 or more also proves that the match
        // wrote an index.
        int index = -1;
        std::string error;
        const std::string file = MatchFontFile(c.font, &index, &error);
        ASSERT_FALSE(file.empty()) << error;
        EXPECT_NE(file.find(c.fileHas), std::string::npos) << file;
        EXPECT_EQ(file.find(c.fileLacks), std::string::npos) << file;
        EXPECT_GE(index, 0);
    }
}

TEST(FontCharset, AnsiCodesAboveAsciiFollowWindows1252)
{
    struct Case {
        int charset;
        int64_t code;
        uint32_t unicode;
    };
    // Charsets 0 and 1 map 0x80 to the euro sign, 0x20AC. 0x81 has no character in Windows-1252
    // and comes back unchanged, as does 0x263A, which is beyond one byte. Charsets 2 and 238
    // return their codes as they are.
    const Case cases[] = {{0, 'A', 'A'},   {0, 0x80, 0x20AC}, {0, 0x92, 0x2019},   {0, 0x9F, 0x0178}, {0, 0x81, 0x81},
                          {0, 0xE9, 0xE9}, {1, 0x80, 0x20AC}, {0, 0x263A, 0x263A}, {1, 0x97, 0x2014}, {1, 0x81, 0x81},
                          {1, 0xE9, 0xE9}, {2, 0x80, 0x80},   {238, 0x97, 0x97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "charset " << c.charset << " code " << c.code);
        EXPECT_EQ(CharsetToUnicode(c.charset, c.code), c.unicode);
    }
}

TEST_F(ArialFace, TessellationCoversTheInkAndLeavesHolesOpen)
{
    for (char c : {'B', '8', '%', 'O', 'I'}) {
        SCOPED_TRACE(std::string(1, c));
        const GlyphShape shape = ArialShape(face, c, 0.0);
        ASSERT_FALSE(shape.Contours.empty());
        EXPECT_TRUE(shape.InkOnRight);   // TrueType outlines
        std::vector<Point2> triangles;
        ASSERT_TRUE(TessellateShape(shape, &triangles, &error)) << error;
        ASSERT_EQ(triangles.size() % 3, 0u);
        // Every triangle counter-clockwise, and together exactly the ink: a filled
        // hole or a missing piece would change the sum.
        EXPECT_NEAR(TrianglesArea(triangles), InkArea(shape), 1e-9);
        // The sum alone could hide a flipped triangle offset by an overlap, so each one is checked
        // by itself. Zero area is allowed.
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            EXPECT_GE(TrianglesArea({triangles[i], triangles[i + 1], triangles[i + 2]}), 0.0);
    }
    std::vector<Point2> o;
    // This also leaves the 'O' in the glyph slot, which the bounding box below is read from, so no
    // other glyph may be loaded in between.
    ASSERT_TRUE(TessellateShape(ArialShape(face, 'O', 0.0), &o, &error));
    FT_BBox box;
    FT_Outline_Get_BBox(&face.Face()->glyph->outline, &box);
    // The box is in font units while the triangles are in em units, so the probe points need the
    // same scale as the shape.
    const double scale = 1.0 / face.Face()->units_per_EM;
    EXPECT_FALSE(Covered(o, {(box.xMin + box.xMax) / 2 * scale, (box.yMin + box.yMax) / 2 * scale}));   // the counter
    EXPECT_TRUE(Covered(o, {(box.xMin + 40) * scale, (box.yMin + box.yMax) / 2 * scale}));   // the left stroke
}

TEST_F(ArialFace, FlatteningStaysWithinTheDeviation)
{
    const GlyphShape fine = ArialShape(face, 'O', 1e-5);
    size_t finerPoints = 0, finestPoints = 0;
    // The deviations must run from fine to coarse, because each pass expects no more points than
    // the one before.
    for (double deviation : {0.002, 0.01, 0.05}) {
        SCOPED_TRACE(deviation);
        const GlyphShape shape = ArialShape(face, 'O', deviation);
        size_t points = 0;
        for (const Contour& c : shape.Contours) points += c.size();
        // Chords cut inside convex curves: the area lost is at most the
        // perimeter times the deviation.
        EXPECT_LE(std::fabs(InkArea(shape) - InkArea(fine)), Perimeter(fine) * deviation);
        // Zero means no earlier pass, so the first deviation has nothing to compare with.
        if (finerPoints != 0) {
            EXPECT_LE(points, finerPoints);
        }
        if (finestPoints == 0) finestPoints = points;
        finerPoints = points;
    }
    // finerPoints now holds the count for 0.05 and finestPoints the one for 0.002. The strict
    // comparison fails if the deviation has no effect on the flattening.
    EXPECT_LT(finerPoints, finestPoints);
    // The font's own detail sits between the finest and the coarsest.
    const GlyphShape natural = ArialShape(face, 'O', 0.0);
    // The same bound as in the loop, with one font unit as the deviation.
    EXPECT_LE(std::fabs(InkArea(natural) - InkArea(fine)), Perimeter(fine) / face.Face()->units_per_EM);
}

TEST_F(ArialFace, BlankGlyphHasNoContours)
{
    const GlyphShape space = ArialShape(face, ' ', 0.0);
    EXPECT_TRUE(space.Contours.empty());
    std::vector<Point2> triangles;
    // Nothing to draw counts as success, with an empty triangle list, and not as an error.
    EXPECT_TRUE(TessellateShape(space, &triangles, &error));
    EXPECT_TRUE(triangles.empty());
}

// FontOutline: a glyph's outline as flat contours in em units, and the filled
// shape as triangles (GLU tessellator). Pure geometry: no GL context needed.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

struct Point2 {
    double x, y;
};
using Contour = std::vector<Point2>;   // closed: the last point joins the first

struct GlyphShape {
    std::vector<Contour> Contours;   // em units, y up
    bool EvenOdd = false;            // fill rule: even-odd instead of non-zero winding
    bool InkOnRight = false;         // ink lies right of each contour's direction (TrueType)
};

// Flattens outline (font units times scale gives em units) so that no
// straight segment strays further than deviation from its curve. deviation <= 0
// means one font unit. Repeated points are dropped.
GlyphShape FlattenOutline(const FT_Outline& outline, double scale, double deviation);

// Twice the signed area of the contour: positive when it runs counter-clockwise.
double SignedArea(const Contour& contour);

// The filled shape as triangles, three points each, counter-clockwise seen from
// +z. False with the tessellator's message in *error.
bool TessellateShape(const GlyphShape& shape, std::vector<Point2>* triangles, std::string* error);

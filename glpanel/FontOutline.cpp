// FontOutline: curve flattening and tessellation of glyph outlines.
#include "glpanel/FontOutline.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>

#ifndef CALLBACK
#define CALLBACK
#endif

namespace {

// Turns a FreeType outline into closed polygons and those polygons into triangles. FreeType walks
// the outline and calls the four segment callbacks, which share one Flattener: each adds points to
// the last contour of the shape and moves the pen, from which the next curve starts. Once the walk
// ends, the contours are cleaned and their summed area gives the ink side. Tessellation is a
// separate pass over a finished shape, in which GLU reports back through callbacks that share one
// TessOutput.
constexpr int MaxSegmentsPerCurve = 64;   // bounds the work for a tiny deviation

struct Flattener {
    GlyphShape* shape;
    double scale;       // font units -> em
    double deviation;   // in font units
    // Kept in unscaled font units, since the next curve is computed from it; scaling happens only
    // in AddPoint.
    Point2 pen{0, 0};
};

Point2 ToPoint(const FT_Vector* v) { return {double(v->x), double(v->y)}; }

// Needs a contour to be open already, so MoveTo must have run first. Repeats are found by exact
// comparison after scaling.
void AddPoint(Flattener* f, Point2 p)
{
    Contour& c = f->shape->Contours.back();
    const Point2 q{p.x * f->scale, p.y * f->scale};
    if (!c.empty() && c.back().x == q.x && c.back().y == q.y) return;
    c.push_back(q);
}

// Uniform steps: n segments keep a quadratic within |P0 - 2P1 + P2| / (4 n^2)
// of its chords, a cubic within 3 max(second differences) / (4 n^2).
int SegmentCount(double secondDifference, double factor, double deviation)
{
    // With factor 0.25, a second difference of 400 and a deviation of 1, the root of 100 gives 10
    // segments.
    const double n = std::ceil(std::sqrt(factor * secondDifference / deviation));
    // The cap is applied while n is still a double, so a huge value cannot overflow the conversion
    // to int. A straight curve gives 0 and is raised to 1, so its end point is still added.
    return std::clamp(int(std::min(n, double(MaxSegmentsPerCurve))), 1, MaxSegmentsPerCurve);
}

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

int MoveTo(const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    f->shape->Contours.emplace_back();
    f->pen = ToPoint(to);
    AddPoint(f, f->pen);
    // Zero tells FT_Outline_Decompose to go on; another value would stop the walk.
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    f->pen = ToPoint(to);
    AddPoint(f, f->pen);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    const Point2 p0 = f->pen, p1 = ToPoint(control), p2 = ToPoint(to);
    const int n = SegmentCount(Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y), 0.25, f->deviation);
    // Starts at 1 because p0 is already in the contour. At i = n, t is exactly 1 and s is 0, so
    // the last point is exactly p2, which the equality tests in AddPoint and CloseContours rely
    // on.
    for (int i = 1; i <= n; i++) {
        const double t = double(i) / n, s = 1 - t;
        AddPoint(f, {s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
    }
    f->pen = p2;
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    const Point2 p0 = f->pen, p1 = ToPoint(c1), p2 = ToPoint(c2), p3 = ToPoint(to);
    const double m = std::max(Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                              Length(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    const int n = SegmentCount(m, 0.75, f->deviation);
    for (int i = 1; i <= n; i++) {
        const double t = double(i) / n, s = 1 - t;
        const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        AddPoint(f, {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    f->pen = p3;
    return 0;
}

// Each contour comes back to its start: drop the closing copy, and drop
// contours too small to enclose anything.
void CloseContours(GlyphShape* shape)
{
    std::vector<Contour> kept;
    for (Contour& c : shape->Contours) {
        // The size test keeps a lone point from being matched against itself.
        if (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y) c.pop_back();
        if (c.size() >= 3) kept.push_back(std::move(c));
    }
    shape->Contours = std::move(kept);
}

// Tessellator callbacks collect into this.
struct TessOutput {
    std::vector<Point2>* triangles;
    std::deque<Point2> created;   // points made where contours cross; stable addresses
    std::string error;
};

void CALLBACK OnVertex(void* vertex, void* user)
{
    // Copies the point, so the result does not depend on the shape or on TessOutput::created
    // afterwards.
    static_cast<TessOutput*>(user)->triangles->push_back(*static_cast<const Point2*>(vertex));
}

// GLU passes the address stored in out to OnVertex later, so it must point to a Point2, like the
// input vertices. The neighbours and weights go unused because a point carries only its position.
void CALLBACK OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user)
{
    auto* t = static_cast<TessOutput*>(user);
    t->created.push_back({coords[0], coords[1]});
    *out = &t->created.back();
}

void CALLBACK OnEdgeFlag(GLboolean, void*) {}   // its presence makes GLU emit plain triangles
void CALLBACK OnBegin(GLenum, void*) {}

void CALLBACK OnError(GLenum code, void* user)
{
    auto* t = static_cast<TessOutput*>(user);
    // Keeps the first error when several are reported.
    if (t->error.empty()) t->error = reinterpret_cast<const char*>(gluErrorString(code));
}

using TessCallback = void(CALLBACK*)();

void OrientCounterClockwise(std::vector<Point2>* triangles, size_t from)
{
    for (size_t i = from; i + 2 < triangles->size(); i += 3) {
        Point2* t = &(*triangles)[i];
        // For (0,0), (0,1), (1,0) this is 0 * 0 - 1 * 1 = -1, clockwise, so the last two points
        // are swapped.
        const double cross = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
        if (cross < 0) std::swap(t[1], t[2]);
    }
}

}   // namespace

GlyphShape FlattenOutline(const FT_Outline& outline, double scale, double deviation)
{
    GlyphShape shape;
    shape.EvenOdd = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
    // Curves are measured before scaling, so the em deviation is converted back: 0.001 at a scale
    // of 1/2048 is 2.048 font units.
    Flattener f{&shape, scale, deviation > 0 ? deviation / scale : 1.0};
    const FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &f);
    CloseContours(&shape);
    // A clockwise unit square adds -2 and a counter-clockwise hole of side 0.5 adds 0.5; the sum
    // of -1.5 puts the ink on the right.
    double area = 0;
    for (const Contour& c : shape.Contours) area += SignedArea(c);
    shape.InkOnRight = area < 0;   // the outer contours decide: clockwise ones keep the ink on the right
    return shape;
}

double SignedArea(const Contour& c)
{
    double sum = 0;
    // j trails i by one and starts at the last point, which covers the closing edge. For an empty
    // contour j wraps around, but the loop body does not run.
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) sum += c[j].x * c[i].y - c[i].x * c[j].y;
    return sum;
}

bool TessellateShape(const GlyphShape& shape, std::vector<Point2>* triangles, std::string* error)
{
    // New triangles go after those the caller already has; the trimming and orienting below leave
    // the earlier ones alone.
    const size_t start = triangles->size();
    if (shape.Contours.empty()) return true;
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) {
        if (error != nullptr) *error = "gluNewTess failed";
        return false;
    }
    TessOutput out{triangles, {}, {}};
    // The _DATA variants hand the callbacks the pointer given to gluTessBeginPolygon, here &out.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(OnCombine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(OnError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, shape.EvenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    // Fixes the projection to the xy plane; otherwise GLU would work out a normal from the points.
    gluTessNormal(tess, 0, 0, 1);

    std::vector<std::vector<GLdouble>> coords(shape.Contours.size());   // GLU keeps pointers until EndPolygon
    gluTessBeginPolygon(tess, &out);
    for (size_t c = 0; c < shape.Contours.size(); c++) {
        const Contour& contour = shape.Contours[c];
        // Sized once before addresses are taken, as a later reallocation would leave GLU with
        // dangling pointers.
        coords[c].resize(contour.size() * 3);
        gluTessBeginContour(tess);
        for (size_t i = 0; i < contour.size(); i++) {
            GLdouble* xyz = &coords[c][3 * i];
            xyz[0] = contour[i].x, xyz[1] = contour[i].y, xyz[2] = 0;
            gluTessVertex(tess, xyz, const_cast<Point2*>(&contour[i]));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // Drops an incomplete last triangle: with start 4 and 12 points, 8 / 3 * 3 = 6 keeps 10.
    triangles->resize(start + (triangles->size() - start) / 3 * 3);
    OrientCounterClockwise(triangles, start);
    if (!out.error.empty()) {
        if (error != nullptr) *error = "tessellating the outline: " + out.error;
        return false;
    }
    return true;
}

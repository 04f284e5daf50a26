// FontLists: building, drawing and measuring display-list fonts.
#include <GL/gl.h>
#include <ft2build.h>
#include FT_BBOX_H

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "glpanel/FontFace.h"
#include "glpanel/FontOutline.h"
#include "glpanel/FontLists.h"

namespace {

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr) *error = text;
}

// Reserves count lists; 0 when none could be reserved (no current context, count < 1).
GLuint ReserveLists(const TFont* font, int count, std::string* error)
{
    if (font == nullptr) {
        SetError(error, "no font given");
        return 0;
    }
    const GLuint base = count > 0 ? glGenLists(count) : 0;
    if (base == 0)
        SetError(error, "no display lists could be reserved for " + std::to_string(count) +
                            " characters (is a GL context current?)");
    return base;
}

// ---- outline glyphs ----

void EmitCap(const std::vector<Point2>& triangles, GLdouble z, GLdouble normalZ)
{
    glBegin(GL_TRIANGLES);
    glNormal3d(0, 0, normalZ);
    for (const Point2& p : triangles) glVertex3d(p.x, p.y, z);
    glEnd();
}

// One quad per contour edge, its normal pointing away from the ink, wound
// counter-clockwise seen from outside.
void EmitSides(const GlyphShape& shape, GLdouble depth)
{
    glBegin(GL_QUADS);
    for (const Contour& c : shape.Contours) {
        for (size_t i = 0; i < c.size(); i++) {
            Point2 a = c[i], b = c[(i + 1) % c.size()];
            if (!shape.InkOnRight) std::swap(a, b);   // now the outside is on the left of a -> b
            const double dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
            glNormal3d(-dy / length, dx / length, 0);
            glVertex3d(a.x, a.y, 0);
            glVertex3d(b.x, b.y, 0);
            glVertex3d(b.x, b.y, -depth);
            glVertex3d(a.x, a.y, -depth);
        }
    }
    glEnd();
}

// Front face at z = 0 facing +z; back face at z = -extrusion with the same
// triangles, made front-facing from behind by turning the winding rule.
void EmitSolid(const GlyphShape& shape, const std::vector<Point2>& triangles, float extrusion)
{
    glFrontFace(GL_CCW);
    EmitCap(triangles, 0, 1);
    if (extrusion == 0.0f) return;   // flat glyph: back and sides would coincide with the front
    glFrontFace(GL_CW);
    EmitCap(triangles, -GLdouble(extrusion), -1);
    glFrontFace(GL_CCW);
    EmitSides(shape, extrusion);
}

void EmitLines(const GlyphShape& shape)
{
    glNormal3d(0, 0, 1);
    for (const Contour& c : shape.Contours) {
        glBegin(GL_LINE_LOOP);
        for (const Point2& p : c) glVertex3d(p.x, p.y, 0);
        glEnd();
    }
}

GLYPHMETRICSFLOAT OutlineMetrics(FT_Face face, double scale)
{
    FT_BBox box = {0, 0, 0, 0};
    if (face->glyph->outline.n_points > 0) FT_Outline_Get_BBox(&face->glyph->outline, &box);
    GLYPHMETRICSFLOAT m{};
    m.gmfBlackBoxX = float((box.xMax - box.xMin) * scale);
    m.gmfBlackBoxY = float((box.yMax - box.yMin) * scale);
    m.gmfptGlyphOrigin = {float(box.xMin * scale), float(box.yMax * scale)};
    m.gmfCellIncX = float(face->glyph->metrics.horiAdvance * scale);
    m.gmfCellIncY = 0.0f;   // horizontal text
    return m;
}

// List `list` draws the glyph of `code` in em units and moves on by its advance.
// A glyph the face cannot load becomes an empty list with zero metrics.
void BuildOutlineGlyph(const FontFace& face, int64_t code, GLuint list, float deviation, float extrusion, int format,
                       GLYPHMETRICSFLOAT* metrics)
{
    FT_Face ft = face.Face();
    glNewList(list, GL_COMPILE);
    if (FT_Load_Glyph(ft, face.GlyphIndex(code), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const double scale = 1.0 / ft->units_per_EM;
        const GlyphShape shape = FlattenOutline(ft->glyph->outline, scale, deviation);
        std::vector<Point2> triangles;
        if (format == WGL_FONT_LINES) EmitLines(shape);
        else if (TessellateShape(shape, &triangles, nullptr)) EmitSolid(shape, triangles, extrusion);
        *metrics = OutlineMetrics(ft, scale);
        glTranslatef(metrics->gmfCellIncX, metrics->gmfCellIncY, 0.0f);
    }
    glEndList();
}

// ---- bitmap glyphs ----

// FreeType's mono rows run top-down with their own pitch; glBitmap wants
// bottom-up rows of (width + 7) / 8 bytes.
std::vector<GLubyte> BottomUpRows(const FT_Bitmap& bitmap)
{
    const size_t stride = (bitmap.width + 7) / 8;
    std::vector<GLubyte> rows(stride * bitmap.rows + 1, 0);   // never empty: glBitmap needs a pointer
    for (unsigned r = 0; r < bitmap.rows; r++) {
        const unsigned char* src = bitmap.buffer + std::ptrdiff_t(r) * bitmap.pitch;
        std::memcpy(&rows[stride * (bitmap.rows - 1 - r)], src, stride);
    }
    return rows;
}

void BuildBitmapGlyph(const FontFace& face, int64_t code, GLuint list)
{
    FT_Face ft = face.Face();
    glNewList(list, GL_COMPILE);
    if (FT_Load_Glyph(ft, face.GlyphIndex(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0 &&
        ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        const FT_GlyphSlot g = ft->glyph;
        const std::vector<GLubyte> rows = BottomUpRows(g->bitmap);
        // The origin is the pen position; the bitmap's lower-left corner sits at
        // (left, top - rows) from it. A blank glyph is a 0 x 0 bitmap that only advances.
        glBitmap(GLsizei(g->bitmap.width), GLsizei(g->bitmap.rows), GLfloat(-g->bitmap_left),
                 GLfloat(int(g->bitmap.rows) - g->bitmap_top), GLfloat(g->advance.x / 64.0),
                 GLfloat(g->advance.y / 64.0), rows.data());
    }
    glEndList();
}

void SetUnpackForBitmaps()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

size_t TextLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

}   // namespace

OpenGLFont2D::~OpenGLFont2D()
{
    if (ListBase != 0 && GlyphCount > 0) glDeleteLists(ListBase, GlyphCount);
}

OpenGLFont3D::~OpenGLFont3D()
{
    delete[] GlyphMetrics;
    if (ListBase != 0 && GlyphCount > 0) glDeleteLists(ListBase, GlyphCount);
}

OpenGLFont3D* BuildOutlineFont(const TFont* font, int first, int count, float deviation, float extrusion, int format,
                               std::string* error)
{
    const GLuint base = ReserveLists(font, count, error);
    if (base == 0) return nullptr;
    auto* result = new OpenGLFont3D;
    result->FirstGlyph = first;
    result->GlyphCount = count;
    result->ListBase = base;
    result->Extrusion = extrusion;
    result->GlyphMetrics = new (std::nothrow) GLYPHMETRICSFLOAT[count]();   // zero for glyphs that fail
    FontFace face;
    const bool ready = result->GlyphMetrics != nullptr && face.Open(*font, error);
    if (result->GlyphMetrics == nullptr)
        SetError(error, "no memory for the metrics of " + std::to_string(count) + " characters");
    if (!ready) {
        delete result;   // deletes the reserved lists
        return nullptr;
    }
    for (int i = 0; i < count; i++)
        BuildOutlineGlyph(face, int64_t(first) + i, base + i, deviation, extrusion, format, &result->GlyphMetrics[i]);
    return result;
}

OpenGLFont2D* BuildBitmapFont(const TFont* font, int first, int count, std::string* error)
{
    const GLuint base = ReserveLists(font, count, error);
    if (base == 0) return nullptr;
    auto* result = new OpenGLFont2D;
    result->FirstGlyph = first;
    result->GlyphCount = count;
    result->ListBase = base;
    FontFace face;
    if (!face.Open(*font, error) || !face.SetPixelHeight(font->Height, error)) {
        delete result;
        return nullptr;
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);   // glBitmap copies its bits as these say, at compile time
    SetUnpackForBitmaps();
    for (int i = 0; i < count; i++) BuildBitmapGlyph(face, int64_t(first) + i, base + i);
    glPopClientAttrib();
    return result;
}

bool TextInFont(int32_t first, int32_t count, const char* text)
{
    for (size_t i = 0, n = TextLength(text); i < n; i++) {
        const int64_t offset = int64_t(static_cast<unsigned char>(text[i])) - first;
        if (offset < 0 || offset >= count) return false;
    }
    return true;
}

void DrawOutlineText(const OpenGLFont3D* font, const char* text)
{
    const size_t length = TextLength(text);
    if (font == nullptr || length == 0 || !TextInFont(font->FirstGlyph, font->GlyphCount, text)) return;
    glPushAttrib(GL_LIST_BIT);
    GLint frontFace = GL_CCW;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);   // the outline lists turn it while they run
    glListBase(font->ListBase - GLuint(font->FirstGlyph));
    glCallLists(GLsizei(length), GL_UNSIGNED_BYTE, text);
    glFrontFace(GLenum(frontFace));
    glPopAttrib();
}

void DrawBitmapText(const OpenGLFont2D* font, const char* text)
{
    const size_t length = TextLength(text);
    if (font == nullptr || length == 0 || !TextInFont(font->FirstGlyph, font->GlyphCount, text)) return;
    glPushAttrib(GL_LIST_BIT);
    glListBase(font->ListBase - GLuint(font->FirstGlyph));
    glCallLists(GLsizei(length), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

void MeasureOutlineText(const OpenGLFont3D* font, const char* text, double* xyz)
{
    const size_t length = TextLength(text);
    if (font == nullptr || xyz == nullptr || length == 0 || font->GlyphMetrics == nullptr) return;
    double x = 0.0, y = 0.0, z = font->Extrusion;
    for (size_t i = 0; i < length; i++) {
        const int64_t offset = int64_t(static_cast<unsigned char>(text[i])) - font->FirstGlyph;
        if (offset < 0 || offset >= font->GlyphCount) {
            xyz[0] = xyz[1] = xyz[2] = 0.0;
            return;
        }
        const GLYPHMETRICSFLOAT& m = font->GlyphMetrics[offset];
        const bool last = i + 1 == length;
        x += last ? m.gmfBlackBoxX : m.gmfCellIncX;   // advances, then the last one's ink
        y += last ? m.gmfBlackBoxY : m.gmfCellIncY;
    }
    xyz[0] = x, xyz[1] = y, xyz[2] = z;
}

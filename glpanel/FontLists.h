// FontLists: display-list text: bitmap fonts (one glBitmap list per character) and outline
// fonts (one list of 3D geometry per character, with metrics for measuring).
// Faces come from fontconfig and FreeType. Everything works in the GL context
// that is current on the calling thread.
#pragma once
#include <cstdint>
#include <string>

// A typeface request, as a window toolkit's font object describes it.
struct TFont {
    std::string Name = "Arial";   // family; fontconfig substitutes a metric-compatible face
    int Height = -9;              // < 0: character (em) height in pixels; > 0: cell height; 0: default
    int Charset = 0;              // 0 (ANSI), 1 (default): Windows-1252 codes; any other value: Latin-1 codes
    bool Bold = false, Italic = false;
};

struct POINTFLOAT {
    float x, y;
};

// Metrics of one outline glyph, in em units (the em square scaled to 1.0).
struct GLYPHMETRICSFLOAT {
    float gmfBlackBoxX, gmfBlackBoxY;   // ink width and height
    POINTFLOAT gmfptGlyphOrigin;        // upper-left corner of the ink box, from the pen position
    float gmfCellIncX, gmfCellIncY;     // advance to the next character's pen position
};

// Outline list formats.
constexpr int WGL_FONT_LINES = 0;      // each contour as a line loop at z = 0
constexpr int WGL_FONT_POLYGONS = 1;   // filled front and back faces joined by sides

// GlyphCount consecutive lists from ListBase; code c draws list ListBase + (c - FirstGlyph).
struct OpenGLFont2D {
    int32_t FirstGlyph = 0;
    int32_t GlyphCount = 0;
    uint32_t ListBase = 0;

    OpenGLFont2D() = default;
    OpenGLFont2D(const OpenGLFont2D&) = delete;
    OpenGLFont2D& operator=(const OpenGLFont2D&) = delete;
    ~OpenGLFont2D();   // deletes the lists in the current context
};

struct OpenGLFont3D {
    int32_t FirstGlyph = 0;
    int32_t GlyphCount = 0;
    uint32_t ListBase = 0;
    float Extrusion = 0.0f;                      // depth the lists were built with
    GLYPHMETRICSFLOAT* GlyphMetrics = nullptr;   // owned, GlyphCount entries

    OpenGLFont3D() = default;
    OpenGLFont3D(const OpenGLFont3D&) = delete;
    OpenGLFont3D& operator=(const OpenGLFont3D&) = delete;
    ~OpenGLFont3D();   // releases the metrics and deletes the lists in the current context
};

// Builds an outline font of count characters from code first. deviation is the
// largest distance allowed between a curve and its straight segments, in em
// units (0: the font's own detail); extrusion is the depth in em units; format
// is WGL_FONT_LINES or WGL_FONT_POLYGONS. Returns a font owned by the caller,
// or nullptr when font is null, no lists could be reserved (no current
// context, count < 1) or no face could be loaded; error, when given, then says why.
OpenGLFont3D* BuildOutlineFont(const TFont* font, int first, int count, float deviation, float extrusion, int format,
                               std::string* error = nullptr);

// Builds a bitmap font: each list draws its glyph at the raster position and
// moves the position on by the glyph's advance. Failures as for BuildOutlineFont.
OpenGLFont2D* BuildBitmapFont(const TFont* font, int first, int count, std::string* error = nullptr);

// Draws text (bytes up to the first zero) with one list call. Nothing is drawn
// when font is null, text is empty, or any byte is outside the font. The list
// base, and for outline text the front-face winding, are as they were afterwards.
void DrawOutlineText(const OpenGLFont3D* font, const char* text);
void DrawBitmapText(const OpenGLFont2D* font, const char* text);

// Fills xyz with the text's extent in em units: the advances of all characters
// but the last plus the ink box of the last, and the extrusion as depth.
// (0, 0, 0) when a byte is outside the font; untouched when font or xyz is
// null or the text is empty.
void MeasureOutlineText(const OpenGLFont3D* font, const char* text, double* xyz);

// Whether every byte of text (up to the first zero) is a character of the
// font whose characters are first .. first + count - 1.
bool TextInFont(int32_t first, int32_t count, const char* text);

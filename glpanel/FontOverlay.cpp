// FontOverlay: a bitmap line and an extruded outline line over the picture.
#include "glpanel/FontOverlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "glpanel/FontLists.h"

namespace {

constexpr int FirstChar = 32, CharCount = 96;   // the printable ASCII range, as the panel's defaults
constexpr int Margin = 8;                       // pixels from the picture's edges
constexpr int BitmapPixels = 16;                // em height of the bitmap line
constexpr double OutlinePixels = 48;            // em height of the outline line, unless too wide
constexpr float OutlineDepth = 0.2f;            // extrusion in em

bool SetError(std::string* error, const std::string& text)
{
    if (error != nullptr) *error = text;
    return false;
}

bool CheckText(const char* text, std::string* error)
{
    for (size_t i = 0, n = std::strlen(text); i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= FirstChar && c < FirstChar + CharCount) continue;
        char what[160];
        std::snprintf(what, sizeof what,
                      "text has byte 0x%02X at position %zu; only characters 32..127 (printable ASCII) can be drawn", c,
                      i);
        return SetError(error, what);
    }
    return true;
}

void PixelProjection(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -4 * OutlinePixels, 4 * OutlinePixels);   // y up, room for the tilted depth
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawBitmapLine(const OpenGLFont2D* font, const char* text, int height)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRasterPos2i(Margin, height - Margin - BitmapPixels);
    DrawBitmapText(font, text);
}

void SetUpLight()
{
    const GLfloat direction[] = {-0.4f, 0.5f, 1.0f, 0.0f};   // from the upper left, in eye space
    const GLfloat ambient[] = {0.25f, 0.25f, 0.25f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_NORMALIZE);   // the modelview scales em units to pixels
}

// Tilted about both axes so that the sides of the extrusion show.
void DrawOutlineLine(const OpenGLFont3D* font, const char* text, int width, int height)
{
    double size[3] = {0, 0, 0};
    MeasureOutlineText(font, text, size);
    const double pixels = size[0] > 0 ? std::min(OutlinePixels, (width - 3 * Margin) / size[0]) : OutlinePixels;
    const double top = height - 2 * Margin - BitmapPixels - 0.8 * pixels;
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    SetUpLight();
    glColor3f(1.0f, 0.75f, 0.2f);
    glTranslated(Margin, top, 0);
    glRotated(15, 0, 1, 0);   // turned after tilting, so the baseline stays level
    glRotated(-25, 1, 0, 0);
    glScaled(pixels, pixels, pixels);
    DrawOutlineText(font, text);
}

}   // namespace

bool DrawTextOverlay(const char* text, int width, int height, std::string* error)
{
    if (text == nullptr || *text == '\0') return true;
    if (width <= 0 || height <= 0)
        return SetError(error,
                        "picture size " + std::to_string(width) + " x " + std::to_string(height) + " is not positive");
    if (!CheckText(text, error)) return false;
    const TFont bitmapFace{"Arial", -BitmapPixels, 0, false, false};
    const TFont outlineFace{"Arial", -BitmapPixels, 0, true, false};
    std::unique_ptr<OpenGLFont2D> bitmap(BuildBitmapFont(&bitmapFace, FirstChar, CharCount, error));
    if (!bitmap) return false;
    std::unique_ptr<OpenGLFont3D> outline(
        BuildOutlineFont(&outlineFace, FirstChar, CharCount, 0.0f, OutlineDepth, WGL_FONT_POLYGONS, error));
    if (!outline) return false;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    PixelProjection(width, height);
    DrawBitmapLine(bitmap.get(), text, height);
    DrawOutlineLine(outline.get(), text, width, height);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    const GLenum status = glGetError();
    if (status != GL_NO_ERROR) {
        char what[80];
        std::snprintf(what, sizeof what, "OpenGL error 0x%04X while drawing the text", unsigned(status));
        return SetError(error, what);
    }
    return true;
}

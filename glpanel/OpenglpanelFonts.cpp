// OpenglpanelFonts: the panel's text members. They work in whatever context is
// current and forward to the display-list fonts of glpanel/FontLists.h; the
// forms without a font use the panel's default fonts.
#include "glpanel/Openglpanel.h"

OpenGLFont3D* TOpenGLPanel::Create3DFont(const TFont* Font, int First, int Count, float Deviation, float Extrusion,
                                         int Format)
{
    return BuildOutlineFont(Font, First, Count, Deviation, Extrusion, Format);
}

// The old default goes first, so its lists are free before the new ones are reserved.
void TOpenGLPanel::Create3DFont()
{
    delete DefaultFont3D;
    DefaultFont3D = nullptr;
    DefaultFont3D = Create3DFont(&FFont3D_Type, Font3D_FirstGylph, Font3D_NumGylph, Font3D_MaxDeviation,
                                 Font3D_Extrustion, Font3DFormatValue);
}

OpenGLFont2D* TOpenGLPanel::Create2DFont(const TFont* Font, int First, int Count)
{
    return BuildBitmapFont(Font, First, Count);
}

void TOpenGLPanel::Create2DFont()
{
    delete DefaultFont2D;
    DefaultFont2D = nullptr;
    DefaultFont2D = Create2DFont(&FFont2D_Type, Font2D_FirstGylph, Font2D_NumGylph);
}

void TOpenGLPanel::Draw3DText(const OpenGLFont3D* Font, const char* Text) { DrawOutlineText(Font, Text); }
void TOpenGLPanel::Draw3DText(const char* Text) { DrawOutlineText(DefaultFont3D, Text); }
void TOpenGLPanel::Draw2DText(const OpenGLFont2D* Font, const char* Text) { DrawBitmapText(Font, Text); }
void TOpenGLPanel::Draw2DText(const char* Text) { DrawBitmapText(DefaultFont2D, Text); }

void TOpenGLPanel::Get3DTextSize(const OpenGLFont3D* Font, const char* Text, double* Size)
{
    MeasureOutlineText(Font, Text, Size);
}

void TOpenGLPanel::Get3DTextSize(const char* Text, double* Size) { MeasureOutlineText(DefaultFont3D, Text, Size); }

// OpenglpanelFonts: the panel's text members. Stub until the text unit lands:
// every font operation builds nothing.
#include "glpanel/Openglpanel.h"

OpenGLFont3D* TOpenGLPanel::Create3DFont(const TFont*, int, int, float, float, int) { return nullptr; }
void TOpenGLPanel::Create3DFont() {}
OpenGLFont2D* TOpenGLPanel::Create2DFont(const TFont*, int, int) { return nullptr; }
void TOpenGLPanel::Create2DFont() {}
void TOpenGLPanel::Draw3DText(const OpenGLFont3D*, const char*) {}
void TOpenGLPanel::Draw3DText(const char*) {}
void TOpenGLPanel::Draw2DText(const OpenGLFont2D*, const char*) {}
void TOpenGLPanel::Draw2DText(const char*) {}
void TOpenGLPanel::Get3DTextSize(const OpenGLFont3D*, const char*, double*) {}
void TOpenGLPanel::Get3DTextSize(const char*, double*) {}

// OpenglpanelUtils: the panel's utility members. Stub until the utility unit
// lands: nothing is loaded, printed or saved.
#include "glpanel/Openglpanel.h"

BMPTexture* TOpenGLPanel::LoadBMPTexture(const std::string&, bool) { return nullptr; }
void TOpenGLPanel::PrintOpenGLPanel() {}
void TOpenGLPanel::SaveOpenGLPanelToFile(const std::string&) {}
bool TOpenGLPanel::QueryOpenGLExtention(const char*) { return false; }
int TOpenGLPanel::GetDisplayBPP() { return 0; }
bool TOpenGLPanel::SetDisplayBPP(int) { return false; }

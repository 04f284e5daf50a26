// OpenglpanelUtils: the panel's utility members. Each one takes the panel's
// part (its frame capture, its properties, its message function) and hands
// the work to the free-standing pieces of pelvaro_glutil.
#include "glpanel/Openglpanel.h"

#include "glpanel/BmpTexture.h"
#include "glpanel/DisplayDepth.h"
#include "glpanel/Extensions.h"
#include "glpanel/PanelPrint.h"

#include <new>
#include <stdexcept>

BMPTexture* TOpenGLPanel::LoadBMPTexture(const std::string& FileName, bool Alpha)
{
    return ::LoadBMPTexture(FileName.c_str(), Alpha).release();   // the caller owns it
}

void TOpenGLPanel::PrintOpenGLPanel()
{
    std::vector<uint8_t> rgb;
    try {
        if (!CaptureFrame(rgb)) {
            ShowPanelMessage("Print: the panel's picture cannot be read (its window is not shown)");
            return;
        }
    } catch (const std::bad_alloc&) {
        ShowPanelMessage("Print: Malloc Error");
        return;
    }
    PrintPicture(w(), h(), rgb.data(), FPrintScale, &FPixelsPerInch, ShowPanelMessage);
}

// Errors reach the caller: std::system_error from the writer (file and
// reason), std::runtime_error when there is no picture to save.
void TOpenGLPanel::SaveOpenGLPanelToFile(const std::string& FileName)
{
    std::vector<uint8_t> rgb;
    if (!CaptureFrame(rgb))
        throw std::runtime_error("Cannot save the bitmap file \"" + FileName +
                                 "\": the panel's picture cannot be read (its window is not shown)");
    SaveBMPFile(FileName, w(), h(), rgb.data());
}

bool TOpenGLPanel::QueryOpenGLExtention(const char* Name) { return ::QueryOpenGLExtention(Name); }

int TOpenGLPanel::GetDisplayBPP() { return ::GetDisplayBPP(); }

bool TOpenGLPanel::SetDisplayBPP(int BitsPerPixel) { return ::SetDisplayBPP(BitsPerPixel); }

// Palette: the colour ramp of an indexed pixel format and the panel's palette
// steps. On X the palette lives in a colormap of the window's visual.
#include <new>

#include "glpanel/GlxLayer.h"
#include "glpanel/Openglpanel.h"

namespace {

// A channel's level of index i: its bit field spread over 0..255. A channel of
// zero bits has no levels and reads 0 (the ramp would divide by zero).
uint8_t Level(uint32_t i, uint8_t shift, uint8_t bits)
{
    if (bits == 0 || bits >= 16 || shift >= 16) return 0;
    const uint32_t max = (1u << bits) - 1u;
    return uint8_t(((i >> shift) & max) * 255u / max);
}

}   // namespace

std::vector<PaletteEntry> PaletteRamp(const PIXELFORMATDESCRIPTOR& d)
{
    // 2^cColorBits as a 16-bit count: formats of 16 bits and more make none.
    const uint16_t n = d.cColorBits < 16 ? uint16_t(1u << d.cColorBits) : 0;
    std::vector<PaletteEntry> entries(n);
    for (uint32_t i = 0; i < n; i++) {
        entries[i] = {Level(i, d.cRedShift, d.cRedBits), Level(i, d.cGreenShift, d.cGreenBits),
                      Level(i, d.cBlueShift, d.cBlueBits), 0};
    }
    return entries;
}

bool TOpenGLPanel::ConstructPalette(PIXELFORMATDESCRIPTOR& Described)
{
    std::vector<PaletteEntry> entries;
    try {
        entries = PaletteRamp(Described);
    } catch (const std::bad_alloc&) {
        ShowPanelMessage("ConstructPalette: Malloc failure");
        return false;
    }
    int error = 0;
    GLPalette = GlxCreatePalette(DeviceContext, entries, error);
    if (GLPalette == nullptr) {
        ReportError("CreatePalette", error);
        return false;
    }
    return true;
}

// The panel's colours are (re)installed; the result is how many entries
// changed on the screen, and a change repaints the panel.
void TOpenGLPanel::WMQueryNewPalette(TPaletteMessage& Message)
{
    int error = 0;
    const int count = GlxRealizePalette(DeviceContext, GLPalette, error);
    if (count < 0) {
        ReportError("RealizePalette", error);
        return;
    }
    if (!Bind(false)) {
        Message.Result = 0;
        return;
    }
    Release();
    if (count != 0) redraw();
    Message.Result = count;
}

void TOpenGLPanel::WMPaletteChanged(TPaletteChangedMessage& Message)
{
    if (Message.PalChg == GlxSurfaceWindow(DeviceContext)) return;   // our own change
    TPaletteMessage scratch;
    WMQueryNewPalette(scratch);
}

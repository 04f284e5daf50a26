// GlxPixelFormat: the panel's pixel-format record. The panel fills one as its
// request, the GLX layer turns it into a visual and describes the chosen
// visual back into it. Plain data; no X headers.
#pragma once
#include <cstdint>

// Field for field the 40-byte pixel-format descriptor that GL panels have
// always exchanged with their window system; flags and pixel types below.
struct PIXELFORMATDESCRIPTOR {
    uint16_t nSize;
    uint16_t nVersion;
    uint32_t dwFlags;
    uint8_t iPixelType;
    uint8_t cColorBits;
    uint8_t cRedBits, cRedShift;
    uint8_t cGreenBits, cGreenShift;
    uint8_t cBlueBits, cBlueShift;
    uint8_t cAlphaBits, cAlphaShift;
    uint8_t cAccumBits;
    uint8_t cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    uint8_t cDepthBits;
    uint8_t cStencilBits;
    uint8_t cAuxBuffers;
    uint8_t iLayerType;
    uint8_t bReserved;
    uint32_t dwLayerMask;
    uint32_t dwVisibleMask;
    uint32_t dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the record is 40 bytes");

// One entry of an indexed format's palette.
struct PaletteEntry {
    uint8_t Red, Green, Blue, Flags;
};

constexpr uint8_t PFD_TYPE_RGBA = 0;
constexpr uint8_t PFD_TYPE_COLORINDEX = 1;
constexpr uint8_t PFD_MAIN_PLANE = 0;

constexpr uint32_t PFD_DOUBLEBUFFER = 0x1;
constexpr uint32_t PFD_STEREO = 0x2;
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x4;
constexpr uint32_t PFD_DRAW_TO_BITMAP = 0x8;
constexpr uint32_t PFD_SUPPORT_GDI = 0x10;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x20;
constexpr uint32_t PFD_GENERIC_FORMAT = 0x40;
constexpr uint32_t PFD_NEED_PALETTE = 0x80;
constexpr uint32_t PFD_NEED_SYSTEM_PALETTE = 0x100;
constexpr uint32_t PFD_SWAP_LAYER_BUFFERS = 0x800;
constexpr uint32_t PFD_GENERIC_ACCELERATED = 0x1000;

// Every request starts from this: size 40, version 1, everything else 0.
constexpr PIXELFORMATDESCRIPTOR PixelFormatTemplate = {40, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                       0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

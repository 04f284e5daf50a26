// Openglpanel: TOpenGLPanel, an FLTK window that owns one OpenGL context made
// through our GLX layer (glpanel/GlxLayer.h), and binds it only for the length
// of its events: OnInit, OnPaint and OnResize see it current, nothing else does.
//
// Why not Fl_Gl_Window: it keeps its context current behind its own cache, so
// the context could not be released after every event.
//
// Members are defined in three files: Openglpanel.cpp (window, context,
// events), OpenglpanelFonts.cpp (text) and OpenglpanelUtils.cpp (textures,
// printing, saving, extensions, display depth); the palette in Palette.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <FL/Fl_Window.H>

#include "glpanel/GlxPixelFormat.h"
#include "glpanel/FontLists.h"

struct BMPTexture;   // glpanel/BmpTexture.h
struct GlxSurface;
struct GlxContext;
struct GlxPalette;

// Every message of the panel and its helpers goes through here: a modal
// fl_alert unless replaced. Tests install a recorder; an empty function
// restores the alert.
using PanelMessageFunction = std::function<void(const std::string& text)>;
void SetPanelMessageFunction(PanelMessageFunction show);
void ShowPanelMessage(const std::string& text);

class TOpenGLPanel : public Fl_Window {
public:
    // The enumerations are 8 bits wide; ordinals as declared.
    enum TPFDPixelTypes : uint8_t { f_PFD_TYPE_RGBA = 0, f_PFD_TYPE_COLORINDEX = 1 };
    enum TOpenGLSwapBuffers : uint8_t { Auto = 0, Manual = 1 };
    enum TOpenGLPrintScale : uint8_t { pglNone = 0, pglPrintToFit = 1, pglProportional = 2 };
    enum TFont3DFormat : uint8_t { f_WGL_FONT_LINES = 0, f_WGL_FONT_POLYGONS = 1 };
    enum TPFDFlags : uint8_t {
        f_PFD_DRAW_TO_WINDOW = 0,
        f_PFD_DRAW_TO_BITMAP = 1,
        f_PFD_SUPPORT_GDI = 2,
        f_PFD_SUPPORT_OPENGL = 3,
        f_PFD_GENERIC_ACCELERATED = 4,
        f_PFD_GENERIC_FORMAT = 5,
        f_PFD_NEED_PALETTE = 6,
        f_PFD_NEED_SYSTEM_PALETTE = 7,
        f_PFD_DOUBLEBUFFER = 8,
        f_PFD_STEREO = 9,
        f_PFD_SWAP_LAYER_BUFFERS = 10,
    };

    // A set of TPFDFlags in 16 bits: bit n is the member of ordinal n.
    struct TPFDFlagSet {
        uint16_t Bits = 0;
        constexpr TPFDFlagSet() = default;
        constexpr TPFDFlagSet(std::initializer_list<TPFDFlags> members)
        {
            for (TPFDFlags m : members) Bits = uint16_t(Bits | (1u << m));
        }
        constexpr bool Has(TPFDFlags m) const { return (Bits >> m) & 1u; }
        constexpr void Add(TPFDFlags m) { Bits = uint16_t(Bits | (1u << m)); }
        constexpr void Remove(TPFDFlags m) { Bits = uint16_t(Bits & ~(1u << m)); }
        constexpr bool operator==(const TPFDFlagSet& o) const { return Bits == o.Bits; }
        constexpr bool operator!=(const TPFDFlagSet& o) const { return Bits != o.Bits; }
    };

    using TNotifyEvent = std::function<void(TOpenGLPanel* Sender)>;

    TOpenGLPanel(int x, int y, int w, int h, const char* label = nullptr);
    ~TOpenGLPanel() override;

    // Properties with writers: read by the getter, written by the writer.
    TPFDPixelTypes PixelType() const { return FPixelType; }
    void SetPFDPixelType(TPFDPixelTypes value);
    TPFDFlagSet PFDFlags() const { return FPFDFlags; }
    void SetPFDFlags(TPFDFlagSet value);   // keeps exactly one of SUPPORT_GDI, DOUBLEBUFFER
    uint8_t cColorBits() const { return FcColorBits; }
    void SetPFDNumColorBits(uint8_t value) { FcColorBits = value; }
    uint8_t cDepthBits() const { return FcDepthBits; }
    void SetPFDNumDepthBits(uint8_t value) { FcDepthBits = value; }
    TOpenGLPrintScale PrintScale() const { return FPrintScale; }
    void SetOpenGLPrintScale(TOpenGLPrintScale value) { FPrintScale = value; }
    int32_t PixelsPerInch() const { return FPixelsPerInch; }
    void SetOpenGLPixelsPerInch(int32_t value) { FPixelsPerInch = value; }
    const TFont& Font3D_Type() const { return FFont3D_Type; }
    void SetFont3DType(const TFont& font) { FFont3D_Type = font; }   // a copy, never the caller's
    TFont3DFormat Font3D_Format() const { return FFont3D_Format; }
    void SetFont3DFormat(TFont3DFormat value);
    const TFont& Font2D_Type() const { return FFont2D_Type; }
    void SetFont(const TFont& font) { FFont2D_Type = font; }   // Font2D_Type's writer

    // Properties written directly. The Gylph and Extrustion spellings are the
    // published names and stay.
    TOpenGLSwapBuffers GLSwapBuffers = Auto;   // Auto: Paint swaps after OnPaint
    bool Font3D_Enabled = false;               // build DefaultFont3D before OnInit
    int32_t Font3D_FirstGylph = 32;
    int32_t Font3D_NumGylph = 96;
    float Font3D_MaxDeviation = 0.0f;
    float Font3D_Extrustion = 0.1f;
    bool Font2D_Enabled = false;   // build DefaultFont2D before OnInit
    int32_t Font2D_FirstGylph = 32;
    int32_t Font2D_NumGylph = 96;

    TNotifyEvent OnPaint, OnResize, OnInit, OnPreInit;

    // FLTK's window machinery: show() is the window's creation (OnPreInit,
    // visual, X window, context, OnInit), hide() its destruction (context
    // destroyed); draw() is Paint; resize() runs Resize after the base's.
    void show() override;
    void hide() override;
    void resize(int x, int y, int w, int h) override;
    void Repaint();   // paints now when the window is shown

    // Bind and release for application code outside the events.
    void MakeOpenGLPanelCurrent();
    void MakeOpenGLPanelNotCurrent();
    void SwapBuffers();   // only when double buffering was requested
    // Other comes to share this panel's display lists. Only a context that
    // has never been bound can have no lists, textures or OnInit state of its
    // own: such a context is made anew sharing this one's, and true returned.
    // Any other case (no context on either side, Other already bound, the new
    // context refused) returns false and leaves Other as it was.
    bool PanelShareLists(TOpenGLPanel* Other);
    bool HasContext() const { return GLContext != nullptr; }

    // Frame capture for printing and saving:
    //   bool CaptureFrame(std::vector<uint8_t>& rgb);
    // raises the window, runs Paint (a fresh frame, swapped when GLSwapBuffers
    // is Auto and double buffering was requested) and reads the window's
    // pixels on screen into w() x h() RGB bytes, rows top-down. False when the
    // window is not shown or cannot be read.
    bool CaptureFrame(std::vector<uint8_t>& rgb);

    // Text (OpenglpanelFonts.cpp). Work in the context that is current.
    OpenGLFont3D* Create3DFont(const TFont* Font, int First, int Count, float Deviation, float Extrusion, int Format);
    void Create3DFont();   // rebuilds DefaultFont3D from the Font3D_ properties
    OpenGLFont2D* Create2DFont(const TFont* Font, int First, int Count);
    void Create2DFont();   // rebuilds DefaultFont2D from the Font2D_ properties
    void Draw3DText(const OpenGLFont3D* Font, const char* Text);
    void Draw3DText(const char* Text);
    void Draw2DText(const OpenGLFont2D* Font, const char* Text);
    void Draw2DText(const char* Text);
    void Get3DTextSize(const OpenGLFont3D* Font, const char* Text, double* Size);
    void Get3DTextSize(const char* Text, double* Size);

    // Textures, printing, saving, extensions, display depth (OpenglpanelUtils.cpp).
    BMPTexture* LoadBMPTexture(const std::string& FileName, bool Alpha);
    void PrintOpenGLPanel();
    void SaveOpenGLPanelToFile(const std::string& FileName);
    bool QueryOpenGLExtention(const char* Name);
    int GetDisplayBPP();
    bool SetDisplayBPP(int BitsPerPixel);

    // The request the properties make now (what the next window creation asks for).
    PIXELFORMATDESCRIPTOR BuildPixelFormatRequest() const;

    // Palette messages. In X they arrive as focus and colormap changes.
    struct TPaletteMessage {
        intptr_t Result = 0;
    };
    struct TPaletteChangedMessage {
        unsigned long PalChg = 0;
        intptr_t Result = 0;
    };   // X window that changed it
    void WMQueryNewPalette(TPaletteMessage& Message);
    void WMPaletteChanged(TPaletteChangedMessage& Message);

protected:
    // Internal state, written only by the panel.
    GlxSurface* DeviceContext = nullptr;   // kept from creation to destruction
    GlxContext* GLContext = nullptr;
    GlxPalette* GLPalette = nullptr;      // only for a format that needs a palette
    bool DoubleBufferRequested = false;   // what the request asked, not what X gave
    uint8_t PixelTypeValue = PFD_TYPE_RGBA;
    int32_t Font3DFormatValue = WGL_FONT_POLYGONS;
    OpenGLFont3D* DefaultFont3D = nullptr;                         // owned
    OpenGLFont2D* DefaultFont2D = nullptr;                         // owned
    PIXELFORMATDESCRIPTOR DescribedFormat = PixelFormatTemplate;   // after the last creation
    bool ContextEverBound = false;                                 // since the context was made: it may hold lists

    void draw() override;   // FLTK's paint: Paint, nothing of the base
    int handle(int event) override;
    void flush() override;

    void CreateParams();   // OnPreInit, before the window exists
    void WMCreate();       // the context, the default fonts, OnInit
    void WMDestroy();      // DestroyGLContext
    void Paint();
    void Resize();
    bool CreateGLContext();
    void DestroyGLContext();
    void DeletePalette();                                      // "DeleteObject: Failed" when X refused
    bool ConstructPalette(PIXELFORMATDESCRIPTOR& Described);   // Palette.cpp

private:
    TPFDPixelTypes FPixelType = f_PFD_TYPE_RGBA;
    TPFDFlagSet FPFDFlags{f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_OPENGL, f_PFD_DOUBLEBUFFER};
    uint8_t FcColorBits = 32;
    uint8_t FcDepthBits = 32;
    TOpenGLPrintScale FPrintScale = pglProportional;
    int32_t FPixelsPerInch = 96;
    TFont FFont3D_Type;
    TFont3DFormat FFont3D_Format = f_WGL_FONT_POLYGONS;
    TFont FFont2D_Type;
    bool SwapIntervalAsked = false;

    void ReportError(const char* prefix, int code);   // "prefix:code"
    bool Bind(bool report);
    void Release();
};

// The ramp of Palette.cpp: 2^cColorBits entries spreading each channel's bit
// field over 0..255. A channel of zero bits reads 0.
std::vector<PaletteEntry> PaletteRamp(const PIXELFORMATDESCRIPTOR& described);

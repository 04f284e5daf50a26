// Openglpanel: the panel's window, context and events. The window's life is
// FLTK's show()/hide(); the context lives exactly as long as the X window.
#include "glpanel/Openglpanel.h"

#include <cfenv>
#include <utility>

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <GL/gl.h>

#include "glpanel/GlxLayer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

PanelMessageFunction& MessageFunction()
{
    static PanelMessageFunction show;
    return show;
}

// All six floating-point exceptions masked for the rest of the run, the
// denormal-operand one included (fedisableexcept does not know it). Never restored.
void MaskFloatingPointExceptions()
{
    fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    unsigned short x87 = 0;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    x87 = uint16_t(x87 | 0x3F);
    __asm__ volatile("fldcw %0" : : "m"(x87));
    _mm_setcsr(_mm_getcsr() | 0x1F80);
#endif
}

// Frees a default font that outlived the context. Its lists can only be
// deleted in a current context (of any API: glGetString answers null without
// one); with none, only the record's memory goes.
template <typename Font>
void FreeFont(Font*& font)
{
    if (font != nullptr && glGetString(GL_VERSION) == nullptr) font->ListBase = 0;   // no context: keep GL out of it
    delete font;
    font = nullptr;
}

// dwFlags value of each TPFDFlags ordinal. DOUBLEBUFFER is not read: double
// buffering is asked exactly when SUPPORT_GDI is absent.
constexpr uint32_t FlagValues[11] = {
    PFD_DRAW_TO_WINDOW, PFD_DRAW_TO_BITMAP,      PFD_SUPPORT_GDI,
    PFD_SUPPORT_OPENGL, PFD_GENERIC_ACCELERATED, PFD_GENERIC_FORMAT,
    PFD_NEED_PALETTE,   PFD_NEED_SYSTEM_PALETTE, 0,
    PFD_STEREO,         PFD_SWAP_LAYER_BUFFERS,
};

}   // namespace

void SetPanelMessageFunction(PanelMessageFunction show) { MessageFunction() = std::move(show); }

void ShowPanelMessage(const std::string& text)
{
    if (MessageFunction()) {
        MessageFunction()(text);
        return;
    }
    fl_alert("%s", text.c_str());
}

TOpenGLPanel::TOpenGLPanel(int x, int y, int w, int h, const char* label) : Fl_Window(x, y, w, h, label)
{
    end();            // Fl_Window opens itself for children: the panel takes none
    box(FL_NO_BOX);   // and no background: X never clears it, the panel never paints it
    MaskFloatingPointExceptions();
}

TOpenGLPanel::~TOpenGLPanel()
{
    hide();                    // the base destructor would not reach this class's hide()
    FreeFont(DefaultFont3D);   // built on a window never shown: hide() had no context to destroy
    FreeFont(DefaultFont2D);
}

void TOpenGLPanel::SetPFDPixelType(TPFDPixelTypes value)
{
    FPixelType = value;
    PixelTypeValue = value == f_PFD_TYPE_COLORINDEX ? PFD_TYPE_COLORINDEX : PFD_TYPE_RGBA;
}

// Exactly one of SUPPORT_GDI and DOUBLEBUFFER: given both, the one just added
// wins; given neither, the one that was not there before is turned on.
void TOpenGLPanel::SetPFDFlags(TPFDFlagSet value)
{
    const bool gdi = value.Has(f_PFD_SUPPORT_GDI);
    const bool doubleBuffer = value.Has(f_PFD_DOUBLEBUFFER);
    const bool hadGdi = FPFDFlags.Has(f_PFD_SUPPORT_GDI);
    if (gdi && doubleBuffer) value.Remove(hadGdi ? f_PFD_SUPPORT_GDI : f_PFD_DOUBLEBUFFER);
    else if (!gdi && !doubleBuffer) value.Add(hadGdi ? f_PFD_DOUBLEBUFFER : f_PFD_SUPPORT_GDI);
    FPFDFlags = value;
}

void TOpenGLPanel::SetFont3DFormat(TFont3DFormat value)
{
    FFont3D_Format = value;
    Font3DFormatValue = value == f_WGL_FONT_POLYGONS ? WGL_FONT_POLYGONS : WGL_FONT_LINES;
}

PIXELFORMATDESCRIPTOR TOpenGLPanel::BuildPixelFormatRequest() const
{
    PIXELFORMATDESCRIPTOR request = PixelFormatTemplate;
    request.iPixelType = PixelTypeValue;
    request.cColorBits = FcColorBits;
    request.cDepthBits = FcDepthBits;
    for (int m = 0; m <= f_PFD_SWAP_LAYER_BUFFERS; m++)
        if (FPFDFlags.Has(TPFDFlags(m))) request.dwFlags |= FlagValues[m];
    if (!FPFDFlags.Has(f_PFD_SUPPORT_GDI)) request.dwFlags |= PFD_DOUBLEBUFFER;
    return request;
}

void TOpenGLPanel::ReportError(const char* prefix, int code)
{
    ShowPanelMessage(std::string(prefix) + ":" + std::to_string(code));
}

bool TOpenGLPanel::Bind(bool report)
{
    int error = 0;
    if (GLContext != nullptr && GlxMakeCurrent(DeviceContext, GLContext, error)) {
        ContextEverBound = true;
        return true;
    }
    if (report) ReportError("wglMakeCurrent", error);
    return false;
}

void TOpenGLPanel::Release() { GlxReleaseCurrent(); }

// ---- window life ----------------------------------------------------------

// The window's creation: OnPreInit before anything exists, then the visual,
// the X window and the context together, since X fixes a window's visual
// when it is made.
void TOpenGLPanel::show()
{
    if (shown()) {
        Fl_Window::show();
        return;
    }
    if (window() != nullptr && !window()->shown()) {
        set_visible();   // shown with the parent, which sends FL_SHOW
        return;
    }
    CreateParams();
    WMCreate();
    Fl_Window::show();   // maps the window; creates it plainly if no context was made
}

void TOpenGLPanel::hide()
{
    if (shown()) WMDestroy();
    Fl_Window::hide();
}

void TOpenGLPanel::CreateParams()
{
    if (OnPreInit) OnPreInit(this);
}

void TOpenGLPanel::WMCreate()
{
    if (!CreateGLContext()) {
        ShowPanelMessage("Open GL Context Create Failed");
        return;
    }
    if (!OnInit) return;
    Bind(true);   // the steps go on even when the bind failed
    if (Font3D_Enabled) Create3DFont();
    if (Font2D_Enabled) Create2DFont();
    OnInit(this);
    Release();
}

void TOpenGLPanel::WMDestroy() { DestroyGLContext(); }

bool TOpenGLPanel::CreateGLContext()
{
    PIXELFORMATDESCRIPTOR request = BuildPixelFormatRequest();
    DeviceContext = GlxOpenSurface();
    int error = 0;
    if (!GlxChoosePixelFormat(DeviceContext, request, error)) {
        ReportError("ChoosePixelFormat", error);
        GlxCloseSurface(DeviceContext);
        DeviceContext = nullptr;
        return false;
    }
    // From here the X window exists; its surface (visual, colormap) stays
    // until the window goes, even when no context is made.
    if (!GlxSetPixelFormat(DeviceContext, this, error)) {
        ReportError("SetPixelFormat", error);
        return false;
    }
    DoubleBufferRequested = (request.dwFlags & PFD_DOUBLEBUFFER) != 0;
    GlxDescribePixelFormat(DeviceContext, request);
    DescribedFormat = request;
    if (request.dwFlags & PFD_NEED_PALETTE) {
        if (!ConstructPalette(request)) return false;
    } else {
        GLPalette = nullptr;
    }
    GLContext = GlxCreateContext(DeviceContext, nullptr, error);
    ContextEverBound = false;
    if (GLContext != nullptr) return true;
    ReportError("wglRenderingContext", error);
    DeletePalette();
    return false;
}

void TOpenGLPanel::DestroyGLContext()
{
    delete DefaultFont3D;   // its lists go with the context below
    DefaultFont3D = nullptr;
    delete DefaultFont2D;
    DefaultFont2D = nullptr;
    Release();
    if (GLContext != nullptr) {
        int error = 0;
        if (!GlxDeleteContext(DeviceContext, GLContext, error)) ReportError("wglDeleteContext", error);
        GLContext = nullptr;
    }
    DeletePalette();
    if (!GlxCloseSurface(DeviceContext)) ShowPanelMessage("ReleaseDC: Failed");
    DeviceContext = nullptr;
    SwapIntervalAsked = false;
}

void TOpenGLPanel::DeletePalette()
{
    if (GLPalette != nullptr && !GlxDeletePalette(DeviceContext, GLPalette)) ShowPanelMessage("DeleteObject: Failed");
    GLPalette = nullptr;
}

// ---- events ---------------------------------------------------------------

// Without OnPaint nothing happens at all: no palette, no bind, no swap. A
// panel whose context could not be made skips its events.
void TOpenGLPanel::Paint()
{
    if (!OnPaint || GLContext == nullptr) return;
    int error = 0;
    if (GlxRealizePalette(DeviceContext, GLPalette, error) < 0) {
        ReportError("RealizePalette", error);
        return;
    }
    if (!Bind(true)) return;
    if (!SwapIntervalAsked) {   // once per context: the MESA form needs it current
        GlxRequestNoSwapInterval(DeviceContext);
        SwapIntervalAsked = true;
    }
    OnPaint(this);
    if (GLSwapBuffers == Auto && DoubleBufferRequested) GlxSwapBuffers(DeviceContext);
    Release();
}

void TOpenGLPanel::Resize()
{
    if (!OnResize || GLContext == nullptr) return;
    if (!Bind(true)) return;
    OnResize(this);
    Release();
}

void TOpenGLPanel::draw() { Paint(); }

void TOpenGLPanel::flush()
{
    Paint();   // FLTK clears the damage afterwards
}

int TOpenGLPanel::handle(int event)
{
    // Gaining the focus is when an indexed display hands its colours to us.
    if (event == FL_FOCUS && GLPalette != nullptr) {
        TPaletteMessage message;
        WMQueryNewPalette(message);
    }
    return Fl_Window::handle(event);
}

void TOpenGLPanel::resize(int x, int y, int w, int h)
{
    const bool sized = w != this->w() || h != this->h();
    Fl_Window::resize(x, y, w, h);
    if (sized) Resize();
}

void TOpenGLPanel::Repaint()
{
    if (!shown()) return;
    Paint();
    clear_damage();
}

// ---- operations for the application -----------------------------------------

void TOpenGLPanel::MakeOpenGLPanelCurrent() { Bind(true); }

void TOpenGLPanel::MakeOpenGLPanelNotCurrent() { Release(); }

void TOpenGLPanel::SwapBuffers()
{
    if (DoubleBufferRequested && DeviceContext != nullptr && GLContext != nullptr) GlxSwapBuffers(DeviceContext);
}

// Re-creating Other's context is harmless only while nothing has been made in
// it; a bound context may hold lists, textures and fonts that would be lost.
bool TOpenGLPanel::PanelShareLists(TOpenGLPanel* Other)
{
    if (Other == nullptr || Other == this || GLContext == nullptr || Other->GLContext == nullptr ||
        Other->ContextEverBound)
        return false;
    int error = 0;
    GlxContext* shared = GlxCreateContext(Other->DeviceContext, GLContext, error);
    if (shared == nullptr) return false;
    if (!GlxDeleteContext(Other->DeviceContext, Other->GLContext, error)) ReportError("wglDeleteContext", error);
    Other->GLContext = shared;
    return true;
}

bool TOpenGLPanel::CaptureFrame(std::vector<uint8_t>& rgb)
{
    if (!shown() || DeviceContext == nullptr) return false;
    GlxRaiseWindow(DeviceContext);
    Paint();
    return GlxReadWindowRGB(DeviceContext, w(), h(), rgb);
}

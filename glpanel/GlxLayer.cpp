// GlxLayer: the panel's X11/GLX calls. The only place where Xlib and GLX
// headers meet the panel; see GlxLayer.h for the steps.
#include "glpanel/GlxLayer.h"

#include <algorithm>
#include <cstring>
#include <string>

// Fl_X::make_xid (creating a window with a chosen visual, as FLTK's own GL
// window does) is declared only for FLTK's internals.
#define FL_INTERNALS 1
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <GL/glx.h>

// Finds a GLX visual for a PIXELFORMATDESCRIPTOR, creates an FLTK window with it, and runs
// contexts, swaps, colormaps and pixel reads on that window. The surface carries the state from
// step to step: opening sets the display, choosing a format sets the visual, and setting the
// format sets the window. The order matters, because creating a context needs the visual, while
// binding and swapping need the window. X reports many errors late and through a global handler,
// so calls that the server may refuse run under an XErrorTrap, whose code is handed back to the
// caller.
struct GlxSurface {
    Display* display = nullptr;
    XVisualInfo* visual = nullptr;   // XFree'd on close
    Colormap colormap = 0;           // made for a visual other than FLTK's
    Window window = 0;
};

struct GlxContext {
    GLXContext context = nullptr;
};

// Keeps the entries even when no colormap can be made for them, so GlxPaletteEntries works on a
// TrueColor visual too.
struct GlxPalette {
    std::vector<PaletteEntry> entries;
    Colormap colormap = 0;   // 0 when the visual's colours cannot be written
};

namespace {

// Global because an Xlib error handler gets no user pointer. The traps share it, and a new trap
// resets it, so an outer trap's code must be read before an inner one is made.
int TrappedError = 0;

int TrapXError(Display*, XErrorEvent* event)
{
    // Keeps the first code, since later errors are often consequences of it. Returning lets the
    // program go on, where Xlib's default handler would exit.
    if (TrappedError == 0) TrappedError = event->error_code;
    return 0;
}

// Catches the X error code of the calls made while it lives. Sync() waits for
// the server's answers so that errors of asynchronous requests are counted.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display_(display)
    {
        TrappedError = 0;
        previous_ = XSetErrorHandler(TrapXError);
    }
    // Errors still on their way reach the previous handler from here on, so code that needs the
    // result calls Sync first.
    ~XErrorTrap() { XSetErrorHandler(previous_); }
    int Sync()
    {
        // False keeps the queued events, which FLTK still has to handle.
        XSync(display_, False);
        return TrappedError;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

bool HasGlx(Display* display)
{
    int errorBase = 0, eventBase = 0;
    return glXQueryExtension(display, &errorBase, &eventBase);
}

// Matches whole names in the space-separated list: GLX_EXT_swap_control must not be found inside
// GLX_EXT_swap_control_tear. A partial match moves the search on past it.
bool HasGlxExtension(Display* display, int screen, const char* name)
{
    const char* list = glXQueryExtensionsString(display, screen);
    if (list == nullptr) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// One attempt of the choice. Channel and depth sizes are GLX minimums.
std::vector<int> AttributeList(const PIXELFORMATDESCRIPTOR& request, int channelBits, int depthBits)
{
    std::vector<int> a = {GLX_USE_GL};
    if (request.iPixelType == PFD_TYPE_RGBA) {
        a.insert(a.end(),
                 {GLX_RGBA, GLX_RED_SIZE, channelBits, GLX_GREEN_SIZE, channelBits, GLX_BLUE_SIZE, channelBits});
    } else {
        a.insert(a.end(), {GLX_BUFFER_SIZE, request.cColorBits});
    }
    // Flags such as this one count by their presence and take no value, while sizes are followed
    // by a number.
    if (request.dwFlags & PFD_DOUBLEBUFFER) a.push_back(GLX_DOUBLEBUFFER);
    if (request.dwFlags & PFD_STEREO) a.push_back(GLX_STEREO);
    // A depth of 0 leaves the attribute out, so a visual without a depth buffer qualifies.
    if (depthBits > 0) a.insert(a.end(), {GLX_DEPTH_SIZE, depthBits});
    // DRAW_TO_WINDOW holds for every visual; SUPPORT_GDI, DRAW_TO_BITMAP, the
    // GENERIC and NEED_*PALETTE flags and SWAP_LAYER_BUFFERS have no GLX
    // attribute: they stay in the record and are dropped here.
    a.push_back(0);
    return a;
}

// 32 colour bits means 8 per channel with padding, as the record has always meant.
int ChannelBits(const PIXELFORMATDESCRIPTOR& request) { return std::min<int>(request.cColorBits, 24) / 3; }

int ConfigValue(Display* display, XVisualInfo* visual, int attribute)
{
    int value = 0;
    // A failed query reads as 0, the same as a feature the visual lacks.
    if (glXGetConfig(display, visual, attribute, &value) != 0) return 0;
    return value;
}

// Splits a contiguous mask into width and position: 0xF800 gives shift 11 and bits 5.
void MaskToBits(unsigned long mask, uint8_t& bits, uint8_t& shift)
{
    bits = shift = 0;
    // Without this, the search for the lowest set bit would not end on an empty mask.
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) shift++;
    while ((mask >> (shift + bits)) & 1u) bits++;
}

// The other classes have read-only colormaps, in which XStoreColors fails.
bool WritableColours(const XVisualInfo* visual)
{
    return visual->c_class == PseudoColor || visual->c_class == GrayScale || visual->c_class == DirectColor;
}

// One channel of a TrueColor pixel, scaled to 0..255.
struct ChannelField {
    unsigned long mask = 0, max = 0;
    uint8_t shift = 0;
    explicit ChannelField(unsigned long m) : mask(m)
    {
        uint8_t bits = 0;
        MaskToBits(m, bits, shift);
        max = bits != 0 ? (1ul << bits) - 1u : 0;
    }
    // With a 5-bit field max is 31, so 31 becomes 255 and 16 becomes 4080 / 31 = 131. An empty
    // mask yields 0 instead of dividing by zero.
    uint8_t Of(unsigned long pixel) const { return max != 0 ? uint8_t(((pixel & mask) >> shift) * 255u / max) : 0; }
};

}   // namespace

// The strictest list, the one GlxChoosePixelFormat tries first.
std::vector<int> GlxAttributeList(const PIXELFORMATDESCRIPTOR& request)
{
    return AttributeList(request, ChannelBits(request), request.cDepthBits);
}

GlxSurface* GlxOpenSurface()
{
    fl_open_display();
    GlxSurface* surface = new GlxSurface;
    surface->display = fl_display;
    return surface;
}

// The display belongs to FLTK and stays open. The surface is deleted even when the result is
// false, so the pointer is gone either way.
bool GlxCloseSurface(GlxSurface* surface)
{
    if (surface == nullptr) return true;
    int error = 0;
    if (surface->visual != nullptr) XFree(surface->visual);
    // Set only when GlxSetPixelFormat made a colormap of its own; FLTK's shared one is not freed
    // here.
    if (surface->colormap != 0) {
        XErrorTrap trap(surface->display);
        XFreeColormap(surface->display, surface->colormap);
        error = trap.Sync();
    }
    delete surface;
    return error == 0;
}

// GLX takes sizes as minimums where the record asks for the closest format:
// relax the depth, then the colour, until a visual is found.
bool GlxChoosePixelFormat(GlxSurface* surface, const PIXELFORMATDESCRIPTOR& request, int& error)
{
    // False with error still 0 means that there is no GLX or no matching visual, rather than an X
    // error.
    error = 0;
    if (!HasGlx(surface->display)) return false;   // an 8-bit X server has no GLX at all
    const int asked = request.cDepthBits;
    std::vector<int> depths = {asked};
    // Only depths below the request are added: 24 gives 24, 16, 1, 0, and 16 gives 16, 1, 0.
    for (int d : {24, 16, 1, 0})
        if (d < asked) depths.push_back(d);
    const int channel = ChannelBits(request);
    XErrorTrap trap(surface->display);
    // Depth is the inner loop, so depth is given up before colour: a 24-bit colour request tries 8
    // bits per channel at each depth before it falls back to 1.
    for (int colour : {channel, 1}) {
        for (int depth : depths) {
            std::vector<int> attributes = AttributeList(request, colour, depth);
            surface->visual = glXChooseVisual(surface->display, fl_screen, attributes.data());
            if (surface->visual != nullptr) return true;
        }
    }
    error = trap.Sync();
    return false;
}

bool GlxSetPixelFormat(GlxSurface* surface, Fl_Window* window, int& error)
{
    Display* display = surface->display;
    XVisualInfo* visual = surface->visual;
    Colormap colormap = fl_colormap;
    // X refuses a window whose colormap was made for another visual, so FLTK's colormap serves
    // only when the visuals are the same.
    if (fl_visual == nullptr || visual->visualid != fl_visual->visualid) {
        surface->colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
        colormap = surface->colormap;
    }
    XErrorTrap trap(display);
    // The visual of an X window is fixed when it is created, so it has to be chosen before this
    // call.
    Fl_X::make_xid(window, visual, colormap);
    error = trap.Sync();
    // Read after make_xid, which is what gives the FLTK window its X id.
    surface->window = fl_xid(window);
    return error == 0 && surface->window != 0;
}

void GlxDescribePixelFormat(const GlxSurface* surface, PIXELFORMATDESCRIPTOR& d)
{
    Display* display = surface->display;
    XVisualInfo* v = surface->visual;
    // Fields not set below keep the template's values.
    d = PixelFormatTemplate;
    d.dwFlags = PFD_DRAW_TO_WINDOW;
    if (ConfigValue(display, v, GLX_USE_GL)) d.dwFlags |= PFD_SUPPORT_OPENGL;
    if (ConfigValue(display, v, GLX_DOUBLEBUFFER)) d.dwFlags |= PFD_DOUBLEBUFFER;
    if (ConfigValue(display, v, GLX_STEREO)) d.dwFlags |= PFD_STEREO;
    const bool rgba = ConfigValue(display, v, GLX_RGBA) != 0;
    d.iPixelType = rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    d.cColorBits = uint8_t(ConfigValue(display, v, GLX_BUFFER_SIZE));
    d.cRedBits = uint8_t(ConfigValue(display, v, GLX_RED_SIZE));
    d.cGreenBits = uint8_t(ConfigValue(display, v, GLX_GREEN_SIZE));
    d.cBlueBits = uint8_t(ConfigValue(display, v, GLX_BLUE_SIZE));
    d.cAlphaBits = uint8_t(ConfigValue(display, v, GLX_ALPHA_SIZE));
    if (v->c_class == TrueColor || v->c_class == DirectColor) {
        // The widths are discarded, because the channel sizes already come from GLX; only the
        // shifts are wanted.
        uint8_t bits = 0;
        MaskToBits(v->red_mask, bits, d.cRedShift);
        MaskToBits(v->green_mask, bits, d.cGreenShift);
        MaskToBits(v->blue_mask, bits, d.cBlueShift);
    } else if (rgba) {
        // RGBA through an indexed visual: the index packs red, green, blue from
        // bit 0 up, and the colormap must hold the ramp.
        d.cRedShift = 0;
        // With 3 red, 3 green and 2 blue bits the shifts are 0, 3 and 6.
        d.cGreenShift = d.cRedBits;
        d.cBlueShift = uint8_t(d.cRedBits + d.cGreenBits);
        d.dwFlags |= PFD_NEED_PALETTE;
    }
    d.cAccumRedBits = uint8_t(ConfigValue(display, v, GLX_ACCUM_RED_SIZE));
    d.cAccumGreenBits = uint8_t(ConfigValue(display, v, GLX_ACCUM_GREEN_SIZE));
    d.cAccumBlueBits = uint8_t(ConfigValue(display, v, GLX_ACCUM_BLUE_SIZE));
    d.cAccumAlphaBits = uint8_t(ConfigValue(display, v, GLX_ACCUM_ALPHA_SIZE));
    d.cAccumBits = uint8_t(d.cAccumRedBits + d.cAccumGreenBits + d.cAccumBlueBits + d.cAccumAlphaBits);
    d.cDepthBits = uint8_t(ConfigValue(display, v, GLX_DEPTH_SIZE));
    d.cStencilBits = uint8_t(ConfigValue(display, v, GLX_STENCIL_SIZE));
    d.cAuxBuffers = uint8_t(ConfigValue(display, v, GLX_AUX_BUFFERS));
    d.iLayerType = PFD_MAIN_PLANE;
}

// A null shareWith gives a context with display lists of its own. The result is null on failure,
// and error holds the X code if there was one.
GlxContext* GlxCreateContext(GlxSurface* surface, GlxContext* shareWith, int& error)
{
    XErrorTrap trap(surface->display);
    GLXContext share = shareWith != nullptr ? shareWith->context : nullptr;
    GLXContext made = glXCreateContext(surface->display, surface->visual, share, True);
    error = trap.Sync();
    if (made == nullptr) return nullptr;
    // The client side can return a context that the server has refused, so a non-null result
    // counts only after the sync.
    if (error != 0) {
        glXDestroyContext(surface->display, made);
        return nullptr;
    }
    GlxContext* context = new GlxContext;
    context->context = made;
    return context;
}

bool GlxDeleteContext(GlxSurface* surface, GlxContext* context, int& error)
{
    XErrorTrap trap(surface->display);
    glXDestroyContext(surface->display, context->context);
    error = trap.Sync();
    // The record goes even when the server reported an error, so the caller must drop the pointer
    // on false as well.
    delete context;
    return error == 0;
}

// Called around every event: no round trip unless the bind failed.
bool GlxMakeCurrent(GlxSurface* surface, GlxContext* context, int& error)
{
    XErrorTrap trap(surface->display);
    if (glXMakeCurrent(surface->display, surface->window, context->context)) {
        error = 0;
        return true;
    }
    error = trap.Sync();
    return false;
}

// Takes the display from the current context, so no surface is needed; with nothing current it
// does nothing.
void GlxReleaseCurrent()
{
    Display* display = glXGetCurrentDisplay();
    if (display != nullptr) glXMakeCurrent(display, 0, nullptr);
}

bool GlxAnyContextCurrent() { return glXGetCurrentContext() != nullptr; }

void GlxSwapBuffers(GlxSurface* surface) { glXSwapBuffers(surface->display, surface->window); }

// True means that an interval of 0 was requested, not that the driver was seen to obey it.
bool GlxRequestNoSwapInterval(GlxSurface* surface)
{
    Display* display = surface->display;
    const int screen = surface->visual->screen;
    if (HasGlxExtension(display, screen, "GLX_EXT_swap_control")) {
        using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
        // glXGetProcAddress may return a pointer for a function the driver does not support, so
        // the extension list is checked first.
        auto set = reinterpret_cast<SwapIntervalExt>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (set != nullptr) {
            set(display, surface->window, 0);
            return true;
        }
    }
    // This variant names no drawable and acts on the current context, so one must be bound.
    if (HasGlxExtension(display, screen, "GLX_MESA_swap_control") && glXGetCurrentContext()) {
        using SwapIntervalMesa = int (*)(unsigned int);
        auto set = reinterpret_cast<SwapIntervalMesa>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (set != nullptr) {
            set(0);
            return true;
        }
    }
    return false;   // no swap control (Xvfb): swaps are never throttled anyway
}

GlxPalette* GlxCreatePalette(GlxSurface* surface, const std::vector<PaletteEntry>& entries, int& error)
{
    error = 0;
    GlxPalette* palette = new GlxPalette;
    palette->entries = entries;
    XVisualInfo* visual = surface->visual;
    // Not a failure: the palette comes back with colormap 0, and GlxRealizePalette then has
    // nothing to install.
    if (visual == nullptr || !WritableColours(visual) || surface->window == 0) return palette;
    Display* display = surface->display;
    XErrorTrap trap(display);
    palette->colormap = XCreateColormap(display, surface->window, visual->visual, AllocAll);
    // Limited by both sizes, since storing past the end of the colormap is an X error.
    const size_t cells = std::min<size_t>(entries.size(), size_t(visual->colormap_size));
    std::vector<XColor> colours(cells);
    for (size_t i = 0; i < cells; i++) {
        colours[i].pixel = i;
        // X channels have 16 bits; 257 maps 255 to exactly 65535 and 128 to 32896.
        colours[i].red = uint16_t(entries[i].Red * 257);
        colours[i].green = uint16_t(entries[i].Green * 257);
        colours[i].blue = uint16_t(entries[i].Blue * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(display, palette->colormap, colours.data(), int(cells));
    // Tells the window manager which colormap to install when the window gets the colormap focus.
    XSetWindowColormap(display, surface->window, palette->colormap);
    error = trap.Sync();
    if (error == 0) return palette;
    // error was stored before this call, whose own trap resets the shared code. The palette is
    // freed here, so the caller gets only null.
    GlxDeletePalette(surface, palette);
    return nullptr;
}

bool GlxDeletePalette(GlxSurface* surface, GlxPalette* palette)
{
    if (palette == nullptr) return true;
    int error = 0;
    if (palette->colormap != 0 && surface != nullptr) {
        XErrorTrap trap(surface->display);   // the window may be gone already
        XFreeColormap(surface->display, palette->colormap);
        error = trap.Sync();
    }
    delete palette;
    return error == 0;
}

// The reference is valid only until GlxDeletePalette.
const std::vector<PaletteEntry>& GlxPaletteEntries(const GlxPalette* palette) { return palette->entries; }

// Returns the number of entries after installing the colormap, 0 when there is nothing to do or it
// is installed already, and -1 on an X error.
int GlxRealizePalette(GlxSurface* surface, GlxPalette* palette, int& error)
{
    error = 0;
    if (palette == nullptr || palette->colormap == 0) return 0;
    Display* display = surface->display;
    int installedCount = 0;
    Colormap* installed = XListInstalledColormaps(display, surface->window, &installedCount);
    // With a null list the count is 0, so the search runs over an empty range. It must finish
    // before the list is freed.
    const bool already =
        std::find(installed, installed + installedCount, palette->colormap) != installed + installedCount;
    if (installed != nullptr) XFree(installed);
    if (already) return 0;
    XErrorTrap trap(display);
    XInstallColormap(display, palette->colormap);
    error = trap.Sync();
    return error == 0 ? int(palette->entries.size()) : -1;
}

// Returns 0 both for a null surface and for one whose window has not been created yet.
unsigned long GlxSurfaceWindow(const GlxSurface* surface) { return surface != nullptr ? surface->window : 0; }

void GlxRaiseWindow(GlxSurface* surface) { XRaiseWindow(surface->display, surface->window); }

bool GlxReadWindowRGB(GlxSurface* surface, int width, int height, std::vector<uint8_t>& rgb)
{
    Display* display = surface->display;
    XVisualInfo* visual = surface->visual;
    if (visual == nullptr || width <= 0 || height <= 0) return false;
    // The pixels are split by the visual's channel masks, which only these two classes have; in
    // the others a pixel is a colormap index.
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) return false;
    XErrorTrap trap(display);
    trap.Sync();   // the swap's pixels are on the server before they are read
    XImage* image = XGetImage(display, surface->window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // XGetImage fails, for instance, when the window is not viewable or the area reaches beyond
    // it.
    if (trap.Sync() != 0 || image == nullptr) {
        if (image != nullptr) XDestroyImage(image);
        return false;
    }
    const ChannelField red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
    // Resized only after a successful read, so a failure leaves the caller's data as it was. The
    // rows run from the top without padding: 3 x 2 pixels take 18 bytes.
    rgb.resize(size_t(width) * size_t(height) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = red.Of(pixel);
            *out++ = green.Of(pixel);
            *out++ = blue.Of(pixel);
        }
    }
    // Frees the pixel data together with the image, so it comes after the last XGetPixel.
    XDestroyImage(image);
    return true;
}

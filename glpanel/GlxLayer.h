// GlxLayer: the panel's window-system calls, one function per step the panel
// takes (choose, set, describe, create, bind, swap, ...). X11 and GLX headers
// stay inside GlxLayer.cpp: Xlib's None/Status/Bool macros would clash with
// engine names. Every step that can fail reports the X error code it caught
// (0 when the call failed without one).
#pragma once
#include <cstdint>
#include <vector>

#include "glpanel/GlxPixelFormat.h"

class Fl_Window;

struct GlxSurface;   // display connection, chosen visual, colormap and window
struct GlxContext;   // one GLX rendering context
struct GlxPalette;   // the ramp of an indexed format and its X colormap, if any

// The surface exists before the window: X fixes the visual at window creation.
GlxSurface* GlxOpenSurface();
// Frees what the surface holds; false when X refused a step (null: true).
bool GlxCloseSurface(GlxSurface* surface);

// The GLX attribute list (zero-terminated) of the first, exact attempt of the
// choice: GLX_RGBA or GLX_BUFFER_SIZE, channel sizes, GLX_DOUBLEBUFFER when the
// request holds PFD_DOUBLEBUFFER, GLX_STEREO, GLX_DEPTH_SIZE.
std::vector<int> GlxAttributeList(const PIXELFORMATDESCRIPTOR& request);
// Finds the visual closest to the request (minimums relaxed as far as needed).
bool GlxChoosePixelFormat(GlxSurface* surface, const PIXELFORMATDESCRIPTOR& request, int& error);
// Creates the panel's X window with the chosen visual.
bool GlxSetPixelFormat(GlxSurface* surface, Fl_Window* window, int& error);
// The chosen visual in the record's terms.
void GlxDescribePixelFormat(const GlxSurface* surface, PIXELFORMATDESCRIPTOR& described);

GlxContext* GlxCreateContext(GlxSurface* surface, GlxContext* shareWith, int& error);
bool GlxDeleteContext(GlxSurface* surface, GlxContext* context, int& error);
bool GlxMakeCurrent(GlxSurface* surface, GlxContext* context, int& error);
void GlxReleaseCurrent();   // whatever context is current on this thread
bool GlxAnyContextCurrent();
void GlxSwapBuffers(GlxSurface* surface);
// Asks for swap interval 0 where an extension offers it. The MESA form needs
// the context current; returns whether a request was made.
bool GlxRequestNoSwapInterval(GlxSurface* surface);

// The palette of an indexed format: an X colormap holding the entries when the
// visual's colours are writable; only the entries otherwise.
GlxPalette* GlxCreatePalette(GlxSurface* surface, const std::vector<PaletteEntry>& entries, int& error);
// False when X refused to free the palette's colormap; the record goes either way.
bool GlxDeletePalette(GlxSurface* surface, GlxPalette* palette);
const std::vector<PaletteEntry>& GlxPaletteEntries(const GlxPalette* palette);
// Installs the palette's colormap on the window. Returns the number of entries
// that changed on the screen (0 when it was installed already or has no
// colormap), or -1 with error set when X refused.
int GlxRealizePalette(GlxSurface* surface, GlxPalette* palette, int& error);
unsigned long GlxSurfaceWindow(const GlxSurface* surface);

// Brings the panel's window to the front of its siblings.
void GlxRaiseWindow(GlxSurface* surface);
// The window's pixels on screen, RGB, rows top-down.
bool GlxReadWindowRGB(GlxSurface* surface, int width, int height, std::vector<uint8_t>& rgb);

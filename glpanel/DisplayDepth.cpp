// DisplayDepth: X11's default depth. Xlib stays inside this file (its macros
// None, Status and Bool collide with the engine's names).
#include "glpanel/DisplayDepth.h"

#include <FL/x.H>   // fl_display, fl_screen: FLTK's connection, and with it Xlib

int GetDisplayBPP()
{
    if (fl_display != nullptr)   // the display FLTK's windows are on
        return DefaultDepth(fl_display, fl_screen);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const int depth = DefaultDepth(display, DefaultScreen(display));
    XCloseDisplay(display);
    return depth;
}

bool SetDisplayBPP(int bitsPerPixel)
{
    const int current = GetDisplayBPP();
    return current != 0 && current == bitsPerPixel;
}

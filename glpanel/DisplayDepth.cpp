// DisplayDepth: X11's default depth. Xlib stays inside this file (its macros
// None, Status and Bool collide with the engine's names).
#include "glpanel/DisplayDepth.h"

#include <X11/Xlib.h>

int GetDisplayBPP()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const int depth = DefaultDepth(display, DefaultScreen(display));
    XCloseDisplay(display);
    return depth;
}

bool SetDisplayBPP(int bitsPerPixel)
{
    const int current = GetDisplayBPP();
    return current != 0 && current == bitsPerPixel;
}

// Display: the program's connection to the X server, opened before the form
// so that a missing display is reported in the program's own words. Xlib's
// macros (None, Status, ...) stay in this file.
#include <string>

#include <FL/x.H>   // fl_open_display, and with it Xlib

#include "app/Application.h"

bool OpenDisplay(std::string* error)
{
    const std::string name = XDisplayName(nullptr);   // what XOpenDisplay would open: DISPLAY's value
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *error = name.empty() ? "pelvaro: no X display to open the window on (DISPLAY is not set)"
                              : "pelvaro: cannot open the X display \"" + name + "\" named by DISPLAY";
        *error += "; pelvaro-cli runs the same engine without a window (pelvaro-cli bench, pelvaro-cli render)";
        return false;
    }
    fl_open_display(display);   // FLTK takes this connection as its own
    return true;
}

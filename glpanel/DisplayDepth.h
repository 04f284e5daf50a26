// DisplayDepth: the colour depth of the X display the panel shows on.
#pragma once

// Bits per pixel of the display: the default depth of the screen FLTK's
// windows are on, or of $DISPLAY's default screen before FLTK has opened a
// connection (24 on a TrueColor desktop, 16 on an R5G6B5 one). 0 when no
// display can be opened.
int GetDisplayBPP();

// An X server cannot change its depth while it runs, so the display mode is
// "changed" only when nothing needs changing: true exactly when a display is
// open and bitsPerPixel is its current depth; false otherwise.
bool SetDisplayBPP(int bitsPerPixel);

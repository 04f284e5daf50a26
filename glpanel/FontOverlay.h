// FontOverlay: a line of text drawn over the current picture with both kinds
// of display-list font, so that they can be seen without the window.
#pragma once
#include <string>

// Draws text over the current colour buffer of a width x height picture: once
// as a bitmap line near the top, once as an extruded, lit outline line below
// it. The bitmap line is Arial at 16 pixels; the outline line is scaled to fit
// the width. Every GL state it touches (matrices, lighting, depth test, shading,
// list base, front face) is as it was afterwards; the depth buffer is cleared.
// Needs a current GL context. False with the reason in *error when the text
// has a byte outside 32..127, the size is not positive, or no font could be built.
bool DrawTextOverlay(const char* text, int width, int height, std::string* error);

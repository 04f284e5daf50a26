// PanelContext: the headless OpenGL context that bench, suite and render draw
// into, in the state the window's panel leaves after its OnInit, and the
// description of what drew the pictures.
#pragma once
#include <string>
#include <vector>

#include "offscreen/HeadlessGLContext.h"

// Where the headless context comes from: --egl-platform, --egl-device.
struct ContextOptions {
    std::string platform;   // "surfaceless", "device", "default"; empty: the first that works
    int device = -1;        // --egl-device N; -1: each device in turn
};

// A 640 x 480 headless context, current, in the state the panel's OnInit
// leaves. False with one line per platform tried, and why it failed, in *error.
bool CreatePanelContext(HeadlessGLContext* context, const ContextOptions& options, std::string* error);

// What drew the pictures: the EGL platform and device of the context that
// the last CreatePanelContext made, what it draws into, and the current
// context's GL_VENDOR, GL_RENDERER and GL_VERSION.
struct ContextDescription {
    std::string platform, device, target, vendor, renderer, version;
};
ContextDescription DescribePanelContext();

// HeadlessGLContext: headless OpenGL through EGL's surfaceless platform (Mesa). The
// display is process-wide in EGL, so it is terminated only when the last
// context made here is destroyed.
#include "offscreen/HeadlessGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

std::mutex DisplayMutex;
int DisplayUsers = 0;   // live HeadlessGLContexts on the surfaceless display

void SetError(std::string* error, const char* what)
{
    if (error == nullptr) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, unsigned(eglGetError()));
    *error = text;
}

EGLDisplay SurfacelessDisplay()
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// The configs come back deepest colour first (10/10/10 before 8/8/8): take the
// first whose channels are exactly eight bits, with or without alpha.
bool ChooseEightBitConfig(EGLDisplay display, EGLConfig* chosen)
{
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                             EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig configs[256];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 256, &count)) return false;
    for (EGLint i = 0; i < count; i++) {
        EGLint r = 0, g = 0, b = 0, a = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        if (r == 8 && g == 8 && b == 8 && (a == 0 || a == 8)) {
            *chosen = configs[i];
            return true;
        }
    }
    return false;
}

}  // namespace

HeadlessGLContext::~HeadlessGLContext()
{
    Destroy();
}

bool HeadlessGLContext::Create(int width, int height, std::string* error)
{
    Destroy();
    if (width <= 0 || height <= 0) {
        if (error != nullptr) *error = "pbuffer size " + std::to_string(width) + " x " +
                                       std::to_string(height) + " is not positive";
        return false;
    }
    std::lock_guard<std::mutex> lock(DisplayMutex);
    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY) { SetError(error, "eglGetPlatformDisplayEXT (surfaceless)"); return false; }
    if (!eglInitialize(display, nullptr, nullptr)) { SetError(error, "eglInitialize"); return false; }
    DisplayUsers++;
    display_ = display;

    EGLConfig config = nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail(error, "eglBindAPI(OpenGL)");
    if (!ChooseEightBitConfig(display, &config))   // EGL error 0x3000 (success): none matched
        return Fail(error, "eglChooseConfig: a config with exactly 8/8/8 bits, a pbuffer and OpenGL");
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context_ == EGL_NO_CONTEXT) return Fail(error, "eglCreateContext (compatibility profile)");
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface_ == EGL_NO_SURFACE) return Fail(error, "eglCreatePbufferSurface");
    width_ = width;
    height_ = height;
    if (!eglMakeCurrent(display, surface_, surface_, context_)) return Fail(error, "eglMakeCurrent");
    return true;
}

bool HeadlessGLContext::Fail(std::string* error, const char* what)
{
    SetError(error, what);   // read the EGL error before the clean-up replaces it
    DestroyLocked();
    return false;
}

void HeadlessGLContext::Destroy()
{
    std::lock_guard<std::mutex> lock(DisplayMutex);
    DestroyLocked();
}

void HeadlessGLContext::DestroyLocked()
{
    if (display_ == nullptr) return;
    EGLDisplay display = display_;
    if (context_ != nullptr && eglGetCurrentContext() == context_)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != nullptr) eglDestroySurface(display, surface_);
    if (context_ != nullptr) eglDestroyContext(display, context_);
    if (--DisplayUsers == 0) eglTerminate(display);
    display_ = context_ = surface_ = nullptr;
    width_ = height_ = 0;
}

bool HeadlessGLContext::MakeCurrent()
{
    if (context_ == nullptr || surface_ == nullptr) return false;
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void HeadlessGLContext::ReleaseCurrent()
{
    if (display_ != nullptr && eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

std::vector<uint8_t> HeadlessGLContext::ReadPixelsRGB() const
{
    if (context_ == nullptr || eglGetCurrentContext() != context_) return {};
    const size_t rowBytes = size_t(width_) * 3;
    std::vector<uint8_t> bottomUp(rowBytes * size_t(height_));
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);   // rows of 3 * width bytes, no padding
    glFinish();
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    std::vector<uint8_t> topDown(bottomUp.size());   // GL's row 0 is the bottom one
    for (int y = 0; y < height_; y++)
        std::copy_n(&bottomUp[size_t(height_ - 1 - y) * rowBytes], rowBytes, &topDown[size_t(y) * rowBytes]);
    return topDown;
}

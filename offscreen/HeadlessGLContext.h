// HeadlessGLContext: an OpenGL context without a window. EGL's surfaceless platform
// display, a compatibility-profile context and a pbuffer with exactly eight bits
// per colour channel, so what is read back is what a 24-bit window would show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class HeadlessGLContext {
public:
    HeadlessGLContext() = default;
    ~HeadlessGLContext();                     // destroys what Create made
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Makes the display, context and width x height pbuffer and makes them
    // current on this thread. False with what failed and the EGL error code in
    // *error (error may be null); nothing is left behind then.
    bool Create(int width, int height, std::string* error);
    void Destroy();
    bool MakeCurrent();
    void ReleaseCurrent();
    int Width() const { return width_; }
    int Height() const { return height_; }
    // glFinish, then the colour buffer as RGB bytes, rows top-down (right side
    // up). Empty when the context is not current on this thread.
    std::vector<uint8_t> ReadPixelsRGB() const;

private:
    bool Fail(std::string* error, const char* what);   // reports, undoes, returns false
    void DestroyLocked();                               // caller holds the display lock
    void* display_ = nullptr;   // EGLDisplay, EGLContext, EGLSurface: kept as
    void* context_ = nullptr;   // void* so that EGL's headers stay out of
    void* surface_ = nullptr;   // everything that includes this one
    int width_ = 0;
    int height_ = 0;
};

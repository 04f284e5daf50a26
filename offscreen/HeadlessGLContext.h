// HeadlessGLContext: an OpenGL context without a window. It draws into a pbuffer with
// eight bits per colour channel, or where the driver has no such pbuffer, into
// a framebuffer object of eight-bit RGB, so what is read back is what a 24-bit
// window would show, whatever surfaces the EGL driver offers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where the context comes from. Any tries, in order: Mesa's surfaceless
// platform, each EGL device (hardware before software), the default display.
enum class EglPlatform { Any, Surfaceless, Device, Default };

// "surfaceless", "device" or "default"; false for any other text.
bool ParseEglPlatform(const std::string& text, EglPlatform* platform);

struct HeadlessGLRequest {
    EglPlatform Platform = EglPlatform::Any;
    int Device = -1;                 // with Device (or Any): this index of eglQueryDevicesEXT's list; -1 each in turn
    bool ForceFramebuffer = false;   // a framebuffer object even where an eight-bit pbuffer exists
};

class HeadlessGLContext {
public:
    HeadlessGLContext() = default;
    ~HeadlessGLContext();   // destroys what Create made
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Makes the display, context and width x height framebuffer and makes them
    // current on this thread; the first platform the request allows that gives
    // an OpenGL compatibility context wins. False with one line per platform
    // tried (what failed and the EGL error's name) in *error (may be null);
    // nothing is left behind then.
    bool Create(int width, int height, std::string* error);
    bool Create(int width, int height, const HeadlessGLRequest& request, std::string* error);
    void Destroy();
    bool MakeCurrent();
    void ReleaseCurrent();
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The platform that gave the context ("surfaceless", "device", "default")
    // and, on the device platform, which device ("1: /dev/dri/renderD128",
    // "0: EGL_MESA_device_software"); empty before Create succeeds.
    const std::string& Platform() const { return platform_; }
    const std::string& Device() const { return device_; }
    // What is drawn into: "8-bit pbuffer" or "RGB8 framebuffer object".
    const std::string& Target() const { return target_; }
    // glFinish, then the colour buffer as RGB bytes, rows top-down (right side
    // up). Empty when the context is not current on this thread.
    std::vector<uint8_t> ReadPixelsRGB() const;

private:
    struct Candidate;
    static void AddDeviceCandidates(int only, std::vector<Candidate>* candidates);
    // Caller holds the display lock.
    bool TryCandidate(const Candidate& candidate, const HeadlessGLRequest& request, std::string* why);
    bool Fail(std::string* why, const char* what);   // reports, undoes, returns false
    bool MakeFramebuffer(std::string* why);
    void DestroyLocked();        // caller holds the display lock
    void* display_ = nullptr;    // EGLDisplay, EGLContext, EGLSurface: kept as
    void* context_ = nullptr;    // void* so that EGL's headers stay out of
    void* surface_ = nullptr;    // everything that includes this one
    unsigned framebuffer_ = 0;   // GL names of the framebuffer and its two
    unsigned colorBuffer_ = 0;   // renderbuffers (RGB8, 24-bit depth)
    unsigned depthBuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string platform_;
    std::string device_;
    std::string target_;
};

// HeadlessGLContext: headless OpenGL through EGL, on whichever platform gives a
// compatibility context: Mesa's surfaceless platform, an EGL device (the
// portable path of every major driver), or the default display. Drawing goes
// to an eight-bit pbuffer, or where the driver has none, to a framebuffer
// object of eight-bit RGB. A display is shared by
// every context on it in EGL, so it is terminated only when the last context
// made here on it is destroyed.
#include "offscreen/HeadlessGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex DisplayMutex;
std::map<EGLDisplay, int> DisplayUsers;   // live HeadlessGLContexts per display

const char* EglErrorName(EGLint code)
{
    switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
    }
}

// "what failed (EGL_BAD_MATCH, 0x3009)", with the error EGL reports now.
std::string EglFailure(const char* what)
{
    const EGLint code = eglGetError();
    char text[200];
    std::snprintf(text, sizeof text, "%s failed (%s, 0x%04X)", what, EglErrorName(code), unsigned(code));
    return text;
}

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr) return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

const char* ClientExtensions()
{
    return eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);   // null (and an error) before EGL 1.5
}

// The file names of the shared objects loaded now.
std::set<std::string> LoadedModules()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

// eglInitialize with the modules it loads (the driver and its libraries) kept
// loaded for the life of the process. eglTerminate unloads them otherwise, and
// Mesa's software driver keeps a 10 MiB executable heap in a global that it
// never frees: every terminate and initialize would leave one more behind.
EGLBoolean InitializeKeepingDriverLoaded(EGLDisplay display)
{
    const std::set<std::string> before = LoadedModules();
    const EGLBoolean initialized = eglInitialize(display, nullptr, nullptr);
    for (const std::string& name : LoadedModules())
        if (before.count(name) == 0)
            if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
    return initialized;
}

template <typename Fn>
Fn EglProc(const char* name)
{
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

// The devices in eglQueryDevicesEXT's order; *why says why there are none.
std::vector<EGLDeviceEXT> QueryDevices(std::string* why)
{
    auto queryDevices = EglProc<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
    if (!HasExtension(ClientExtensions(), "EGL_EXT_device_enumeration") || queryDevices == nullptr) {
        *why = "EGL_EXT_device_enumeration is not offered";
        return {};
    }
    EGLint count = 0;
    if (!queryDevices(0, nullptr, &count)) {
        *why = EglFailure("eglQueryDevicesEXT");
        return {};
    }
    std::vector<EGLDeviceEXT> devices(size_t(std::max(count, 0)));
    if (count > 0 && !queryDevices(count, devices.data(), &count)) {
        *why = EglFailure("eglQueryDevicesEXT");
        return {};
    }
    devices.resize(size_t(std::max(count, 0)));
    if (devices.empty()) *why = "no EGL devices";
    return devices;
}

bool IsSoftwareDevice(EGLDeviceEXT device)
{
    auto queryString = EglProc<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
    return queryString != nullptr && HasExtension(queryString(device, EGL_EXTENSIONS), "EGL_MESA_device_software");
}

// "N: /dev/dri/renderD128" for a DRM device, "N: EGL_MESA_device_software"
// for Mesa's software device, "N" otherwise.
std::string DeviceName(EGLDeviceEXT device, int index)
{
    std::string name = std::to_string(index);
    auto queryString = EglProc<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
    if (queryString == nullptr) return name;
    const char* extensions = queryString(device, EGL_EXTENSIONS);
    if (HasExtension(extensions, "EGL_EXT_device_drm")) {
        if (const char* file = queryString(device, EGL_DRM_DEVICE_FILE_EXT)) return name + ": " + file;
    }
    if (HasExtension(extensions, "EGL_MESA_device_software")) return name + ": EGL_MESA_device_software";
    eglGetError();   // a device without the DRM string leaves an error behind
    return name;
}

// A pbuffer config with exactly eight bits per colour channel, with or
// without alpha. The configs come back deepest colour first (10/10/10 before
// 8/8/8), so the first match is not enough.
bool ChooseEightBitPbufferConfig(EGLDisplay display, EGLConfig* chosen)
{
    // clang-format off
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                             EGL_DEPTH_SIZE, 24, EGL_NONE};
    // clang-format on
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

// Any OpenGL config, for a context that draws into a framebuffer object; a
// pbuffer of its own only where the display cannot make a context current
// without a surface.
bool ChooseFramebufferConfig(EGLDisplay display, bool pbuffer, EGLConfig* chosen)
{
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, pbuffer ? EGL_PBUFFER_BIT : 0,
                             EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(display, wanted, chosen, 1, &count) && count > 0;
}

struct GLFramebufferProcs {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;

    bool Load()
    {
        GenFramebuffers = EglProc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        BindFramebuffer = EglProc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        GenRenderbuffers = EglProc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
        BindRenderbuffer = EglProc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
        RenderbufferStorage = EglProc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
        FramebufferRenderbuffer = EglProc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
        CheckFramebufferStatus = EglProc<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
        return GenFramebuffers && BindFramebuffer && GenRenderbuffers && BindRenderbuffer && RenderbufferStorage &&
               FramebufferRenderbuffer && CheckFramebufferStatus;
    }
};

}   // namespace

bool ParseEglPlatform(const std::string& text, EglPlatform* platform)
{
    static const std::map<std::string, EglPlatform> names = {
        {"surfaceless", EglPlatform::Surfaceless}, {"device", EglPlatform::Device}, {"default", EglPlatform::Default}};
    const auto found = names.find(text);
    if (found == names.end()) return false;
    *platform = found->second;
    return true;
}

struct HeadlessGLContext::Candidate {
    std::string Platform;     // "surfaceless", "device", "default"
    std::string Device;       // for the device platform: DeviceName
    EGLenum NativePlatform;   // for eglGetPlatformDisplayEXT; 0: eglGetDisplay
    void* NativeDisplay;
    std::string Unavailable;   // non-empty: this platform cannot be tried, and why

    std::string Label() const { return Device.empty() ? Platform : Platform + " " + Device; }
};

HeadlessGLContext::~HeadlessGLContext() { Destroy(); }

bool HeadlessGLContext::Create(int width, int height, std::string* error)
{
    return Create(width, height, HeadlessGLRequest{}, error);
}

// The devices in the order they are tried, hardware before software; only
// device `only` when it is 0 or more. Where there is nothing to try, one
// candidate that says why.
void HeadlessGLContext::AddDeviceCandidates(int only, std::vector<Candidate>* candidates)
{
    std::string why;
    const std::vector<EGLDeviceEXT> devices = QueryDevices(&why);
    const std::string label = only >= 0 ? std::to_string(only) : "";
    if (!why.empty()) {
        candidates->push_back(Candidate{"device", label, 0, nullptr, why});
        return;
    }
    if (only >= int(devices.size())) {
        candidates->push_back(Candidate{"device", label, 0, nullptr,
                                        "there is no such device (" + std::to_string(devices.size()) + " found)"});
        return;
    }
    for (const bool software : {false, true})
        for (int i = 0; i < int(devices.size()); i++)
            if ((only < 0 || only == i) && IsSoftwareDevice(devices[size_t(i)]) == software)
                candidates->push_back(Candidate{"device", DeviceName(devices[size_t(i)], i), EGL_PLATFORM_DEVICE_EXT,
                                                devices[size_t(i)], ""});
}

bool HeadlessGLContext::Create(int width, int height, const HeadlessGLRequest& request, std::string* error)
{
    Destroy();
    if (width <= 0 || height <= 0) {
        if (error != nullptr)
            *error = "framebuffer size " + std::to_string(width) + " x " + std::to_string(height) + " is not positive";
        return false;
    }

    std::vector<Candidate> candidates;
    const bool any = request.Platform == EglPlatform::Any;
    if (any || request.Platform == EglPlatform::Surfaceless) {
        Candidate c{"surfaceless", "", EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, ""};
        if (!HasExtension(ClientExtensions(), "EGL_MESA_platform_surfaceless"))
            c.Unavailable = "EGL_MESA_platform_surfaceless is not offered";
        candidates.push_back(c);
    }
    if (any || request.Platform == EglPlatform::Device) AddDeviceCandidates(request.Device, &candidates);
    if (any || request.Platform == EglPlatform::Default)
        candidates.push_back(Candidate{"default", "", 0, EGL_DEFAULT_DISPLAY, ""});

    std::string tried;
    std::lock_guard<std::mutex> lock(DisplayMutex);
    for (const Candidate& candidate : candidates) {
        std::string why = candidate.Unavailable;
        if (why.empty()) {
            width_ = width;
            height_ = height;
            if (TryCandidate(candidate, request, &why)) {
                platform_ = candidate.Platform;
                device_ = candidate.Device;
                return true;
            }
        }
        if (!tried.empty()) tried += '\n';
        tried += candidate.Label() + ": " + why;
    }
    if (error != nullptr) *error = tried;
    return false;
}

bool HeadlessGLContext::TryCandidate(const Candidate& candidate, const HeadlessGLRequest& request, std::string* why)
{
    EGLDisplay display = EGL_NO_DISPLAY;
    if (candidate.NativePlatform == 0) {
        display = eglGetDisplay(static_cast<EGLNativeDisplayType>(candidate.NativeDisplay));
    } else if (auto getPlatformDisplay = EglProc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT")) {
        display = getPlatformDisplay(candidate.NativePlatform, candidate.NativeDisplay, nullptr);
    } else {
        *why = "eglGetPlatformDisplayEXT is not offered";
        return false;
    }
    if (display == EGL_NO_DISPLAY) {
        *why = EglFailure("eglGetDisplay");
        return false;
    }
    if (!InitializeKeepingDriverLoaded(display)) {
        *why = EglFailure("eglInitialize");
        return false;
    }
    DisplayUsers[display]++;
    display_ = display;

    // An eight-bit pbuffer where the display has one: pictures are then
    // exactly what the window shows (Mesa rasterizes window-system buffers
    // y-inverted, so a framebuffer object's Gouraud edges can round a level
    // differently). Otherwise a framebuffer object, whatever configs exist.
    EGLConfig config = nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail(why, "eglBindAPI(OpenGL)");
    const bool pbuffer = !request.ForceFramebuffer && ChooseEightBitPbufferConfig(display, &config);
    const bool needsSurface =
        pbuffer || !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    if (!pbuffer && !ChooseFramebufferConfig(display, needsSurface, &config))
        return Fail(why, needsSurface ? "eglChooseConfig (OpenGL, pbuffer)" : "eglChooseConfig (OpenGL)");
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                     EGL_NONE};
    context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context_ == EGL_NO_CONTEXT) return Fail(why, "eglCreateContext (compatibility profile)");
    if (needsSurface) {
        const EGLint surfaceAttribs[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display, config, surfaceAttribs);
        if (surface_ == EGL_NO_SURFACE) return Fail(why, "eglCreatePbufferSurface");
    }
    EGLSurface surface = surface_ != nullptr ? surface_ : EGL_NO_SURFACE;
    if (!eglMakeCurrent(display, surface, surface, context_)) return Fail(why, "eglMakeCurrent");
    target_ = pbuffer ? "8-bit pbuffer" : "RGB8 framebuffer object";
    if (!pbuffer && !MakeFramebuffer(why)) {
        DestroyLocked();
        return false;
    }
    return true;
}

// An RGB8 colour and a 24-bit depth renderbuffer, bound for drawing and
// reading; the binding stays with the context across MakeCurrent.
bool HeadlessGLContext::MakeFramebuffer(std::string* why)
{
    GLFramebufferProcs gl;
    if (!gl.Load()) {
        *why = "the OpenGL context has no framebuffer objects";
        return false;
    }
    gl.GenFramebuffers(1, &framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.GenRenderbuffers(1, &colorBuffer_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width_, height_);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    gl.GenRenderbuffers(1, &depthBuffer_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[120];
        std::snprintf(text, sizeof text, "a %d x %d RGB8 framebuffer is not complete (status 0x%04X)", width_, height_,
                      unsigned(status));
        *why = text;
        return false;
    }
    glViewport(0, 0, width_, height_);
    return true;
}

bool HeadlessGLContext::Fail(std::string* why, const char* what)
{
    *why = EglFailure(what);   // read the EGL error before the clean-up replaces it
    DestroyLocked();
    return false;
}

void HeadlessGLContext::Destroy()
{
    std::lock_guard<std::mutex> lock(DisplayMutex);
    DestroyLocked();
}

// The framebuffer and renderbuffers go with the context that owns them.
void HeadlessGLContext::DestroyLocked()
{
    if (display_ != nullptr) {
        EGLDisplay display = display_;
        if (context_ != nullptr && eglGetCurrentContext() == context_)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != nullptr) eglDestroySurface(display, surface_);
        if (context_ != nullptr) eglDestroyContext(display, context_);
        if (--DisplayUsers[display] == 0) {
            DisplayUsers.erase(display);
            eglTerminate(display);
        }
    }
    display_ = context_ = surface_ = nullptr;
    framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
    width_ = height_ = 0;
    platform_.clear();
    device_.clear();
    target_.clear();
}

bool HeadlessGLContext::MakeCurrent()
{
    if (context_ == nullptr) return false;
    EGLSurface surface = surface_ != nullptr ? surface_ : EGL_NO_SURFACE;
    return eglMakeCurrent(display_, surface, surface, context_) == EGL_TRUE;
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

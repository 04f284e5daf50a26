// SceneSetup: what bench and render share. The scene options (each default is
// the window's start-up state), the application model they act on, and the
// headless OpenGL context with the panel's initial state.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/AppModel.h"
#include "cli/Commands.h"
#include "engine/FaceSubmission.h"
#include "engine/T3dobject.h"
#include "engine/Tscene.h"
#include "offscreen/HeadlessGLContext.h"
#include "import3ds/T3dsreader.h"

namespace CLI {
class App;
}

struct SceneOptions {
    int layout = 10;   // objects: 1000, 10 or 1
    std::string solid = "dodecahedron";
    std::string shading = "flat";
    bool rotate = false;
    bool noMoveCamera = false;
    int orbit = 0;               // track bar 10..500; 0: as the layout sets it
    std::string color;           // "R,G,B", 8-bit; empty: white
    std::string lightmapColor;   // "R,G,B", 8-bit; empty: the default lightmap
    std::string model;           // .3ds file; empty: the solids
    bool fit = false;            // centre and scale the model for the layout's camera

    std::string Describe() const;   // one line: "10 Objects, dodecahedron, flat, ..."
};

void AddSceneOptions(CLI::App* command, SceneOptions* options);

// --draw per-face|batched|arrays: how the finished face buffer is handed to
// OpenGL. per-face (the default) is Draw, the window's own path; the others
// give the same picture from one packing of the buffer.
void AddDrawOption(CLI::App* command, DrawSubmission* submission);

// The application without its window: the scene, reader and light it is given
// at start-up, and the model over them, after FormCreate.
struct HeadlessApp {
    TScene Scene;
    T3DSReader Reader;
    TLight Light;
    AppModel Model{&Scene, &Reader, &Light};

    HeadlessApp() { Model.FormCreate(); }
    // Sets the controls as the options say, in the order a user would: layout,
    // solid, shading, colours, model, track bar. False with the reason in
    // *error when the model file cannot be opened.
    bool Apply(const SceneOptions& options, std::string* error);
    int LoadModelQuietly(const std::string& fileName, std::string* error);   // no trace on stdout
};

// Where the headless context comes from: --egl-platform, --egl-device.
struct ContextOptions {
    std::string platform;   // "surfaceless", "device", "default"; empty: the first that works
    int device = -1;        // --egl-device N; -1: each device in turn
};

void AddContextOptions(CLI::App* command, ContextOptions* options);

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
std::string GLRenderer();   // GL_RENDERER of the current context

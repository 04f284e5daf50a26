// SceneSetup: scene options of bench and render, applied to the application
// model exactly as the window's controls would apply them.
#include "cli/SceneSetup.h"

#include <CLI/CLI.hpp>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "app/ModelFit.h"
#include <map>
#include <memory>

namespace {

// Apply looks names up with at(), which throws for an unknown one. The names must therefore match
// the IsMember list of --solid in AddSceneOptions; a new solid needs an entry in both places.
const std::map<std::string, uint32_t> SolidKinds = {{"tetrahedron", Tetrahedron},
                                                    {"cube", Cube},
                                                    {"octahedron", Octahedron},
                                                    {"dodecahedron", Dodecahedron},
                                                    {"icosahedron", Icosahedron}};

// Tied in the same way to the list of --shading.
const std::map<std::string, int32_t> ShadingModes = {{"none", int32_t(ShadingMode::None)},
                                                     {"flat", int32_t(ShadingMode::Flat)},
                                                     {"gouraud", int32_t(ShadingMode::Gouraud)}};

struct Rgb8 {
    uint8_t r, g, b;
};

// "R,G,B" with three whole numbers 0..255, as the colour dialog gives them.
bool ParseRgb8(const std::string& text, Rgb8* rgb)
{
    // %n stores how many characters were read and does not count towards the 3 that sscanf
    // returns. Comparing it with the length refuses trailing text: "255,0,10" reads 8 of 8
    // characters, "255,0,10x" 8 of 9.
    int r = -1, g = -1, b = -1, used = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d%n", &r, &g, &b, &used) != 3 || size_t(used) != text.size()) return false;
    // Checked while the values are still int, because the narrowing to uint8_t below would turn
    // 256 into 0.
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    *rgb = Rgb8{uint8_t(r), uint8_t(g), uint8_t(b)};
    return true;
}

const CLI::Validator Rgb8Text(
    [](std::string& text) {
        Rgb8 rgb;
        return ParseRgb8(text, &rgb) ? std::string() : "expected R,G,B with each 0..255, got \"" + text + "\"";
    },
    "R,G,B");

// Values other than 1000 and 1 give the ten-object layout; --layout admits 10 as the one remaining
// value.
int LayoutIndexOf(int objects)
{
    return objects == 1000 ? AppModel::LayoutThousand : objects == 1 ? AppModel::LayoutOne : AppModel::LayoutTen;
}

}   // namespace

// The reader dumps every chunk to its trace; that has its own command (trace),
// and here it would bury the figures, so it goes nowhere.
int HeadlessApp::LoadModelQuietly(const std::string& fileName, std::string* error)
{
    // Declared before the redirect and so destroyed after it: the stream is still open when the
    // redirect ends. If the open fails, unique_ptr holds null and does not call fclose.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::fopen("/dev/null", "w"), std::fclose);
    // Without a sink the current trace stream is passed back in, so the model still loads, with
    // its trace where it went before.
    const TraceRedirect quiet(sink != nullptr ? sink.get() : TraceStream());
    return Model.LoadModel(fileName.c_str(), error);
}

// The default options give "10 Objects, dodecahedron, flat, moving camera". With a model the solid
// is left out, as it is not what is shown, and the layout stays because it still sets the camera.
// Settings left at their defaults, such as orbit 0 or an empty colour, add nothing.
std::string SceneOptions::Describe() const
{
    std::string text = model.empty() ? std::to_string(layout) + (layout == 1 ? " Object, " : " Objects, ") + solid
                                     : "model " + model + " (layout " + std::to_string(layout) + ")";
    text += ", " + shading + (rotate ? ", rotate" : "") + (noMoveCamera ? ", fixed camera" : ", moving camera");
    if (orbit != 0) text += ", orbit " + std::to_string(orbit);
    if (!color.empty()) text += ", colour " + color;
    if (!lightmapColor.empty()) text += ", lightmap colour " + lightmapColor;
    if (fit && !model.empty()) text += ", fitted";
    return text;
}

// The parser writes through pointers into *o, so *o must outlive the parse. capture_default_str
// copies the present field values into the help, so they must be set before this call.
void AddSceneOptions(CLI::App* command, SceneOptions* o)
{
    command->add_option("--layout", o->layout, "Objects in the scene, as the \"Object options\" group")
        ->check(CLI::IsMember({1000, 10, 1}))
        ->capture_default_str();
    command->add_option("--solid", o->solid, "Solid of every object")
        ->check(CLI::IsMember({"tetrahedron", "cube", "octahedron", "dodecahedron", "icosahedron"}))
        ->capture_default_str();
    command->add_option("--shading", o->shading, "Surface option")
        ->check(CLI::IsMember({"none", "flat", "gouraud"}))
        ->capture_default_str();
    command->add_flag("--rotate", o->rotate, "Turn the objects every frame (\"Rotate\")");
    command->add_flag("--no-move-camera", o->noMoveCamera, "Keep the camera still (\"Move camera\" off)");
    // The range starts at 10, which leaves 0 free to mean that the option was not given and the
    // layout's own distance holds.
    command
        ->add_option("--orbit", o->orbit,
                     "Camera distance from the axis, as the track bar (default: 200, or 100 with --layout 1)")
        ->check(CLI::Range(10, 500));
    command->add_option("--color", o->color, "Object colour, 8-bit R,G,B (default 255,255,255)")->check(Rgb8Text);
    command->add_option("--lightmap-color", o->lightmapColor, "Refill the lightmap with this 8-bit R,G,B colour")
        ->check(Rgb8Text);
    CLI::Option* model = command->add_option("--model", o->model,
                                             "Show this .3ds file instead of the solids (its trace is not printed)");
    // needs makes --fit without --model a usage error, so there is always a model to fit.
    command
        ->add_flag("--fit", o->fit,
                   "Centre the model at the origin and scale it to 0.3 times the camera's distance, so that a "
                   "file of any units fills about three quarters of the picture")
        ->needs(model);
}

// Without --draw the function is not called and *submission keeps the caller's value. The name
// check runs first, so ParseDrawSubmission sees just the three listed names.
void AddDrawOption(CLI::App* command, DrawSubmission* submission)
{
    command
        ->add_option_function<std::string>(
            "--draw", [submission](const std::string& name) { ParseDrawSubmission(name.c_str(), submission); },
            "Hand the faces to OpenGL per-face (the window's Draw, default), batched (one glBegin/glEnd) or as "
            "arrays (one glDrawArrays); same picture")
        ->check(CLI::IsMember({"per-face", "batched", "arrays"}));
}

// Meant for a newly built HeadlessApp: an option at its default is mostly skipped rather than
// reset, so an earlier call's solid or colours would remain. On false the layout, solid, shading
// and colours have already been changed, while the orbit and the two switches have not.
bool HeadlessApp::Apply(const SceneOptions& o, std::string* error)
{
    const int layoutIndex = LayoutIndexOf(o.layout);
    if (layoutIndex != Model.LayoutIndex) Model.SelectLayout(layoutIndex);
    // Dodecahedra are the start-up solid, so just the other kinds have to be made.
    if (SolidKinds.at(o.solid) != Dodecahedron) Model.MakeSolids(SolidKinds.at(o.solid));
    Model.SetShading(ShadingModes.at(o.shading));
    Rgb8 rgb;
    // rgb has no initial value; the && chain reads it only after a successful parse.
    if (!o.color.empty() && ParseRgb8(o.color, &rgb)) Model.SetObjectColor(rgb.r, rgb.g, rgb.b);
    if (!o.lightmapColor.empty() && ParseRgb8(o.lightmapColor, &rgb))
        Model.FillLightmapColor(rgb.r, rgb.g, rgb.b, nullptr);
    if (!o.model.empty() && LoadModelQuietly(o.model, error) != 0) return false;
    if (o.orbit != 0) Model.OrbitRadius = float(o.orbit);
    // Has to follow the orbit line, because the target radius is worked out from OrbitRadius.
    // Fitting before it would size the model for the layout's distance instead of the one asked
    // for.
    if (!o.model.empty() && o.fit) FitModel(*Model.ObjectPool[0], FitRadiusFor(Model.LayoutIndex, Model.OrbitRadius));
    Model.Rotate = o.rotate;
    Model.MoveCamera = !o.noMoveCamera;
    return true;
}

namespace {

// Written by CreatePanelContext and read by DescribePanelContext. The three GL strings stay empty
// here and are asked for anew each time.
ContextDescription PanelContext;   // platform, device and target of the last panel context made

}   // namespace

void AddContextOptions(CLI::App* command, ContextOptions* o)
{
    command
        ->add_option("--egl-platform", o->platform,
                     "Make the headless context only on this EGL platform (default: the first that works of "
                     "surfaceless, each device with hardware before software, default)")
        ->check(CLI::IsMember({"surfaceless", "device", "default"}));
    command
        ->add_option("--egl-device", o->device,
                     "Use this EGL device, numbered as eglQueryDevicesEXT lists them (implies --egl-platform "
                     "device)")
        ->check(CLI::Range(0, 1000));
    // Runs after this command's options are parsed and before its main callback, so the command
    // sees the completed platform. --egl-device 1 alone sets the platform to "device"; together
    // with --egl-platform surfaceless it is a usage error.
    command->parse_complete_callback([o] {
        if (o->device < 0) return;
        if (o->platform.empty()) o->platform = "device";
        if (o->platform != "device")
            throw CLI::ValidationError("--egl-device", "picks a device of the device platform, not of " + o->platform);
    });
}

bool CreatePanelContext(HeadlessGLContext* context, const ContextOptions& options, std::string* error)
{
    HeadlessGLRequest request;
    request.Device = options.device;
    // With no platform named, the request keeps its own default.
    if (!options.platform.empty()) ParseEglPlatform(options.platform, &request.Platform);
    std::string tried;
    if (!context->Create(640, 480, request, &tried)) {
        *error = "tried";   // one indented line per platform
        // Indents each line of the reasons: "a\nb" becomes "tried\n  a\n  b". min turns the npos
        // of the last line into the text's length, which also ends the loop, and a closing newline
        // adds no blank line.
        for (size_t start = 0; start < tried.size();) {
            const size_t end = std::min(tried.find('\n', start), tried.size());
            *error += "\n  " + tried.substr(start, end - start);
            start = end + 1;
        }
        return false;
    }
    // Recorded after success, so a failed attempt leaves the earlier description in place. InitGL
    // follows because it needs the context that Create made current.
    PanelContext = ContextDescription{context->Platform(), context->Device(), context->Target(), "", "", ""};
    AppModel::InitGL(640, 480);
    return true;
}

namespace {

// glGetString returns null on an error, for instance without a current context, and a std::string
// must not be built from null.
std::string GLString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown";
}

}   // namespace

// Joins the recorded platform, device and target with strings asked of the current context. Both
// halves describe the same context as long as the last one made is still current.
ContextDescription DescribePanelContext()
{
    ContextDescription d = PanelContext;
    d.vendor = GLString(GL_VENDOR);
    d.renderer = GLString(GL_RENDERER);
    d.version = GLString(GL_VERSION);
    return d;
}

std::string GLRenderer() { return GLString(GL_RENDERER); }

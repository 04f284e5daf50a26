// Options: shared option definitions; the values land in the measuring
// library's structures.
#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include "measure/Plot.h"

namespace {

const CLI::Validator Rgb8Text(
    [](std::string& text) {
        return IsRgb8Text(text) ? std::string() : "expected R,G,B with each 0..255, got \"" + text + "\"";
    },
    "R,G,B");

}   // namespace

void AddSceneOptions(CLI::App* command, SceneOptions* o)
{
    command->add_option("--layout", o->layout, "Objects in the scene, as the \"Object options\" group")
        ->check(CLI::IsMember({1000, 10, 1}))
        ->capture_default_str();
    command->add_option("--solid", o->solid, "Solid of every object")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(SolidNames), std::end(SolidNames))))
        ->capture_default_str();
    command->add_option("--shading", o->shading, "Surface option")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(ShadingNames), std::end(ShadingNames))))
        ->capture_default_str();
    command->add_flag("--rotate", o->rotate, "Turn the objects every frame (\"Rotate\")");
    command->add_flag("--no-move-camera", o->noMoveCamera, "Keep the camera still (\"Move camera\" off)");
    command
        ->add_option("--orbit", o->orbit,
                     "Camera distance from the axis, as the track bar (default: 200, or 100 with --layout 1)")
        ->check(CLI::Range(10, 500));
    command->add_option("--color", o->color, "Object colour, 8-bit R,G,B (default 255,255,255)")->check(Rgb8Text);
    command->add_option("--lightmap-color", o->lightmapColor, "Refill the lightmap with this 8-bit R,G,B colour")
        ->check(Rgb8Text);
    CLI::Option* model = command->add_option("--model", o->model,
                                             "Show this .3ds file instead of the solids (its trace is not printed)");
    command
        ->add_flag("--fit", o->fit,
                   "Centre the model at the origin and scale it to 0.3 times the camera's distance, so that a "
                   "file of any units fills about three quarters of the picture")
        ->needs(model);
}

void AddDrawOption(CLI::App* command, DrawSubmission* submission)
{
    command
        ->add_option_function<std::string>(
            "--draw", [submission](const std::string& name) { ParseDrawSubmission(name.c_str(), submission); },
            "Hand the faces to OpenGL per-face (the window's Draw, default), batched (one glBegin/glEnd) or as "
            "arrays (one glDrawArrays); same picture")
        ->check(CLI::IsMember({"per-face", "batched", "arrays"}));
}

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
    command->parse_complete_callback([o] {
        if (o->device < 0) return;
        if (o->platform.empty()) o->platform = "device";
        if (o->platform != "device")
            throw CLI::ValidationError("--egl-device", "picks a device of the device platform, not of " + o->platform);
    });
}

const CLI::Validator& PlotFileName()
{
    static const CLI::Validator check(
        [](std::string& path) {
            return PlotFormatOf(path) != PlotFormat::Unknown
                       ? std::string()
                       : "the plot's name must end in .png, .svg or .pdf: " + path;
        },
        "FILE.png|.svg|.pdf");
    return check;
}

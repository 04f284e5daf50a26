// pelvaro-cli render: one frame of the test application's Start loop, drawn
// headless and written as a 640 x 480 PNG, right side up.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "app/ModelFit.h"
#include "cli/Options.h"
#include "results/CheckedOutput.h"
#include "measure/PanelContext.h"
#include "measure/RenderFrames.h"
#include "glpanel/FontOverlay.h"

namespace {

// Draws one frame of a scene without a window and writes it as a PNG. AddRenderCommand binds the
// options to this structure and sets the callback, which passes them to RunRender after parsing.
// RunRender sets up the scene, makes the GL context, draws the frame and any text, then encodes
// and writes the picture. The first step that fails ends the command with a message and an exit
// status.
struct RenderOptions {
    SceneOptions scene;
    ContextOptions context;
    std::string out;
    int frame = 0;      // frames run before the one drawn; 0 is the first picture after Start
    std::string text;   // drawn over the picture with both font kinds when not empty
    DrawSubmission submission = DrawSubmission::PerFace;
    int size = 0;   // the picture scaled down to fit size x size; 0: 640 x 480 as drawn
    std::string view = "front";   // "three-quarter": the model turned as seen from above and to one side
};

int RunRender(const RenderOptions& o)
{
    auto app = std::make_unique<HeadlessApp>();
    std::string error;
    // The parser checks the view's name but not that it needs a model, so that rule is kept here,
    // before any work is done, with the same status as a usage error.
    if (o.view != "front" && o.scene.model.empty())
        return CommandError("render", "--view " + o.view + " shows a model: give it with --model FILE", ExitUsage);
    if (!ApplyScene(o.scene, app.get(), &error)) return CommandError("render", error);
    // The turn acts on the first pooled object, so it must follow ApplyScene, which sets the scene
    // up, and come before the frames are run.
    if (o.view == "three-quarter") TurnToThreeQuarterView(*app->Model.ObjectPool[0]);
    HeadlessGLContext context;
    if (!CreatePanelContext(&context, o.context, &error))
        return CommandError("render", "no headless OpenGL context: " + error);
    const uint32_t faces = DrawFrameAfter(app->Model, o.frame, o.submission);
    // The text goes on after the faces and before the encoding, so that it lies over the picture
    // and is part of the PNG.
    if (!o.text.empty() && !DrawTextOverlay(o.text.c_str(), context.Width(), context.Height(), &error))
        return CommandError("render", "--text: " + error, ExitUsage);
    int width = 0, height = 0;
    std::vector<uint8_t> png;
    // The whole PNG is made in memory first, so a failed encoding never touches the output file.
    // The width and height printed below are those of the encoded picture, after any scaling.
    if (!EncodePicture(context, o.size, &png, &width, &height, &error))
        return CommandError("render", "cannot write \"" + o.out + "\": " + error);
    if (!WriteWholeFile(o.out, png.data(), png.size(), &error)) return CommandError("render", error);
    std::printf("%s: frame %d, %u faces, %d x %d\n", o.out.c_str(), o.frame, faces, width, height);
    return ExitOk;
}

void AddRenderCommand(CLI::App& app, int* exitStatus)
{
    // The options hold plain pointers into this object, and the callback's copy of the shared
    // pointer keeps it alive after this function returns.
    auto options = std::make_shared<RenderOptions>();
    CLI::App* cmd = app.add_subcommand(
        "render", "Draw one frame of the test application's Start loop headless and write it as a 640 x 480 PNG");
    AddSceneOptions(cmd, &options->scene);
    AddContextOptions(cmd, &options->context);
    cmd->add_option("--out", options->out, "PNG file to write")->required();
    cmd->add_option("--frame", options->frame, "Frames run before the one drawn (0: the first picture after Start)")
        ->check(CLI::Range(0, 100000000))
        ->capture_default_str();
    cmd->add_option("--text", options->text,
                    "Text drawn over the picture, once as a bitmap line and once as an extruded, lit outline line "
                    "(characters 32..127 only)");
    AddDrawOption(cmd, &options->submission);
    cmd->add_option("--size", options->size,
                    "Scale the picture down to fit N x N pixels, its 4:3 shape kept (128: 128 x 96), as a "
                    "thumbnail; a size of 640 or more leaves it as drawn")
        ->check(CLI::Range(1, 100000));
    cmd->add_option("--view", options->view,
                    "front: the scene as the window's camera sees it; three-quarter: the model (--model)\n"
                    "turned as a camera sees it from 45 degrees to its side and 30 above, the light\n"
                    "going along, as thumbnails of 3D files are drawn")
        ->check(CLI::IsMember({"front", "three-quarter"}))
        ->capture_default_str();
    cmd->callback([options, exitStatus] { *exitStatus = RunRender(*options); });
}

// Nothing reads this object; its constructor enters the command in the registry during static
// initialization.
const CommandRegistration Registered{"render", AddRenderCommand};

}   // namespace

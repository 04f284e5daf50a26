// pelvaro-cli bench: the window's Start loop without the window. Each frame
// animates, renders and draws into a headless context exactly as the window
// does; the figures are the window's (rate, faces, stage gauges) summed over
// the run. Nothing is allocated or formatted per frame unless a progress line
// is due.
#include <CLI/CLI.hpp>
#include <GL/gl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/SceneSetup.h"
#include "engine/ProgramClock.h"

#ifndef PELVARO_BUILD_TYPE
#define PELVARO_BUILD_TYPE "unknown"
#endif

namespace {

struct BenchOptions {
    SceneOptions scene;
    int frames = 1000;
    double seconds = 0.0;   // > 0: run this long instead of a frame count
    int warmup = 0;
    bool noDraw = false;
    bool json = false;
};

// The six stages in the order of the window's "CPU Usage" column.
enum Stage { Transforms, Culling, Clipping, Sorting, Shading, Rasterizing, StageCount };
const char* const StageNames[StageCount] = {"Transforms", "Culling", "Clipping", "Sorting", "Shading", "Rasterizing"};
const char* const StageKeys[StageCount] = {"transform", "cull", "clip", "sort", "shade", "raster"};

struct BenchResult {
    int32_t frames = 0;
    int32_t elapsedMs = 0;
    float rate = AppModel::RateUnknown;   // as the rate label computes it
    uint32_t lastFaces = 0;
    uint64_t totalFaces = 0;
    double stageMs[StageCount] = {};       // summed over the measured frames
    std::string renderer = "none (--no-draw)";
    std::string glVersion = "none";
};

void AddStageTimes(const StageTimings& t, double* sums)
{
    sums[Transforms] += t.TransformTime;
    sums[Culling] += t.CullTime;
    sums[Clipping] += t.ClipTime;
    sums[Sorting] += t.SortTime;
    sums[Shading] += t.ShadeTime;
    sums[Rasterizing] += t.RasterTime;
}

// Render, then paint as the panel does: Draw, then glFinish where the window
// would swap its buffers, so that the frame is really on the picture.
uint32_t RunFrame(AppModel& model, bool draw)
{
    model.AnimateFrame();
    const uint32_t faces = model.RenderFrame();
    if (draw) {
        model.Paint();
        glFinish();
    }
    return faces;
}

class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown) {}
    // Cheap unless a quarter second has passed since the last line.
    void Update(const AppModel& model, float rate, int target)
    {
        if (!shown_ || ProgramClockMs() - lastMs_ < 250) return;
        lastMs_ = ProgramClockMs();
        char text[AppModel::RateTextSize];
        AppModel::FormatRate(rate, text);
        if (target > 0) std::fprintf(stderr, "\rframe %d of %d, %s fps ", model.FrameCount, target, text);
        else std::fprintf(stderr, "\rframe %d, %s fps ", model.FrameCount, text);
    }
    void Clear() { if (shown_) std::fprintf(stderr, "\r\033[K"); }

private:
    bool shown_;
    int32_t lastMs_ = ProgramClockMs();
};

bool Finished(const AppModel& model, const BenchOptions& o)
{
    if (o.seconds > 0.0) return ProgramClockMs() - model.StartTicks >= int32_t(o.seconds * 1000.0);
    return model.FrameCount >= o.frames;
}

BenchResult Measure(AppModel& model, const BenchOptions& o)
{
    BenchResult result;
    const bool draw = !o.noDraw;
    for (int i = 0; i < o.warmup; i++) RunFrame(model, draw);
    ProgressLine progress(isatty(STDERR_FILENO) == 1);
    model.Start();
    while (model.Running && !Finished(model, o)) {
        result.lastFaces = RunFrame(model, draw);
        result.rate = model.CountFrame();
        result.totalFaces += result.lastFaces;
        AddStageTimes(model.Scene->StageTimes, result.stageMs);
        progress.Update(model, result.rate, o.seconds > 0.0 ? 0 : o.frames);
    }
    progress.Clear();
    result.frames = model.FrameCount;
    result.elapsedMs = ProgramClockMs() - model.StartTicks;
    return result;
}

double StageShare(const BenchResult& r, int stage)
{
    double sum = 0.0;
    for (double ms : r.stageMs) sum += ms;
    return sum > 0.0 ? 100.0 * r.stageMs[stage] / sum : 0.0;
}

double PerFrame(double total, int32_t frames)
{
    return frames > 0 ? total / frames : 0.0;
}

std::string JsonNullable(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

void PrintText(const BenchOptions& o, const BenchResult& r)
{
    char rateText[AppModel::RateTextSize];
    AppModel::FormatRate(r.rate, rateText);
    std::printf("scene:     %s\n", o.scene.Describe().c_str());
    if (o.noDraw) std::printf("renderer:  %s\n", r.renderer.c_str());
    else std::printf("renderer:  %s, OpenGL %s\n", r.renderer.c_str(), r.glVersion.c_str());
    std::printf("build:     %s\n", PELVARO_BUILD_TYPE);
    std::printf("frames:    %d in %d ms (after %d warm-up frames)%s\n", r.frames, r.elapsedMs, o.warmup,
                o.noDraw ? ", not drawn" : "");
    if (r.rate < 0.0f) std::printf("fps:       %s (no millisecond passed)\n", rateText);
    else std::printf("fps:       %s (%.1f)\n", rateText, double(r.rate));   // as the window shows it, then in full
    std::printf("faces:     %u in the last frame, %.1f per frame\n", r.lastFaces,
                PerFrame(double(r.totalFaces), r.frames));
    std::printf("stage        ms/frame   share\n");
    for (int s = 0; s < StageCount; s++)
        std::printf("%-12s %8.3f  %5.1f%%\n", StageNames[s], PerFrame(r.stageMs[s], r.frames), StageShare(r, s));
    double stagesMs = 0.0;
    for (double ms : r.stageMs) stagesMs += ms;
    std::printf("all stages   %8.3f  of %.3f ms per frame\n",
                PerFrame(stagesMs, r.frames), PerFrame(r.elapsedMs, r.frames));
}

void PrintJson(const BenchOptions& o, const AppModel& model, const BenchResult& r)
{
    char rateText[AppModel::RateTextSize];
    AppModel::FormatRate(r.rate, rateText);
    std::printf("{\"scene\":{\"layout\":%d,\"solid\":%s,\"shading\":%s,\"rotate\":%s,\"move_camera\":%s,"
                "\"orbit\":%g,\"color\":%s,\"lightmap_color\":%s,\"model\":%s},",
                o.scene.layout, JsonString(o.scene.solid).c_str(), JsonString(o.scene.shading).c_str(),
                model.Rotate ? "true" : "false", model.MoveCamera ? "true" : "false", double(model.OrbitRadius),
                JsonNullable(o.scene.color).c_str(), JsonNullable(o.scene.lightmapColor).c_str(),
                JsonNullable(o.scene.model).c_str());
    std::printf("\"draw\":%s,\"frames\":%d,\"warmup\":%d,\"elapsed_ms\":%d,\"ms_per_frame\":%.4f,",
                o.noDraw ? "false" : "true", r.frames, o.warmup, r.elapsedMs, PerFrame(r.elapsedMs, r.frames));
    if (r.rate < 0.0f) std::printf("\"fps\":null,");
    else std::printf("\"fps\":%.6g,", double(r.rate));
    std::printf("\"fps_text\":%s,\"faces_last_frame\":%u,\"faces_per_frame\":%.3f,\"stages\":{", JsonString(rateText).c_str(),
                r.lastFaces, PerFrame(double(r.totalFaces), r.frames));
    for (int s = 0; s < StageCount; s++)
        std::printf("%s\"%s\":{\"ms_per_frame\":%.4f,\"share_percent\":%.2f}", s == 0 ? "" : ",", StageKeys[s],
                    PerFrame(r.stageMs[s], r.frames), StageShare(r, s));
    std::printf("},\"renderer\":%s,\"gl_version\":%s,\"build_type\":%s}\n", JsonString(r.renderer).c_str(),
                JsonString(r.glVersion).c_str(), JsonString(PELVARO_BUILD_TYPE).c_str());
}

int RunBench(const BenchOptions& o)
{
    auto app = std::make_unique<HeadlessApp>();
    std::string error;
    if (!app->Apply(o.scene, &error)) {
        std::fprintf(stderr, "pelvaro-cli bench: %s\n", error.c_str());
        return ExitFailed;
    }
    HeadlessGLContext context;
    if (!o.noDraw && !CreatePanelContext(&context, &error)) {
        std::fprintf(stderr, "pelvaro-cli bench: no headless OpenGL context: %s (--no-draw runs the engine alone)\n",
                     error.c_str());
        return ExitFailed;
    }
    BenchResult result = Measure(app->Model, o);
    if (!o.noDraw) {
        result.renderer = GLRenderer();
        result.glVersion = GLVersion();
    }
    if (o.json) PrintJson(o, app->Model, result);
    else PrintText(o, result);
    return ExitOk;
}

void AddBenchCommand(CLI::App& app, int* exitStatus)
{
    auto options = std::make_shared<BenchOptions>();
    CLI::App* cmd = app.add_subcommand(
        "bench", "Run the test application's Start loop headless and print frames per second, faces per frame "
                 "and each pipeline stage's time and share");
    cmd->footer("fps is the window's rate: frames x 1000 / elapsed milliseconds since the measurement started.\n"
                "Stage times are differences of the whole-millisecond program clock, as the window's gauges\n"
                "use them; their means over many frames are fair. What a frame takes beyond the stages is\n"
                "finishing the picture (glFinish, where the window swaps buffers) and the loop itself.");
    AddSceneOptions(cmd, &options->scene);
    CLI::Option* frames = cmd->add_option("--frames", options->frames, "Frames to measure")
                              ->check(CLI::Range(1, 100000000))->capture_default_str();
    cmd->add_option("--seconds", options->seconds, "Measure for this many seconds instead of a frame count")
        ->check(CLI::Range(0.001, 1000000.0))->excludes(frames);
    cmd->add_option("--warmup", options->warmup, "Frames run before the measurement starts")
        ->check(CLI::Range(0, 100000000))->capture_default_str();
    cmd->add_flag("--no-draw", options->noDraw, "Skip the OpenGL drawing: the engine's pipeline alone, no GL needed");
    cmd->add_flag("--json", options->json, "Print one JSON object on stdout instead of the table");
    cmd->callback([options, exitStatus] { *exitStatus = RunBench(*options); });
}

const CommandRegistration Registered{"bench", AddBenchCommand};

}  // namespace

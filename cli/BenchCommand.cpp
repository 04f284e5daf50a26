// pelvaro-cli bench: the window's Start loop without the window. Each frame
// animates, renders and draws into a headless context exactly as the window
// does; the figures are the window's (rate, faces, stage times) and the
// distribution of the recorded frame times, over one or more runs. Nothing is
// allocated or formatted per frame unless a progress line is due.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Measurement.h"
#include "cli/ResultOutput.h"
#include "cli/SceneSetup.h"
#include "engine/ProgramClock.h"

#ifndef PELVARO_BUILD_TYPE
#define PELVARO_BUILD_TYPE "unknown"
#endif

namespace {

struct BenchOptions {
    SceneOptions scene;
    ContextOptions context;
    MeasureOptions measure;
    bool json = false;
    std::string plot;             // --plot FILE
    std::string compare;          // --compare OLD.json
    double failIfSlower = -1.0;   // --fail-if-slower PCT; < 0: not asked
};

// The window's own figures of one run: the rate label's arithmetic, the last
// frame's faces, and the stage times as the gauges sum them.
struct WindowFigures {
    int32_t frames = 0;
    int32_t elapsedMs = 0;
    float rate = AppModel::RateUnknown;
    uint32_t lastFaces = 0;
    double facesPerFrame = 0.0;
    float orbitRadius = 0.0f;
    double stageMs[6] = {};   // summed over the run's frames
    std::string renderer = "none (--no-draw)";
    std::string glVersion = "none";
    ContextDescription gl;   // platform, device, target, vendor; empty with --no-draw
};

WindowFigures WindowFiguresOf(const RunRecord& run)
{
    WindowFigures w;
    w.frames = int32_t(run.frames.size());
    w.elapsedMs = run.elapsedMs;
    w.rate = run.rate;
    w.lastFaces = run.lastFaces;
    w.orbitRadius = run.orbitRadius;
    w.facesPerFrame = run.frames.empty() ? 0.0 : double(run.totalFaces) / double(run.frames.size());
    for (const FrameRecord& f : run.frames)
        for (int s = 0; s < 6; s++) w.stageMs[s] += f.stageMs[s];
    return w;
}

// A stage's share of the six stages' sum, as the window's gauges divide.
double StageShare(const WindowFigures& r, int stage)
{
    double sum = 0.0;
    for (double ms : r.stageMs) sum += ms;
    return sum > 0.0 ? 100.0 * r.stageMs[stage] / sum : 0.0;
}

double PerFrame(double total, int32_t frames) { return frames > 0 ? total / frames : 0.0; }

class ProgressLine : public RunProgress {
public:
    ProgressLine(bool shown, const MeasureOptions& o) : shown_(shown), o_(o) {}
    // Cheap unless a quarter second has passed since the last line.
    void Frame(int run, int frame, float rate) override
    {
        if (!shown_ || ProgramClockMs() - lastMs_ < 250) return;
        lastMs_ = ProgramClockMs();
        char text[AppModel::RateTextSize];
        AppModel::FormatRate(rate, text);
        std::string runText =
            o_.runs > 1 ? "run " + std::to_string(run + 1) + " of " + std::to_string(o_.runs) + ", " : "";
        if (o_.seconds <= 0.0)
            std::fprintf(stderr, "\r%sframe %d of %d, %s fps ", runText.c_str(), frame, o_.frames, text);
        else std::fprintf(stderr, "\r%sframe %d, %s fps ", runText.c_str(), frame, text);
    }
    void Clear()
    {
        if (shown_) std::fprintf(stderr, "\r\033[K");
    }

private:
    bool shown_;
    const MeasureOptions& o_;
    int32_t lastMs_ = ProgramClockMs();
};

void PrintText(const BenchOptions& o, const WindowFigures& r, const SceneFigures& f)
{
    char rateText[AppModel::RateTextSize];
    AppModel::FormatRate(r.rate, rateText);
    std::printf("scene:     %s\n", o.scene.Describe().c_str());
    if (o.measure.noDraw) std::printf("renderer:  %s\n", r.renderer.c_str());
    else std::printf("renderer:  %s, OpenGL %s\n", r.renderer.c_str(), r.glVersion.c_str());
    const std::string environment = SetMesaVariables();
    if (!environment.empty()) std::printf("environment: %s (as set by the user)\n", environment.c_str());
    if (!o.measure.noDraw)
        std::printf("draw:      %s, each frame completed by %s\n", DrawSubmissionName(o.measure.submission),
                    o.measure.completion == FrameCompletion::Flush ? "glFlush (fill overlaps the next frame)"
                                                                   : "glFinish");
    if (!o.measure.noDraw)
        std::printf("context:   EGL %s%s%s, %s, vendor %s\n", r.gl.platform.c_str(), r.gl.device.empty() ? "" : " ",
                    r.gl.device.c_str(), r.gl.target.c_str(), r.gl.vendor.c_str());
    std::printf("build:     %s, pelvaro %s\n", PELVARO_BUILD_TYPE, PelvaroVersion);
    std::printf("frames:    %d in %d ms (after %d warm-up frames)%s%s\n", r.frames, r.elapsedMs, o.measure.warmup,
                o.measure.noDraw ? ", not drawn" : "", f.runs > 1 ? ", the median run" : "");
    if (r.rate < 0.0f) std::printf("fps:       %s (no millisecond passed)\n", rateText);
    else
        std::printf("fps:       %s (%.1f), the window's rate: frames x 1000 / whole elapsed ms\n", rateText,
                    double(r.rate));
    std::printf("faces:     %u in the last frame, %.1f per frame\n", r.lastFaces, r.facesPerFrame);
    const SeriesSummary& t = f.frameMs;
    std::printf("frame ms:  median %.3f  mean %.3f  p95 %.3f  p99 %.3f  min %.3f  max %.3f  stddev %.3f\n", t.median,
                t.mean, t.p95, t.p99, t.min, t.max, t.stddev);
    std::printf("fps (median frame): %.1f\n", f.fpsMedian);
    if (f.runs > 1)
        std::printf("runs:      %d, median of medians %.3f ms, spread %.3f..%.3f ms (%.1f %%)\n", f.runs,
                    f.spread.median, f.spread.min, f.spread.max, f.spread.percent);
    std::printf("stage                mean ms    p95 ms  share of frame\n");
    for (int s = 0; s < StageLineCount; s++)
        std::printf("%-19s %8.3f  %8.3f  %6.1f%%\n", StageLineNames[s], f.stages[s].meanMs, f.stages[s].p95Ms,
                    f.stages[s].sharePercent);
    double stagesMs = 0.0;
    for (double ms : r.stageMs) stagesMs += ms;
    std::printf("all stages   %8.3f  of %.3f ms per frame\n", PerFrame(stagesMs, r.frames),
                PerFrame(r.elapsedMs, r.frames));
}

nlohmann::ordered_json BenchJson(const BenchOptions& o, const WindowFigures& r, const SceneFigures& f,
                                 const std::string& noise)
{
    using Json = nlohmann::ordered_json;
    char rateText[AppModel::RateTextSize];
    AppModel::FormatRate(r.rate, rateText);
    auto nullable = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
    Json doc{{"schema", ResultSchema}, {"command", "bench"}, {"version", PelvaroVersion}};
    doc["scene"] = Json{{"layout", o.scene.layout},
                        {"solid", o.scene.solid},
                        {"shading", o.scene.shading},
                        {"rotate", o.scene.rotate},
                        {"move_camera", !o.scene.noMoveCamera},
                        {"orbit", double(r.orbitRadius)},
                        {"color", nullable(o.scene.color)},
                        {"lightmap_color", nullable(o.scene.lightmapColor)},
                        {"model", nullable(o.scene.model)},
                        {"fit", o.scene.fit}};
    doc["draw"] = !o.measure.noDraw;
    doc["submission"] = o.measure.noDraw ? Json(nullptr) : Json(DrawSubmissionName(o.measure.submission));
    doc["completion"] = o.measure.noDraw ? Json(nullptr) : Json(FrameCompletionName(o.measure.completion));
    doc["frames"] = r.frames;
    doc["warmup"] = o.measure.warmup;
    doc["elapsed_ms"] = r.elapsedMs;
    doc["ms_per_frame"] = PerFrame(r.elapsedMs, r.frames);
    doc["fps"] = r.rate < 0.0f ? Json(nullptr) : Json(double(r.rate));
    doc["fps_text"] = rateText;
    doc["faces_last_frame"] = r.lastFaces;
    doc["faces_per_frame"] = r.facesPerFrame;
    Json stages = Json::object();
    for (int s = 0; s < 6; s++)
        stages[StageLineKeys[s]] =
            Json{{"ms_per_frame", PerFrame(r.stageMs[s], r.frames)}, {"share_percent", StageShare(r, s)}};
    doc["stages"] = stages;
    doc["renderer"] = r.renderer;
    doc["gl_version"] = r.glVersion;
    doc["gl_vendor"] = nullable(r.gl.vendor);
    doc["egl_platform"] = nullable(r.gl.platform);
    doc["egl_device"] = nullable(r.gl.device);
    doc["gl_target"] = nullable(r.gl.target);
    doc["build_type"] = PELVARO_BUILD_TYPE;
    doc["repeat"] = o.measure.runs;
    doc["noise"] = nullable(noise);
    doc["scenes"] = Json::array({SceneJson(f)});
    return doc;
}

int RunBench(const BenchOptions& o)
{
    std::string error;
    ResultFile old;
    if (!o.compare.empty() && !ReadResultFile(o.compare, &old, &error)) return CommandError("bench", error);
    HeadlessGLContext context;
    if (!o.measure.noDraw && !CreatePanelContext(&context, o.context, &error))
        return CommandError("bench", "no headless OpenGL context: " + error + " (--no-draw runs the engine alone)");
    std::vector<RunRecord> runs;
    ProgressLine progress(isatty(STDERR_FILENO) == 1, o.measure);
    const bool measured = MeasureRuns(o.scene, o.measure, &runs, &progress, &error);
    progress.Clear();
    if (!measured) return CommandError("bench", error);
    size_t median = 0;
    const SceneFigures figures = FiguresOf(o.scene.Describe(), o.measure, runs, &median);
    WindowFigures window = WindowFiguresOf(runs[median]);
    if (!o.measure.noDraw) {
        window.gl = DescribePanelContext();
        window.renderer = window.gl.renderer;
        window.glVersion = window.gl.version;
    }
    const std::string noise = NoiseVerdict(figures.spread);
    Comparison comparison;
    if (!o.compare.empty()) {
        ResultFile now;
        now.command = "bench";
        now.scenes.push_back(ComparedFigure{figures.name, figures.fpsMedian, figures.fps});
        comparison = Compare(now, old);
    }
    if (o.json) {
        nlohmann::ordered_json doc = BenchJson(o, window, figures, noise);
        doc["machine"] = MachineJson(o.measure.noDraw);
        if (!o.compare.empty()) doc["comparison"] = ComparisonJson(comparison, o.compare);
        std::printf("%s\n", doc.dump().c_str());
    } else {
        PrintText(o, window, figures);
        if (!o.compare.empty()) PrintComparison(stdout, comparison, o.compare);
    }
    if (!noise.empty()) std::fprintf(stderr, "pelvaro-cli bench: %s; %s\n", noise.c_str(), NoiseHint().c_str());
    if (!o.plot.empty()) {
        std::vector<double> frameMs;
        for (const FrameRecord& f : runs[median].frames) frameMs.push_back(f.frameMs);
        FramePlot plot;
        plot.title = figures.name;
        plot.subtitle = MachineLine(o.measure.noDraw) + "; " + std::to_string(figures.framesPerRun) + " frames" +
                        (figures.runs > 1 ? ", the median of " + std::to_string(figures.runs) + " runs" : "");
        plot.frameMs = frameMs.data();
        plot.count = frameMs.size();
        plot.medianMs = figures.frameMs.median;
        plot.p95Ms = figures.frameMs.p95;
        for (int s = 0; s < StageLineCount; s++) plot.sharePercent[s] = figures.stages[s].sharePercent;
        if (!WritePlotFile(o.plot, plot, &error)) return CommandError("bench", error);
    }
    if (o.failIfSlower >= 0.0 && SlowerThan(comparison, o.failIfSlower)) return ExitSlower;
    return ExitOk;
}

void AddBenchCommand(CLI::App& app, int* exitStatus)
{
    auto options = std::make_shared<BenchOptions>();
    CLI::App* cmd =
        app.add_subcommand("bench",
                           "Run the test application's Start loop headless and print frames per second, the frame-time "
                           "distribution, faces per frame and each pipeline stage's time and share");
    cmd->footer(
        "Every measured frame's wall time is read from the steady clock (sub-microsecond) into a buffer made\n"
        "before the run. From it: median, mean, p95, p99 (nearest rank: a frame time that occurred), min,\n"
        "max, standard deviation, and fps from the median frame. \"fps\" is the window's rate beside them:\n"
        "frames x 1000 / whole elapsed milliseconds. Stage times come from the engine's stage clock; a\n"
        "stage's share is its mean over the mean frame, and \"outside the stages\" is the rest of the frame\n"
        "(finishing the picture, and the loop itself), so the\n"
        "seven shares add up to 100 %. With --repeat N each run sets the scene up afresh and warms up on its\n"
        "own; the figures are of the median run, the spread is that of the runs' medians, and a line on\n"
        "stderr says when the runs disagree by more than 5 %.\n"
        "--complete finish (glFinish) puts each frame's whole fill in that frame; flush (glFlush) lets the fill\n"
        "overlap the next frame's engine work, as the window's buffer swap does (see the README for which\n"
        "one predicts the window's rate on this machine).\n"
        "--compare OLD.json judges each scene present in both results: \"faster\" or \"slower\" only when\n"
        "the two fps intervals (the slowest to fastest run, or for a single run the middle half of its\n"
        "frames) do not overlap, \"same within noise\" otherwise. Exit status: 0, 1 for a bad file or a\n"
        "failed write, 2 for a usage error, 3 when --fail-if-slower finds a scene slower by more than PCT.");
    AddSceneOptions(cmd, &options->scene);
    AddContextOptions(cmd, &options->context);
    MeasureOptions& m = options->measure;
    CLI::Option* frames = cmd->add_option("--frames", m.frames, "Frames to measure in each run")
                              ->check(CLI::Range(1, 100000000))
                              ->capture_default_str();
    cmd->add_option("--seconds", m.seconds, "Measure each run for this many seconds instead of a frame count")
        ->check(CLI::Range(0.001, 1000000.0))
        ->excludes(frames);
    cmd->add_option("--warmup", m.warmup, "Frames run before each run's measurement starts")
        ->check(CLI::Range(0, 100000000))
        ->capture_default_str();
    cmd->add_option("--repeat", m.runs, "Independent runs of the scene, each set up afresh after its own warm-up")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    CLI::Option* noDraw =
        cmd->add_flag("--no-draw", m.noDraw, "Skip the OpenGL drawing: the engine's pipeline alone, no GL needed");
    AddDrawOption(cmd, &m.submission);
    cmd->get_option("--draw")->excludes(noDraw);
    cmd->add_option_function<std::string>(
           "--complete", [&m](const std::string& name) { ParseFrameCompletion(name, &m.completion); },
           "End each frame with glFinish (finish, default) or glFlush (flush: the fill overlaps the next frame)")
        ->check(CLI::IsMember({"finish", "flush"}))
        ->excludes(noDraw);
    cmd->add_flag("--json", options->json, "Print one JSON object (schema 1) on stdout instead of the table");
    cmd->add_option("--plot", options->plot, "Write the frame times and stage shares as a plot (.png, .svg or .pdf)")
        ->check(PlotFileName());
    CLI::Option* compare =
        cmd->add_option("--compare", options->compare, "Compare with a result of bench --json or suite --out");
    cmd->add_option("--fail-if-slower", options->failIfSlower,
                    "With --compare: exit 3 when a scene is judged slower by more than PCT per cent")
        ->check(CLI::Range(0.0, 100.0))
        ->needs(compare);
    cmd->callback([options, exitStatus] { *exitStatus = RunBench(*options); });
}

const CommandRegistration Registered{"bench", AddBenchCommand};

}   // namespace

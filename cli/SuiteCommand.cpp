// pelvaro-cli suite: the benchmark in one command. A fixed list of scenes,
// each measured in repeated runs; one row per scene, and one score: the
// geometric mean of the scenes' median fps.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "cli/Commands.h"
#include "cli/Measurement.h"
#include "cli/ResultOutput.h"
#include "cli/SceneSetup.h"

namespace {

using Clock = std::chrono::steady_clock;

struct SuiteOptions {
    int repeat = 3;
    bool quick = false;
    int frames = 0;   // > 0: every scene measures this many frames per run
    std::vector<std::string> models;
    bool fit = false;
    DrawSubmission submission = DrawSubmission::PerFace;   // --draw, every scene
    std::string out, plot, compare;
    double failIfSlower = -1.0;
    ContextOptions context;
};

// Frames and warm-up per run: one lap of the "1000 Objects" camera (2 pi /
// 0.025 = 251 frames) for the big layout, and a thousand frames for the small
// ones, which take a twentieth of the time each.
constexpr int BigFrames = 250, BigWarmup = 25, SmallFrames = 1000, SmallWarmup = 100;
constexpr int QuickDivisor = 10;
// The whole suite's time budget: each run ends at its frames or at its share of this.
constexpr double BudgetSeconds = 170.0, QuickBudgetSeconds = 8.0;

struct SuiteScene {
    SceneOptions scene;
    MeasureOptions measure;
};

// The fixed list: the three layouts in each shading with the dodecahedron and
// Rotate on; the other four solids at "1000 Objects", flat (the dodecahedron's
// is the second scene already); then one scene per --model.
std::vector<SuiteScene> SuiteScenes(const SuiteOptions& o)
{
    std::vector<SceneOptions> scenes;
    for (int layout : {1000, 10, 1})
        for (const char* shading : {"none", "flat", "gouraud"}) {
            SceneOptions s;
            s.layout = layout;
            s.shading = shading;
            s.rotate = true;
            scenes.push_back(s);
        }
    for (const char* solid : {"tetrahedron", "cube", "octahedron", "icosahedron"}) {
        SceneOptions s;
        s.layout = 1000;
        s.solid = solid;
        s.rotate = true;
        scenes.push_back(s);
    }
    for (const std::string& model : o.models) {
        SceneOptions s;
        s.model = model;
        s.fit = o.fit;
        s.rotate = true;
        scenes.push_back(s);
    }
    std::vector<SuiteScene> list;
    const double budget = o.quick ? QuickBudgetSeconds : BudgetSeconds;
    for (const SceneOptions& s : scenes) {
        const bool big = s.layout == 1000 || !s.model.empty();
        MeasureOptions m;
        m.frames = o.frames > 0 ? o.frames : (big ? BigFrames : SmallFrames) / (o.quick ? QuickDivisor : 1);
        m.warmup = (big ? BigWarmup : SmallWarmup) / (o.quick ? QuickDivisor : 1);
        m.runs = o.repeat;
        m.submission = o.submission;
        if (o.frames <= 0) m.maxRunSeconds = budget / double(scenes.size() * size_t(o.repeat));
        list.push_back(SuiteScene{s, m});
    }
    return list;
}

// "scene k of n: name, run r of R, about S s left" on stderr when it is a terminal.
class SuiteProgress : public RunProgress {
public:
    SuiteProgress(size_t scenes, int repeat) : shown_(isatty(STDERR_FILENO) == 1), scenes_(scenes), repeat_(repeat) {}
    void Scene(size_t index, const std::string& name)
    {
        index_ = index, name_ = name;
        Frame(0, 0, 0.0f);
    }
    void Frame(int run, int, float) override
    {
        if (!shown_) return;
        const Clock::time_point now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(250) && run == run_) return;
        last_ = now;
        run_ = run;
        const double done = double(index_ * size_t(repeat_) + size_t(run));
        const double total = double(scenes_ * size_t(repeat_));
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        std::string left =
            done > 0 ? ", about " + std::to_string(int(elapsed / done * (total - done) + 0.5)) + " s left" : "";
        std::fprintf(stderr, "\r\033[Kscene %zu of %zu: %s, run %d of %d%s", index_ + 1, scenes_, name_.c_str(),
                     run + 1, repeat_, left.c_str());
    }
    void Clear()
    {
        if (shown_) std::fprintf(stderr, "\r\033[K");
    }

private:
    bool shown_;
    size_t scenes_;
    int repeat_;
    size_t index_ = 0;
    int run_ = -1;
    std::string name_;
    Clock::time_point start_ = Clock::now(), last_;
};

std::string UtcDate()
{
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    return text;
}

void PrintRows(const std::vector<SceneFigures>& figures, const ScoreFigures& score)
{
    std::printf("%-58s %9s %8s %8s %7s %9s %7s\n", "scene", "fps", "p95 ms", "p99 ms", "spread", "faces", "engine");
    for (const SceneFigures& f : figures)
        std::printf("%-58s %9.1f %8.3f %8.3f %6.1f%% %9.1f %6.1f%%\n", f.name.c_str(), f.fpsMedian, f.frameMs.p95,
                    f.frameMs.p99, f.spread.percent, f.facesPerFrame, f.enginePercent);
    std::printf("score: %.1f (geometric mean of the %zu scenes' median fps; runs give %.1f..%.1f)\n", score.score,
                figures.size(), score.interval.low, score.interval.high);
}

nlohmann::ordered_json OptionsJson(const SuiteOptions& o)
{
    return nlohmann::ordered_json{{"repeat", o.repeat}, {"quick", o.quick}, {"frames", o.frames},
                                  {"models", o.models}, {"fit", o.fit},     {"draw", DrawSubmissionName(o.submission)}};
}

// A scene's name without what every suite scene shares, for the plot's labels.
std::string ShortName(std::string name)
{
    const std::string shared = ", rotate, moving camera";
    const size_t at = name.find(shared);
    if (at != std::string::npos) name.erase(at, shared.size());
    return name;
}

int RunSuite(const SuiteOptions& o)
{
    std::string error;
    ResultFile old;
    if (!o.compare.empty() && !ReadResultFile(o.compare, &old, &error)) return CommandError("suite", error);
    HeadlessGLContext context;
    if (!CreatePanelContext(&context, o.context, &error))
        return CommandError("suite", "no headless OpenGL context: " + error);
    const std::vector<SuiteScene> scenes = SuiteScenes(o);
    const Clock::time_point start = Clock::now();
    SuiteProgress progress(scenes.size(), o.repeat);
    std::vector<SceneFigures> figures;
    nlohmann::ordered_json sceneJson = nlohmann::ordered_json::array(), noise = nlohmann::ordered_json::array();
    for (size_t i = 0; i < scenes.size(); i++) {
        const std::string name = scenes[i].scene.Describe();
        progress.Scene(i, name);
        std::vector<RunRecord> runs;
        if (!MeasureRuns(scenes[i].scene, scenes[i].measure, &runs, &progress, &error)) {
            progress.Clear();
            return CommandError("suite", error);
        }
        size_t median = 0;
        figures.push_back(FiguresOf(name, scenes[i].measure, runs, &median));
        sceneJson.push_back(SceneJson(figures.back()));
        const std::string verdict = NoiseVerdict(figures.back().spread);
        if (!verdict.empty()) noise.push_back(name + ": " + verdict);
    }
    progress.Clear();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const ScoreFigures score = ScoreOf(figures);
    PrintRows(figures, score);
    std::printf("duration: %.1f s, drawn %s\n", seconds, DrawSubmissionName(o.submission));
    for (const auto& line : noise) std::fprintf(stderr, "pelvaro-cli suite: %s\n", line.get<std::string>().c_str());
    if (!noise.empty()) std::fprintf(stderr, "pelvaro-cli suite: %s\n", NoiseHint().c_str());
    ResultFile now;
    now.command = "suite";
    for (const SceneFigures& f : figures) now.scenes.push_back(ComparedFigure{f.name, f.fpsMedian, f.fps});
    now.hasScore = true;
    now.score = ComparedFigure{"score", score.score, score.interval};
    Comparison comparison;
    if (!o.compare.empty()) {
        comparison = Compare(now, old);
        PrintComparison(stdout, comparison, o.compare);
    }
    if (!o.out.empty()) {
        nlohmann::ordered_json doc{{"schema", ResultSchema},      {"command", "suite"},
                                   {"version", PelvaroVersion},   {"date", UtcDate()},
                                   {"duration_seconds", seconds}, {"machine", MachineJson(false)},
                                   {"options", OptionsJson(o)},   {"scenes", sceneJson},
                                   {"score", ScoreJson(score)},   {"noise", noise}};
        if (!o.compare.empty()) doc["comparison"] = ComparisonJson(comparison, o.compare);
        if (!WriteJsonFile(o.out, doc, &error)) return CommandError("suite", error);
    }
    if (!o.plot.empty()) {
        SuitePlot plot;
        plot.title = "pelvaro-cli suite: " + std::to_string(figures.size()) + " scenes, " + std::to_string(o.repeat) +
                     " runs each" + (o.quick ? " (--quick)" : "");
        plot.subtitle = MachineLine(false);
        plot.title += ", Rotate on, camera moving";
        for (const SceneFigures& f : figures) {
            plot.names.push_back(ShortName(f.name));
            plot.fps.push_back(f.fpsMedian);
            plot.low.push_back(f.fps.low);
            plot.high.push_back(f.fps.high);
        }
        plot.score = score.score;
        if (!WritePlotFile(o.plot, plot, &error)) return CommandError("suite", error);
    }
    if (o.failIfSlower >= 0.0 && SlowerThan(comparison, o.failIfSlower)) return ExitSlower;
    return ExitOk;
}

void AddSuiteCommand(CLI::App& app, int* exitStatus)
{
    auto options = std::make_shared<SuiteOptions>();
    CLI::App* cmd = app.add_subcommand("suite", "Run the benchmark's fixed list of scenes and print one score");
    cmd->footer(
        "Scenes, each with Rotate on and the camera moving:\n"
        "  1-9   \"1000 Objects\", \"10 Objects\", \"1 Object\" of dodecahedra, each in none, flat and gouraud shading\n"
        "  10-13 tetrahedra, cubes, octahedra, icosahedra at \"1000 Objects\", flat\n"
        "  then  one scene per --model FILE (\"10 Objects\" camera, flat)\n"
        "Each run sets its scene up afresh and warms up first: 250 measured frames after 25 for \"1000 Objects\"\n"
        "and models, 1000 after 100 for the small layouts; a run also ends at its share of a 170 s budget,\n"
        "so the suite takes at most about 3 minutes. --quick measures a tenth of the frames within 8 s.\n"
        "Per scene: fps from the median of the runs' median frame times, p95 and p99 frame time, the spread\n"
        "of the runs' medians, faces per frame, and the share of the frame spent in the engine's stages.\n"
        "score = the geometric mean of the scenes' median fps: each scene counts by its ratio, so a 10 %\n"
        "gain anywhere moves the score alike.\n"
        "--compare and --fail-if-slower work as for bench; the score is judged like a scene.");
    cmd->add_option("--repeat", options->repeat, "Runs per scene")->check(CLI::Range(1, 1000))->capture_default_str();
    AddDrawOption(cmd, &options->submission);
    AddContextOptions(cmd, &options->context);
    cmd->add_flag("--quick", options->quick, "A first look in a few seconds: a tenth of the frames");
    cmd->add_option("--frames", options->frames, "Measure this many frames in every run (no time budget)")
        ->check(CLI::Range(1, 100000000));
    CLI::Option* models = cmd->add_option("--model", options->models, "Add a scene of this .3ds file (repeatable)");
    cmd->add_flag("--fit", options->fit, "Centre and scale the --model scenes' models for the camera")->needs(models);
    cmd->add_option("--out", options->out, "Write every figure, the machine and the options as JSON (schema 1)");
    cmd->add_option("--plot", options->plot, "Write the scenes' fps and the score as a plot (.png, .svg or .pdf)")
        ->check(PlotFileName());
    CLI::Option* compare =
        cmd->add_option("--compare", options->compare, "Compare with a result of suite --out or bench --json");
    cmd->add_option("--fail-if-slower", options->failIfSlower,
                    "With --compare: exit 3 when a scene or the score is judged slower by more than PCT per cent")
        ->check(CLI::Range(0.0, 100.0))
        ->needs(compare);
    cmd->callback([options, exitStatus] { *exitStatus = RunSuite(*options); });
}

const CommandRegistration Registered{"suite", AddSuiteCommand};

}   // namespace

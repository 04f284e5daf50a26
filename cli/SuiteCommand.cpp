// pelvaro-cli suite: the benchmark in one command. A fixed list of scenes,
// measured in rounds; one row per scene, and one score: the geometric mean of
// the scenes' headline fps.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/ProgressLine.h"
#include "measure/Benchmark.h"
#include "measure/Machine.h"
#include "results/Plot.h"
#include "results/Report.h"

namespace {

struct SuiteOptions {
    int repeat = 6;   // rounds
    uint64_t seed = 0;
    bool quick = false;
    int frames = 0;   // > 0: every scene measures this many frames per run
    std::vector<std::string> models;
    bool fit = false;
    DrawSubmission submission = DrawSubmission::PerFace;   // --draw, every scene
    std::string out, plot, compare, baseline, label, exportMarkdown;
    double failIfSlower = -1.0;
    double minimumEffect = DefaultMinimumEffect;   // --min-effect, as a share
    ContextOptions context;
};

// Frames and warm-up per run: 100 frames (two fifths of a lap of the "1000
// Objects" camera) for the big layout and the models, 400 for the small
// layouts, which take a twentieth of the time each. Every run of a scene
// measures the same frames of the path; the time cap below only shortens runs
// on a machine several times slower than this one.
constexpr int BigFrames = 100, BigWarmup = 20, SmallFrames = 400, SmallWarmup = 40;
constexpr int QuickDivisor = 10, QuickRounds = 3;
// The whole suite's time budget. The rounds of every scene fill PlannedShare
// of it: at least the asked rounds, then more whole rounds while one still
// fits, up to MaxRounds (each run ends at its frames, or at its share of the
// asked rounds: a cap for machines several times slower than this one).
constexpr double BudgetSeconds = 170.0, QuickBudgetSeconds = 8.0, PlannedShare = 0.75;
constexpr int MaxRounds = 30;
// Against a baseline build with the worker command: a fixed number of pairs
// of turns per scene (13 scenes x 120 pairs x 2 turns of about TurnMs: some
// 130 s of turns, within twice a suite's time). Against an older baseline
// every run is a whole process and the rounds run both builds: 12 rounds of
// half the frames, the fewest whose signed-rank interval can be bounded when
// the suite's 14 decisions share 1 % (2^-12 <= 1 % / 14 / 2).
constexpr int BaselinePairs = 120, QuickBaselinePairs = 6;
// The pairs are taken by this many pairs of worker processes in turn, each
// started afresh; the verdicts rest on the blocks' median ratios, and 12 are
// the fewest whose interval can be bounded when 14 decisions share 1 %.
constexpr int BaselineBlocks = 12, QuickBaselineBlocks = 2;
constexpr int BaselineRounds = 12, BaselineDivisor = 2;

// The fixed list: the three layouts in each shading with the dodecahedron and
// Rotate on; the other four solids at "1000 Objects", flat (the dodecahedron's
// is the second scene already); then one scene per --model.
std::vector<SessionScene> SuiteScenes(const SuiteOptions& o, int rounds)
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
    std::vector<SessionScene> list;
    const double budget = (o.quick ? QuickBudgetSeconds : BudgetSeconds) * PlannedShare;
    for (const SceneOptions& s : scenes) {
        const bool big = s.layout == 1000 || !s.model.empty();
        MeasureOptions m;
        const int divisor = (o.quick ? QuickDivisor : 1) * (o.baseline.empty() ? 1 : BaselineDivisor);
        m.frames = o.frames > 0 ? o.frames : (big ? BigFrames : SmallFrames) / divisor;
        m.warmup = (big ? BigWarmup : SmallWarmup) / (o.quick ? QuickDivisor : 1);
        m.submission = o.submission;
        // Runs in processes of their own measure their frames whole: both
        // builds must draw the same frames of the camera's path.
        if (o.frames <= 0 && o.baseline.empty()) m.maxRunSeconds = budget / double(scenes.size() * size_t(rounds));
        list.push_back(SessionScene{s.Describe(), s, m});
    }
    return list;
}

void PrintRows(const std::vector<SceneFigures>& figures, const ScoreFigures& score)
{
    std::printf("%-58s %9s %9s %7s %8s %9s %7s\n", "scene", "fps", "best", "spread", "p95 ms", "faces", "engine");
    for (const SceneFigures& f : figures) {
        const RunFigures* median = MedianRun(f);
        std::printf("%-58s %9.1f %9.1f %6.1f%%", f.name.c_str(), HeadlineFps(f), RunRangeOf(f.spread).high, f.spread.percent);
        if (f.hasFrames) std::printf(" %8.3f", f.frameMs.p95);
        else std::printf(" %8s", "-");
        std::printf(" %9.1f", median != nullptr ? median->facesPerFrame : 0.0);
        if (f.hasFrames) std::printf(" %6.1f%%\n", f.enginePercent);
        else std::printf(" %7s\n", "-");
    }
    std::printf("score: %.1f (geometric mean of the %zu scenes' fps, each its median run)\n", score.score,
                figures.size());
}

nlohmann::ordered_json OptionsJson(const SuiteOptions& o, int rounds)
{
    return nlohmann::ordered_json{
        {"repeat", rounds},
        {"quick", o.quick},
        {"frames", o.frames},
        {"models", o.models},
        {"fit", o.fit},
        {"draw", DrawSubmissionName(o.submission)},
        {"baseline", o.baseline.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(o.baseline)}};
}

// A scene's name without what every suite scene shares, for the plot's labels.
std::string ShortName(std::string name)
{
    const std::string shared = ", rotate, moving camera";
    const size_t at = name.find(shared);
    if (at != std::string::npos) name.erase(at, shared.size());
    return name;
}

SuitePlot PlotOf(const SuiteOptions& o, const BenchmarkOutcome& out)
{
    SuitePlot plot;
    plot.title = "pelvaro-cli suite: " + std::to_string(out.scenes.size()) + " scenes in " +
                 std::to_string(out.session.rounds) + " rounds" + (o.quick ? " (--quick)" : "") +
                 ", Rotate on, camera moving";
    plot.subtitle = MachineLine(false);
    for (const SceneFigures& f : out.scenes) {
        plot.names.push_back(ShortName(f.name));
        plot.fps.push_back(HeadlineFps(f));
        const FpsInterval range = RunRangeOf(f.spread);
        plot.low.push_back(range.low);
        plot.high.push_back(range.high);
        std::vector<double> runs;
        for (const RunFigures& r : f.runs) runs.push_back(FpsOfMs(r.medianMs));
        plot.runFps.push_back(runs);
    }
    plot.score = out.score.score;
    return plot;
}

// rounds: rounds, or pairs with a baseline; processRounds: the rounds of a
// baseline without the worker command (0: rounds); fill: more whole rounds
// within the budget.
int RunSuite(SuiteOptions o, int rounds, int processRounds, bool fill)
{
    std::string error;
    HeadlessGLContext context;
    if (!CreatePanelContext(&context, o.context, &error))
        return CommandError("suite", "no headless OpenGL context: " + error);
    if (o.seed == 0) o.seed = NewSeed();
    BenchmarkOptions b;
    b.command = "suite";
    b.label = o.label;
    b.compare = o.compare;
    b.minimumEffect = o.minimumEffect;
    b.session.rounds = rounds;
    b.session.seed = o.seed;
    b.session.baseline = o.baseline;
    b.session.context = o.context;
    b.session.processRounds = processRounds;
    b.session.turnFrames = o.frames;
    b.session.blocks = o.quick ? QuickBaselineBlocks : BaselineBlocks;
    if (fill) {
        b.session.fillSeconds = (o.quick ? QuickBudgetSeconds : BudgetSeconds) * PlannedShare;
        b.session.maxRounds = MaxRounds;
    }
    b.options = OptionsJson(o, rounds);
    std::fprintf(stderr, "pelvaro-cli suite: seed %llu (--seed %llu runs the rounds in the same order)\n",
                 static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(o.seed));
    ProgressLine progress;
    BenchmarkOutcome out;
    const bool measured = RunBenchmark(SuiteScenes(o, rounds), b, &progress, &out, &error);
    progress.Clear();
    if (!measured) return CommandError("suite", error);
    PrintRows(out.scenes, out.score);
    std::printf("machine: %s\n", MachineLine(out).c_str());
    std::printf("duration: %.1f s, %d rounds, seed %llu, drawn %s\n", out.session.seconds, out.session.rounds,
                static_cast<unsigned long long>(o.seed), DrawSubmissionName(o.submission));
    for (const std::string& line : out.noise) std::fprintf(stderr, "pelvaro-cli suite: %s\n", line.c_str());
    if (!out.noise.empty()) std::fprintf(stderr, "pelvaro-cli suite: %s\n", NoiseHint().c_str());
    for (const std::string& note : out.notes) std::fprintf(stderr, "pelvaro-cli suite: %s\n", note.c_str());
    if (out.compared) PrintComparison(stdout, out.comparison);
    if (!o.out.empty() && !WriteJsonFile(o.out, ResultDocument(b, out), &error)) return CommandError("suite", error);
    if (!o.plot.empty() && !WritePlotFile(o.plot, PlotOf(o, out), &error)) return CommandError("suite", error);
    if (!o.exportMarkdown.empty() && !ExportMarkdown(o.exportMarkdown, ResultDocument(b, out), &error))
        return CommandError("suite", error);
    if (o.failIfSlower >= 0.0 && SlowerThan(out.comparison, o.failIfSlower)) return ExitSlower;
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
        "The scenes run in rounds: each round runs every scene once, in an order drawn from the seed, so that\n"
        "a spell of other load on the machine touches every scene alike. Each run sets its scene up afresh,\n"
        "warms up, and measures 100 frames (\"1000 Objects\" and models) or 400 (the small layouts), its\n"
        "engine's thread pinned to each allowed CPU in turn. At least 6 rounds run, then more whole rounds\n"
        "(up to 30) while they fit in three quarters of a 170 s budget, so the suite takes 2 to 3 minutes\n"
        "(a run also ends at its share of 6 rounds' time: a cap for much slower machines). --quick measures\n"
        "a tenth of the frames in 3 or more rounds within 8 s. --repeat N runs exactly N rounds.\n"
        "Per scene: fps of its median run (the headline: it does not move with the number of runs), of its\n"
        "best run, the spread of the runs' medians, the median run's p95 frame time, faces per frame, and the\n"
        "share of the frame spent in the engine's stages. score = the geometric mean of the scenes' headline\n"
        "fps.\n" +
        MachineHelp() +
        "--compare OLD.json and --baseline OTHER/pelvaro-cli judge every scene and the score together.\n" +
        VerdictHelp() +
        "With --baseline both builds stay resident as workers pinned to one CPU (the last allowed), every\n"
        "scene set up and warmed up in each, and take turns: a round is one pair of turns per scene, in the\n"
        "round's order, which build goes first in a pair drawn from the seed, each turn the scene's next\n"
        "frames along its camera path (the same frames in both), about " + std::to_string(int(TurnMs)) + " ms of them (--frames N:\n"
        "N frames a turn), with a probe of the machine before each pair. " + std::to_string(BaselinePairs) +
        " pairs per scene (" + std::to_string(QuickBaselinePairs) + " with\n"
        "--quick, N with --repeat N), fixed before the first, taken by " + std::to_string(BaselineBlocks) +
        " pairs of workers in turn (" + std::to_string(QuickBaselineBlocks) + " with --quick), each started\n"
        "afresh, whose blocks' median ratios the verdicts rest on. A baseline without the worker command runs\n"
        "each run as a whole process instead, " + std::to_string(BaselineRounds) + " rounds of half the frames (" +
        std::to_string(QuickRounds) + " with --quick, N with --repeat N).\n"
        "--fail-if-slower PCT exits 3 when a scene or the score is judged slower by more than PCT.");
    CLI::Option* repeat =
        cmd->add_option("--repeat", options->repeat,
                        "Rounds: runs per scene, exactly (default: at least 6, 3 with --quick, and more while the "
                        "budget allows; with --baseline: pairs per scene, " + std::to_string(BaselinePairs) + ")")
            ->check(CLI::Range(1, 1000));
    cmd->add_option("--seed", options->seed, "Seed of the rounds' order (printed and stored; replays a session)")
        ->check(CLI::Range(uint64_t(1), uint64_t(UINT64_MAX)));
    AddDrawOption(cmd, &options->submission);
    AddContextOptions(cmd, &options->context);
    CLI::Option* quick =
        cmd->add_flag("--quick", options->quick, "A first look in a few seconds: a tenth of the frames");
    cmd->add_option("--frames", options->frames, "Measure this many frames in every run (no time budget)")
        ->check(CLI::Range(1, 100000000));
    CLI::Option* models = cmd->add_option("--model", options->models, "Add a scene of this .3ds file (repeatable)");
    cmd->add_flag("--fit", options->fit, "Centre and scale the --model scenes' models for the camera")->needs(models);
    cmd->add_option("--out", options->out, "Write every figure, every run, the machine and the options as JSON");
    cmd->add_option("--label", options->label, "A short name for this result, stored in it (for report)");
    cmd->add_option("--export-markdown", options->exportMarkdown,
                    "Write the scenes' fps as report's Markdown table of this one result");
    cmd->add_option("--plot", options->plot,
                    "Write the scenes' fps, their runs and the score as a plot (.png, .svg or .pdf)")
        ->check(PlotFileName());
    CLI::Option* compare =
        cmd->add_option("--compare", options->compare, "Compare with a result of suite --out or bench --json");
    CLI::Option* baseline =
        cmd->add_option("--baseline", options->baseline,
                        "Compare with another pelvaro-cli, the two taking turns in pairs on one CPU")
            ->excludes(compare);
    AddMinimumEffectOption(cmd, &options->minimumEffect);
    cmd->add_option("--fail-if-slower", options->failIfSlower,
                    "With --compare or --baseline: exit 3 when a scene or the score is judged slower by more than PCT "
                    "per cent")
        ->check(CLI::Range(0.0, 100.0));
    cmd->callback([options, exitStatus, compare, baseline, quick, repeat] {
        if (options->failIfSlower >= 0.0 && compare->count() == 0 && baseline->count() == 0)
            throw CLI::ValidationError("--fail-if-slower", "needs --compare or --baseline");
        const bool paired = !options->baseline.empty();
        int rounds = options->repeat, processRounds = 0;
        if (repeat->count() == 0 && paired) {
            rounds = quick->count() > 0 ? QuickBaselinePairs : BaselinePairs;
            processRounds = quick->count() > 0 ? QuickRounds : BaselineRounds;
        } else if (repeat->count() == 0 && quick->count() > 0)
            rounds = QuickRounds;
        // Rounds given with --repeat are all there is; otherwise more fill the budget.
        *exitStatus = RunSuite(*options, rounds, processRounds, repeat->count() == 0 && options->frames <= 0 && !paired);
    });
}

const CommandRegistration Registered{"suite", AddSuiteCommand};

}   // namespace

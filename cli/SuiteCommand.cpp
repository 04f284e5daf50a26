// pelvaro-cli suite: the benchmark in one command. A fixed list of scenes,
// measured in rounds; one row per scene, and one score: the geometric mean of
// the scenes' headline fps.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/ProgressLine.h"
#include "measure/Machine.h"
#include "measure/Suite.h"
#include "results/Plot.h"

namespace {

// Filled during parsing and read by RunSuite. The settings say what is measured; out and result
// say what becomes of the figures afterwards.
struct SuiteOptions {
    SuiteSettings suite;
    std::string out;   // --out FILE
    ResultOptions result;
};

// The column widths of the rows repeat those of the heading, so change them together. The percent
// columns print %6.1f and a percent sign to fill 7 places.
void PrintRows(const std::vector<SceneFigures>& figures, const ScoreFigures& score)
{
    std::printf("%-58s %9s %9s %7s %8s %9s %7s\n", "scene", "fps", "best", "spread", "p95 ms", "faces", "engine");
    for (const SceneFigures& f : figures) {
        // May be null, in which case the faces column shows 0.0.
        const RunFigures* median = MedianRun(f);
        std::printf("%-58s %9.1f %9.1f %6.1f%%", f.name.c_str(), HeadlineFps(f), RunRangeOf(f.spread).high, f.spread.percent);
        // Scenes without per-frame figures get a dash here and in the engine column, so that a
        // missing figure is not read as zero. A baseline that runs as a whole process shows how
        // figures can come from elsewhere than this process.
        if (f.hasFrames) std::printf(" %8.3f", f.frameMs.p95);
        else std::printf(" %8s", "-");
        std::printf(" %9.1f", median != nullptr ? median->facesPerFrame : 0.0);
        if (f.hasFrames) std::printf(" %6.1f%%\n", f.enginePercent);
        else std::printf(" %7s\n", "-");
    }
    std::printf("score: %.1f (geometric mean of the %zu scenes' fps, each its median run)\n", score.score,
                figures.size());
}

// Makes the context, builds the benchmark from the settings, measures, prints, writes the files
// and leaves the exit status to ExportAndJudge. Results go to standard output; the seed, noise and
// notes go to standard error, so redirected output holds the figures alone.
int RunSuite(const SuiteOptions& o)
{
    std::string error;
    HeadlessGLContext context;
    // The context comes first because the scenes are drawn in it and MachineLine describes it. It
    // is a local, so it lasts until the files are written and the verdict is given.
    if (!CreatePanelContext(&context, o.suite.context, &error))
        return CommandError("suite", "no headless OpenGL context: " + error);
    BenchmarkOptions b = SuiteBenchmark(o.suite);
    ApplyResultOptions(o.result, &b);
    // Printed before measuring starts, so the order of the rounds can be repeated even when the
    // run fails or is interrupted.
    const unsigned long long seed = b.session.seed;
    std::fprintf(stderr, "pelvaro-cli suite: seed %llu (--seed %llu runs the rounds in the same order)\n", seed, seed);
    ProgressLine progress;
    BenchmarkOutcome out;
    // The scenes are built from b's round count, so b must be complete, result options included,
    // before this call.
    const bool measured = RunBenchmark(SuiteScenes(o.suite, b.session.rounds), b, &progress, &out, &error);
    // Clears the progress line on both outcomes, before the table or an error message is printed
    // over it.
    progress.Clear();
    if (!measured) return CommandError("suite", error);
    PrintRows(out.scenes, out.score);
    std::printf("machine: %s\n", MachineLine(out).c_str());
    std::printf("duration: %.1f s, %d rounds, seed %llu, drawn %s\n", out.session.seconds, out.session.rounds, seed,
                DrawSubmissionName(o.suite.submission));
    for (const std::string& line : out.noise) std::fprintf(stderr, "pelvaro-cli suite: %s\n", line.c_str());
    // The hint follows once, after the whole list of noise lines.
    if (!out.noise.empty()) std::fprintf(stderr, "pelvaro-cli suite: %s\n", NoiseHint().c_str());
    for (const std::string& note : out.notes) std::fprintf(stderr, "pelvaro-cli suite: %s\n", note.c_str());
    if (out.compared) PrintComparison(stdout, out.comparison);
    const ResultOptions& r = o.result;
    // The files are written after the figures are printed, so a failed write does not lose a
    // measurement of several minutes. A JSON failure returns at once, and the plot is then not
    // tried.
    if (!o.out.empty() && !WriteJsonFile(o.out, ResultDocument(b, out), &error)) return CommandError("suite", error);
    if (!r.plot.empty() && !WritePlotFile(r.plot, SuitePlotOf(o.suite, out), &error))
        return CommandError("suite", error);
    // Comes last because its status is the command's status: a failed write above returns before
    // the verdict of --fail-if-slower can count.
    return ExportAndJudge("suite", r, b, out);
}

// The suite's scenes, rounds, pairs and budget, under its options: the figures from the constants.
std::string SuiteHelp()
{
    // The compiler joins adjacent literals before + applies, and each + has a std::string on one
    // side. Figures joined with std::to_string follow their constants; those typed into the text,
    // such as the 6 rounds or the 170 s budget, must be edited by hand when the behaviour changes.
    return "Scenes, each with Rotate on and the camera moving:\n"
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
           "frames along its camera path (the same frames in both), about " +
           std::to_string(int(TurnMs)) +
           " ms of them (--frames N:\n"
           "N frames a turn), with a probe of the machine before each pair. " +
           std::to_string(SuiteBaselinePairs) + " pairs per scene (" + std::to_string(SuiteQuickBaselinePairs) +
           " with\n"
           "--quick, N with --repeat N), fixed before the first, taken by " +
           std::to_string(SuiteBaselineBlocks) + " pairs of workers in turn (" +
           std::to_string(SuiteQuickBaselineBlocks) +
           " with --quick), each started\n"
           "afresh, whose blocks' median ratios the verdicts rest on. A baseline without the worker command runs\n"
           "each run as a whole process instead, " +
           std::to_string(SuiteBaselineRounds) + " rounds of half the frames (" + std::to_string(SuiteQuickRounds) +
           " with --quick, N with --repeat N).\n"
           "--fail-if-slower PCT exits 3 when a scene or the score is judged slower by more than PCT.";
}

// Registers the options and returns; the suite runs later, from the callback, once parsing has
// succeeded.
void AddSuiteCommand(CLI::App& app, int* exitStatus)
{
    // The parser holds pointers into this struct after the function has returned; the callback's
    // captured copy keeps it alive.
    auto options = std::make_shared<SuiteOptions>();
    CLI::App* cmd = app.add_subcommand("suite", "Run the benchmark's fixed list of scenes and print one score");
    cmd->footer(SuiteHelp());
    // A reference and not a copy, because the addresses of its fields are handed to the parser
    // below.
    SuiteSettings& suite = options->suite;
    // The range starts at 1, so a typed 0 is refused instead of being mistaken for a default.
    cmd->add_option("--repeat", suite.repeat,
                    "Rounds: runs per scene, exactly (default: at least 6, 3 with --quick, and more while the "
                    "budget allows; with --baseline: pairs per scene, " + std::to_string(SuiteBaselinePairs) + ")")
        ->check(CLI::Range(1, 1000));
    AddSeedOption(cmd, &suite.seed);
    AddDrawOption(cmd, &suite.submission);
    AddContextOptions(cmd, &suite.context);
    cmd->add_flag("--quick", suite.quick, "A first look in a few seconds: a tenth of the frames");
    cmd->add_option("--frames", suite.frames, "Measure this many frames in every run (no time budget)")
        ->check(CLI::Range(1, 100000000));
    // The option is kept so that --fit can require it; the solids' scenes have nothing to fit.
    CLI::Option* models = cmd->add_option("--model", suite.models, "Add a scene of this .3ds file (repeatable)");
    cmd->add_flag("--fit", suite.fit, "Centre and scale the --model scenes' models for the camera")->needs(models);
    cmd->add_option("--out", options->out, "Write every figure, every run, the machine and the options as JSON");
    // The baseline is passed by its own pointer because it is stored in the suite's settings and
    // not in ResultOptions.
    AddResultOptions(cmd, &options->result, &suite.baseline,
                     {"the scenes'", "the scenes' fps, their runs and the score", "suite --out or bench --json",
                      "a scene or the score is"});
    // The check comes before RunSuite so that an objection to the options is raised before minutes
    // of measuring. It sits in the callback because the values it looks at exist only after
    // parsing.
    cmd->callback([options, exitStatus] {
        CheckFailIfSlower(options->result);
        *exitStatus = RunSuite(*options);
    });
}

// AddSuiteCommand has no caller in the unnamed namespace; this object passes its name and address
// on when the program initialises its statics.
const CommandRegistration Registered{"suite", AddSuiteCommand};

}   // namespace

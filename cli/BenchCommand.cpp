// pelvaro-cli bench: the window's Start loop without the window. Each frame
// animates, renders and draws into a headless context exactly as the window
// does; the figures are the window's (rate, faces, stage times) and the
// distribution of the recorded frame times, over one or more runs. Nothing is
// allocated or formatted per frame unless a progress line is due.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/ProgressLine.h"
#include "measure/Bench.h"
#include "measure/Machine.h"
#include "results/Results.h"

namespace {

// The parser writes straight into these fields, and RunBench reads them once parsing is over.
struct BenchOptions {
    BenchSettings bench;
    bool json = false;
    ResultOptions result;
};

// Takes the total as a double, so 1500 ms over 400 frames gives 3.75 and not 3; a run with no
// frames gives 0 instead of a division by zero.
double PerFrame(double total, int frames) { return frames > 0 ? total / frames : 0.0; }

// Needs at least one scene in the outcome, since it takes the front one. Each block prints only
// when its data exists: the renderer and context lines when drawing, the run table for two or more
// runs, the stage table when frames were recorded.
void PrintText(const BenchSettings& o, uint64_t seed, const BenchmarkOutcome& out)
{
    const SceneFigures& f = out.scenes.front();
    const MeasureOptions& m = o.measure;
    std::printf("scene:     %s\n", o.scene.Describe().c_str());
    if (m.noDraw) std::printf("renderer:  none (--no-draw)\n");
    else {
        // Describes the context RunBench created, which must still be alive here; with --no-draw
        // there is none to ask.
        const ContextDescription gl = DescribePanelContext();
        std::printf("renderer:  %s, OpenGL %s\n", gl.renderer.c_str(), gl.version.c_str());
    }
    const std::string environment = SetMesaVariables();
    if (!environment.empty()) std::printf("environment: %s (as set by the user)\n", environment.c_str());
    if (!m.noDraw) {
        const ContextDescription gl = DescribePanelContext();
        std::printf("draw:      %s, each frame completed by %s\n", DrawSubmissionName(m.submission),
                    m.completion == FrameCompletion::Flush ? "glFlush (fill overlaps the next frame)" : "glFinish");
        std::printf("context:   EGL %s%s%s, %s, vendor %s\n", gl.platform.c_str(), gl.device.empty() ? "" : " ",
                    gl.device.c_str(), gl.target.c_str(), gl.vendor.c_str());
    }
    std::printf("build:     %s, pelvaro %s\n", BuildType(), PelvaroVersion);
    // Without a median run the frames, fps and faces lines are left out, while the later blocks
    // still decide for themselves.
    const RunFigures* run = MedianRun(f);
    if (run != nullptr) {
        std::printf("frames:    %d in %d ms (after %d warm-up frames)%s%s\n", run->frames, run->elapsedMs, m.warmup,
                    m.noDraw ? ", not drawn" : "", f.runs.size() > 1 ? ", the median run" : "");
        // A negative rate marks a run too short for the millisecond count to move. Otherwise, by
        // the printed formula, 500 frames in 2000 ms are 250 fps.
        if (run->windowRateFps < 0.0) std::printf("fps:       - (no millisecond passed)\n");
        else
            std::printf("fps:       %.0f (%.1f), the window's rate: frames x 1000 / whole elapsed ms\n",
                        run->windowRateFps, run->windowRateFps);
        std::printf("faces:     %u in the last frame, %.1f per frame\n", run->lastFaces, run->facesPerFrame);
    }
    if (f.hasFrames) {
        const SeriesSummary& t = f.frameMs;
        std::printf("frame ms:  median %.3f  mean %.3f  p95 %.3f  p99 %.3f  min %.3f  max %.3f  stddev %.3f\n",
                    t.median, t.mean, t.p95, t.p99, t.min, t.max, t.stddev);
    }
    std::printf("fps (median frame): %.1f\n", HeadlineFps(f));
    if (f.runs.size() > 1) {
        // The spread is kept in milliseconds per frame, so the best fps comes from converting that
        // range and taking its high end.
        std::printf(
            "runs:      %zu in rounds (seed %llu), median %.1f fps, best %.1f fps, spread %.3f..%.3f ms "
            "(%.1f %%)\n",
            f.runs.size(), static_cast<unsigned long long>(seed), HeadlineFps(f), RunRangeOf(f.spread).high,
            f.spread.min, f.spread.max, f.spread.percent);
        std::printf("machine:   %s%s\n", MachineLine(out).c_str(),
                    out.session.pairing == Pairing::Turns ? "" : " (one scene: its runs' own spread counts)");
        std::printf("run  cpu   start s   median ms      fps\n");
        for (size_t i = 0; i < f.runs.size(); i++) {
            const RunFigures& r = f.runs[i];
            // A negative cpu prints as a dash. The temporary string behind c_str() lives until the
            // whole printf statement ends, so the pointer stays valid for the call.
            std::printf("%3zu  %3s  %8.1f  %10.3f  %7.1f\n", i + 1, r.cpu < 0 ? "-" : std::to_string(r.cpu).c_str(),
                        r.startSeconds, r.medianMs, FpsOfMs(r.medianMs));
        }
    }
    if (!f.hasFrames) return;
    std::printf("stage                mean ms    p95 ms  share of frame\n");
    for (int s = 0; s < StageLineCount; s++)
        std::printf("%-19s %8.3f  %8.3f  %6.1f%%\n", StageLineNames[s], f.stages[s].meanMs, f.stages[s].p95Ms,
                    f.stages[s].sharePercent);
    double stagesMs = 0.0;
    // Stops before StageOutside, so the sum covers the real stages and leaves out the remainder of
    // the frame that the table above also lists.
    for (int s = 0; s < StageOutside; s++) stagesMs += f.stages[s].meanMs;
    const RunRecord* median = MedianRecord(out);
    if (median != nullptr)
        std::printf("all stages   %8.3f  of %.3f ms per frame\n", stagesMs,
                    PerFrame(median->figures.elapsedMs, median->figures.frames));
}

// Runs in a fixed order: context, measurement, report, plot, then export and verdict. The first
// failure ends the command through CommandError, whose value becomes the exit status.
int RunBench(const BenchOptions& o)
{
    std::string error;
    // Declared at function scope so that the context outlasts both the measurement and PrintText,
    // which queries it again.
    HeadlessGLContext context;
    // The noDraw test comes first, so CreatePanelContext is not even tried with --no-draw and the
    // engine can be timed on a machine without OpenGL.
    if (!o.bench.measure.noDraw && !CreatePanelContext(&context, o.bench.context, &error))
        return CommandError("bench", "no headless OpenGL context: " + error + " (--no-draw runs the engine alone)");
    BenchmarkOptions b = BenchBenchmark(o.bench);
    // Applied on top of the options BenchBenchmark has just built, so it has to follow that call.
    ApplyResultOptions(o.result, &b);
    ProgressLine progress;
    BenchmarkOutcome out;
    const bool measured = RunBenchmark(BenchScenes(o.bench), b, &progress, &out, &error);
    // Clears the progress line before anything else is printed, on failure as well as success, so
    // neither the error nor the report lands on its remains.
    progress.Clear();
    if (!measured) return CommandError("bench", error);
    // With --json the document takes the place of the text report and of the printed comparison.
    // Notes and the noise warning below go to stderr, so they do not mix with JSON read from
    // stdout.
    if (o.json) std::printf("%s\n", ResultDocument(b, out).dump().c_str());
    else {
        PrintText(o.bench, b.session.seed, out);
        if (out.compared) PrintComparison(stdout, out.comparison);
    }
    for (const std::string& note : out.notes) std::fprintf(stderr, "pelvaro-cli bench: %s\n", note.c_str());
    const SceneFigures& f = out.scenes.front();
    const std::string noise = SceneNoise(out, f);
    if (!noise.empty()) std::fprintf(stderr, "pelvaro-cli bench: %s; %s\n", noise.c_str(), NoiseHint().c_str());
    const ResultOptions& r = o.result;
    // A plot that cannot be written returns here, before ExportAndJudge, so that run exports
    // nothing and gets no verdict.
    if (!r.plot.empty() && !WriteFramePlot(r.plot, o.bench, out, &error)) return CommandError("bench", error);
    return ExportAndJudge("bench", r, b, out);
}

// What bench measures and how it judges, under its options; the figures come from the constants.
std::string BenchHelp()
{
    // Turn length, pair count and block count are inserted from the constants, with int() dropping
    // any fraction of TurnMs. Other figures, such as the seven shares, the 5 % limit and the exit
    // codes, are plain text and must be edited by hand when the code behind them changes.
    return "Every measured frame's wall time is read from the steady clock (sub-microsecond) into a buffer made\n"
           "before the run. From it: median, mean, p95, p99 (nearest rank: a frame time that occurred), min,\n"
           "max, standard deviation, and fps from the median frame. \"fps\" is the window's rate beside them:\n"
           "frames x 1000 / whole elapsed milliseconds. Stage times come from the engine's stage clock; a\n"
           "stage's share is its mean over the mean frame, and \"outside the stages\" is the rest of the frame\n"
           "(finishing the picture, and the loop itself), so the seven shares add up to 100 %.\n"
           "--repeat N runs the scene N times, each set up afresh after its own warm-up, one run per round, the\n"
           "engine's thread pinned to each allowed CPU in turn. The headline fps is the median run's (it does\n"
           "not move with the number of runs); a line on stderr says when the runs disagree by more than 5 %.\n"
           "--complete finish (glFinish) puts each frame's whole fill in that frame; flush (glFlush) lets the fill\n"
           "overlap the next frame's engine work, as the window's buffer swap does.\n"
           "--compare OLD.json judges the scene against an earlier result; --baseline OTHER/pelvaro-cli runs the\n"
           "other build beside this one and judges the pairs. Both builds stay resident as workers pinned to one\n"
           "CPU (--pin-cpu, or the last allowed) and take turns: a pair is one turn of each, in an order drawn\n"
           "from the seed, each turn the scene's next frames along its camera path (the same frames in both),\n"
           "about " +
           std::to_string(int(TurnMs)) +
           " ms of them (--frames N: N frames a turn), with a probe of the machine before each\n"
           "pair. " +
           std::to_string(BenchBaselinePairs) + " pairs, or --repeat N, fixed before the first, taken by " +
           std::to_string(BenchBaselineBlocks) +
           " pairs of workers in turn,\n"
           "each started afresh: two processes of one build run a few per cent apart for their whole lives, so\n"
           "the verdict rests on the blocks' median ratios. A baseline without the worker command runs each run\n"
           "as a whole bench process instead, the order in each pair also drawn from the seed.\n" +
           MachineHelp() + VerdictHelp() +
           "Exit status: 0, 1 for a bad file, a failed run or a failed write, 2 for a usage error, 3 when\n"
           "--fail-if-slower finds the scene judged slower by more than PCT.";
}

// Only declares the options; the work happens in the callback, which CLI11 runs once the
// subcommand has been parsed. The status goes out through exitStatus, so that pointer must stay
// valid until then.
void AddBenchCommand(CLI::App& app, int* exitStatus)
{
    // CLI11 keeps references to these fields and fills them after this function has returned. The
    // callback's copy of the shared pointer keeps them alive.
    auto options = std::make_shared<BenchOptions>();
    CLI::App* cmd =
        app.add_subcommand("bench",
                           "Run the test application's Start loop headless and print frames per second, the frame-time "
                           "distribution, faces per frame and each pipeline stage's time and share");
    cmd->footer(BenchHelp());
    BenchSettings& bench = options->bench;
    AddSceneOptions(cmd, &bench.scene);
    AddContextOptions(cmd, &bench.context);
    AddMeasureOptions(cmd, &bench.measure);
    // The pointer is kept so that the callback can tell a typed --repeat from the default.
    CLI::Option* repeat =
        cmd->add_option("--repeat", bench.repeat,
                        "Independent runs of the scene, one per round, each set up afresh after its own warm-up "
                        "(with --baseline: pairs, default " + std::to_string(BenchBaselinePairs) + ")")
            ->check(CLI::Range(1, 1000))
            ->capture_default_str();
    AddSeedOption(cmd, &bench.seed);
    cmd->add_option("--pin-cpu", bench.pinCpu,
                    "Pin the engine's thread to this CPU for every run (default: each allowed CPU in turn)")
        ->check(CLI::Range(0, 4095));
    cmd->add_flag("--json", options->json,
                  "Print the result (schema " + std::to_string(ResultSchema) + ", as suite --out writes) on stdout");
    ResultOptions& result = options->result;
    AddResultOptions(cmd, &result, &bench.baseline,
                     {"the scene's", "the frame times and stage shares", "bench --json or suite --out", "the scene is"});
    // AddResultOptions fills in both option pointers, so this must come after it. Giving both
    // options together is then a usage error.
    result.baselineOption->excludes(result.plotOption);
    // Looks up an option registered by one of the helpers above; CLI11 throws if the name is not
    // there yet, so the order matters.
    CLI::Option* frames = cmd->get_option("--frames");
    // The shared pointer and the raw option pointers are captured by value, since the locals are
    // gone when this runs. The options themselves belong to the subcommand.
    cmd->callback([options, exitStatus, repeat, frames] {
        CheckFailIfSlower(options->result);
        BenchSettings& bench = options->bench;
        if (options->result.baselineOption->count() > 0) {   // pairs of turns: their own default, and --frames per turn
            // Asks whether the option was given, not what value it holds, so an explicit --repeat
            // 1 stays one pair instead of being raised to the baseline default.
            if (repeat->count() == 0) bench.repeat = BenchBaselinePairs;
            // With --baseline, --frames 200 means 200 frames in each turn; without --frames,
            // turnFrames keeps its own setting.
            if (frames->count() > 0) bench.turnFrames = bench.measure.frames;
        }
        *exitStatus = RunBench(*options);
    });
}

// A namespace-scope object, so it is constructed during static initialisation; nothing else here
// refers to it.
const CommandRegistration Registered{"bench", AddBenchCommand};

}   // namespace

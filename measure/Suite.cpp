// Suite: the fixed list of scenes, their frames and budget, and the plot.
#include "measure/Suite.h"

#include "measure/Machine.h"

namespace {

// Frames and warm-up per run: 100 frames (two fifths of a lap of the "1000
// Objects" camera) for the big layout and the models, 400 for the small
// layouts, which take a twentieth of the time each. Every run of a scene
// measures the same frames of the path; the time cap below only shortens runs
// on a machine several times slower than this one.
constexpr int BigFrames = 100, BigWarmup = 20, SmallFrames = 400, SmallWarmup = 40;
constexpr int QuickDivisor = 10;
// The whole suite's time budget. The rounds of every scene fill PlannedShare
// of it: at least the asked rounds, then more whole rounds while one still
// fits, up to MaxRounds (each run ends at its frames, or at its share of the
// asked rounds: a cap for machines several times slower than this one).
constexpr double BudgetSeconds = 170.0, QuickBudgetSeconds = 8.0, PlannedShare = 0.75;
constexpr int MaxRounds = 30;
// Against an older baseline each run draws half the frames.
constexpr int BaselineDivisor = 2;

double PlannedSeconds(const SuiteSettings& s) { return (s.quick ? QuickBudgetSeconds : BudgetSeconds) * PlannedShare; }

nlohmann::ordered_json OptionsJson(const SuiteSettings& s, int rounds)
{
    return nlohmann::ordered_json{
        {"repeat", rounds},
        {"quick", s.quick},
        {"frames", s.frames},
        {"models", s.models},
        {"fit", s.fit},
        {"draw", DrawSubmissionName(s.submission)},
        {"baseline", s.baseline.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s.baseline)}};
}

// A scene's name without what every suite scene shares, for the plot's labels.
std::string ShortName(std::string name)
{
    const std::string shared = ", rotate, moving camera";
    const size_t at = name.find(shared);
    if (at != std::string::npos) name.erase(at, shared.size());
    return name;
}

}   // namespace

BenchmarkOptions SuiteBenchmark(const SuiteSettings& s)
{
    const bool paired = !s.baseline.empty();
    BenchmarkOptions b;
    b.command = "suite";
    SessionOptions& session = b.session;
    session.rounds = s.repeat;
    if (s.repeat == 0 && paired) {
        session.rounds = s.quick ? SuiteQuickBaselinePairs : SuiteBaselinePairs;
        session.processRounds = s.quick ? SuiteQuickRounds : SuiteBaselineRounds;
    } else if (s.repeat == 0) session.rounds = s.quick ? SuiteQuickRounds : SuiteRounds;
    // Rounds given with --repeat are all there is; otherwise more fill the budget.
    if (s.repeat == 0 && s.frames <= 0 && !paired) {
        session.fillSeconds = PlannedSeconds(s);
        session.maxRounds = MaxRounds;
    }
    session.seed = s.seed != 0 ? s.seed : NewSeed();
    session.baseline = s.baseline;
    session.context = s.context;
    session.turnFrames = s.frames;
    session.blocks = s.quick ? SuiteQuickBaselineBlocks : SuiteBaselineBlocks;
    b.options = OptionsJson(s, session.rounds);
    return b;
}

std::vector<SessionScene> SuiteScenes(const SuiteSettings& o, int rounds)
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
    const double budget = PlannedSeconds(o);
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

SuitePlot SuitePlotOf(const SuiteSettings& o, const BenchmarkOutcome& out)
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

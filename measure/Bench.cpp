// Bench: bench's session, options, median run and frame plot.
#include "measure/Bench.h"

#include "measure/Machine.h"
#include "results/Plot.h"

namespace {

nlohmann::ordered_json OptionsJson(const BenchSettings& s)
{
    using Json = nlohmann::ordered_json;
    const MeasureOptions& m = s.measure;
    return Json{{"frames", m.seconds > 0.0 ? Json(nullptr) : Json(m.frames)},
                {"seconds", m.seconds > 0.0 ? Json(m.seconds) : Json(nullptr)},
                {"warmup", m.warmup},
                {"repeat", s.repeat},
                {"draw", !m.noDraw},
                {"submission", m.noDraw ? Json(nullptr) : Json(DrawSubmissionName(m.submission))},
                {"completion", m.noDraw ? Json(nullptr) : Json(FrameCompletionName(m.completion))},
                {"pin_cpu", s.pinCpu < 0 ? Json(nullptr) : Json(s.pinCpu)},
                {"baseline", s.baseline.empty() ? Json(nullptr) : Json(s.baseline)}};
}

}   // namespace

BenchmarkOptions BenchBenchmark(const BenchSettings& s)
{
    BenchmarkOptions b;
    b.command = "bench";
    b.noDraw = s.measure.noDraw;
    b.session.rounds = s.repeat;
    b.session.turnFrames = s.turnFrames;
    b.session.blocks = BenchBaselineBlocks;
    // A seed drawn here exists only in the returned session: s keeps its 0, and OptionsJson does
    // not store the seed.
    b.session.seed = s.seed != 0 ? s.seed : NewSeed();
    b.session.onlyCpu = s.pinCpu;
    b.session.baseline = s.baseline;
    b.session.context = s.context;
    b.options = OptionsJson(s);
    return b;
}

std::vector<SessionScene> BenchScenes(const BenchSettings& s)
{
    return {SessionScene{s.scene.Describe(), s.scene, s.measure}};
}

// MedianRun's result points into f.runs, so its distance from the start is the run's index: a
// pointer to runs[2] selects own.front()[2]. This needs both lists in the same order and at least
// one scene in out. The record returned belongs to out.
const RunRecord* MedianRecord(const BenchmarkOutcome& out)
{
    const SceneFigures& f = out.scenes.front();
    const RunFigures* median = MedianRun(f);
    return median != nullptr ? &out.session.own.front()[size_t(median - f.runs.data())] : nullptr;
}

bool WriteFramePlot(const std::string& path, const BenchSettings& s, const BenchmarkOutcome& out, std::string* error)
{
    const RunRecord* median = MedianRecord(out);
    if (median == nullptr) return true;
    const SceneFigures& f = out.scenes.front();
    std::vector<double> frameMs;
    for (const FrameRecord& r : median->frames) frameMs.push_back(r.frameMs);
    FramePlot plot;
    plot.title = f.name;
    plot.subtitle = MachineLine(s.measure.noDraw) + "; " + std::to_string(frameMs.size()) + " frames" +
                    (f.runs.size() > 1 ? ", the median of " + std::to_string(f.runs.size()) + " runs" : "");
    // The plot gets a bare pointer, so frameMs must neither grow nor go away before WritePlotFile
    // returns.
    plot.frameMs = frameMs.data();
    plot.count = frameMs.size();
    // Median and 95th percentile are the scene's figures, not recomputed from the frames plotted.
    plot.medianMs = f.frameMs.median;
    plot.p95Ms = f.frameMs.p95;
    for (int stage = 0; stage < StageLineCount; stage++) plot.sharePercent[stage] = f.stages[stage].sharePercent;
    return WritePlotFile(path, plot, error);
}

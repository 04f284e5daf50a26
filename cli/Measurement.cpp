// Measurement: repeated runs of one scene and their figures.
#include "cli/Measurement.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/ProgramClock.h"

namespace {

using Clock = std::chrono::steady_clock;

// What lowered the spread of repeated runs when measured on this machine (the
// README has the figures): only less other load did; more frames, a longer
// warm-up and LP_NUM_THREADS=1 did not, so they are not offered.
const char* const NoiseHints =
    "less other load on the machine (more frames, a longer warm-up and LP_NUM_THREADS=1 "
    "did not help when measured)";

// Most frames a --seconds run is expected to hold per second; past it the
// buffer grows, rarely, by doubling.
constexpr double FramesPerSecondReserved = 20000.0;

bool RunDone(const AppModel& model, const MeasureOptions& o, Clock::time_point start, Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - start).count();
    if (o.maxRunSeconds > 0.0 && seconds >= o.maxRunSeconds && model.FrameCount > 0) return true;
    if (o.seconds > 0.0) return seconds >= o.seconds;
    return model.FrameCount >= o.frames;
}

// Under a time budget the warm-up takes at most a fifth of the run's share.
bool WarmupDone(const MeasureOptions& o, Clock::time_point start)
{
    return o.maxRunSeconds > 0.0 &&
           std::chrono::duration<double>(Clock::now() - start).count() >= 0.2 * o.maxRunSeconds;
}

// One run on a fresh application: warm-up, then the measured frames.
bool MeasureOneRun(const SceneOptions& scene, const MeasureOptions& o, int index, RunRecord* run, RunProgress* progress,
                   std::string* error)
{
    auto app = std::make_unique<HeadlessApp>();
    if (!app->Apply(scene, error)) return false;
    AppModel& model = app->Model;
    const size_t reserved =
        o.seconds > 0.0 ? size_t(std::ceil(o.seconds * FramesPerSecondReserved)) + 1 : size_t(o.frames);
    run->frames.clear();
    run->frames.reserve(reserved);   // before the run: nothing allocated per frame
    // Each frame drawn with the submission asked for and completed as asked
    // (glFinish or glFlush) where the window would swap its buffers; noDraw
    // renders it only.
    HeadlessFrameTarget drawn(o.submission, o.completion);
    FrameTarget* const target = o.noDraw ? nullptr : &drawn;
    const Clock::time_point warmupStart = Clock::now();
    for (int i = 0; i < o.warmup && !WarmupDone(o, warmupStart); i++)
        model.RunFrame(target);          // Start resets what they count
    if (target != nullptr) glFinish();   // nothing of the warm-up is still being filled
    model.Start();
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    for (Clock::time_point now = start; model.Running && !RunDone(model, o, start, now);) {
        const FrameResult frame = model.RunFrame(target);
        run->lastFaces = frame.Faces;
        run->rate = frame.Rate;
        now = RecordFrame(run->frames, &last, frame.Stages);
        run->totalFaces += run->lastFaces;
        if (progress != nullptr) progress->Frame(index, model.FrameCount, run->rate);
    }
    if (target != nullptr && o.completion == FrameCompletion::Flush && !run->frames.empty()) {
        glFinish();   // the fill still under way belongs to the run's last frame
        run->frames.back().frameMs += std::chrono::duration<double, std::milli>(Clock::now() - last).count();
    }
    run->elapsedMs = ProgramClockMs() - model.StartTicks;
    run->orbitRadius = model.OrbitRadius;
    std::vector<double> times(run->frames.size());
    for (size_t i = 0; i < times.size(); i++) times[i] = run->frames[i].frameMs;
    run->medianMs = Summarize(times).median;
    return true;
}

// Mean and p95 of one stage line over the frames; the outside line is the
// frame minus its six stages.
StageFigures StageLineFigures(const std::vector<FrameRecord>& frames, int line, std::vector<double>& values,
                              std::vector<double>& sorted)
{
    values.resize(frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        double v = frames[i].frameMs;
        if (line != StageOutside) v = frames[i].stageMs[line];
        else
            for (float s : frames[i].stageMs) v -= s;
        values[i] = v;
    }
    const SeriesSummary s = Summarize(values.data(), values.size(), sorted);
    return StageFigures{s.mean, s.p95, 0.0};
}

}   // namespace

bool ParseFrameCompletion(const std::string& name, FrameCompletion* completion)
{
    if (name == "finish") *completion = FrameCompletion::Finish;
    else if (name == "flush") *completion = FrameCompletion::Flush;
    else return false;
    return true;
}

const char* FrameCompletionName(FrameCompletion completion)
{
    return completion == FrameCompletion::Flush ? "flush" : "finish";
}

bool MeasureRuns(const SceneOptions& scene, const MeasureOptions& options, std::vector<RunRecord>* runs,
                 RunProgress* progress, std::string* error)
{
    runs->assign(size_t(std::max(1, options.runs)), RunRecord{});
    for (size_t i = 0; i < runs->size(); i++)
        if (!MeasureOneRun(scene, options, int(i), &(*runs)[i], progress, error)) return false;
    return true;
}

SceneFigures FiguresOf(const std::string& name, const MeasureOptions& options, const std::vector<RunRecord>& runs,
                       size_t* medianRun)
{
    SceneFigures f;
    f.name = name;
    f.runs = int(runs.size());
    f.warmup = options.warmup;
    for (const RunRecord& r : runs) f.runMedianMs.push_back(r.medianMs);
    f.spread = SpreadOf(f.runMedianMs);
    // The median run: the lower middle one of an even count, so that it is a run that happened.
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::sort(order.begin(), order.end(), [&runs](size_t a, size_t b) { return runs[a].medianMs < runs[b].medianMs; });
    *medianRun = order.empty() ? 0 : order[(order.size() - 1) / 2];
    if (runs.empty()) return f;
    const RunRecord& run = runs[*medianRun];
    f.framesPerRun = int(run.frames.size());
    std::vector<double> values, sorted;
    for (const FrameRecord& r : run.frames) values.push_back(r.frameMs);
    f.frameMs = Summarize(values.data(), values.size(), sorted);
    f.fpsMedian = FpsOfMs(f.spread.median);
    f.fps = IntervalOf(f.spread, f.frameMs);
    f.windowRateFps = run.rate < 0.0f ? 0.0 : double(run.rate);
    f.facesPerFrame = run.frames.empty() ? 0.0 : double(run.totalFaces) / double(run.frames.size());
    double stagesShare = 0.0;
    for (int line = 0; line < StageLineCount; line++) {
        f.stages[line] = StageLineFigures(run.frames, line, values, sorted);
        f.stages[line].sharePercent = f.frameMs.mean > 0.0 ? 100.0 * f.stages[line].meanMs / f.frameMs.mean : 0.0;
        if (line != StageOutside) stagesShare += f.stages[line].sharePercent;
    }
    f.stages[StageOutside].sharePercent = 100.0 - stagesShare;   // the lines add up to the frame exactly
    f.enginePercent = stagesShare;
    return f;
}

std::string NoiseVerdict(const RunSpread& spread)
{
    if (spread.runs < 2 || spread.percent <= NoiseLimitPercent) return std::string();
    char text[256];
    std::snprintf(text, sizeof text, "the %zu runs disagree by %.1f %% (median frame %.3f..%.3f ms)", spread.runs,
                  spread.percent, spread.min, spread.max);
    return text;
}

std::string NoiseHint()
{
    std::string hint = std::string("what narrows the spread on this machine: ") + NoiseHints;
    double load = 0.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0.0;
        std::fclose(f);
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    char text[128];
    if (cores > 0 && load > double(cores)) {   // more runnable work than cores: the runs share them with others
        std::snprintf(text, sizeof text, " (the load average is %.1f on %ld cores now)", load, cores);
        hint += text;
    }
    return hint;
}

// Measurement: one run of a scene and the figures of its runs.
#include "measure/Measurement.h"

#include <GL/gl.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/ProgramClock.h"
#include "measure/Machine.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// What lowers the spread of repeated runs on any machine. More frames or a
// longer warm-up do not narrow a spread that comes from the machine's other
// work, so they are not offered.
const char* const NoiseHints =
    "less other load on the machine; --baseline compares two builds in turns, at the same moments of the machine";

// The warm-up frames (fewer under a time budget), completed.
void WarmUp(AppModel& model, FrameTarget* target, const MeasureOptions& o)
{
    const Clock::time_point warmupStart = Clock::now();
    for (int frames = 0; frames < o.warmup && !WarmupDone(o, warmupStart); frames++)
        model.RunFrame(target);          // Start resets what they count
    if (target != nullptr) glFinish();   // nothing of the warm-up is still being filled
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

ThreadPin::~ThreadPin()
{
    if (pinned_)
        pthread_setaffinity_np(pthread_self(), former_.size(), reinterpret_cast<const cpu_set_t*>(former_.data()));
}

bool ThreadPin::Pin(int cpu, std::string* why)
{
    former_.assign(sizeof(cpu_set_t), 0);
    cpu_set_t* former = reinterpret_cast<cpu_set_t*>(former_.data());
    int status = pthread_getaffinity_np(pthread_self(), sizeof(cpu_set_t), former);
    if (status == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        status = pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    }
    if (status != 0) {
        *why = "cannot pin the engine's thread to CPU " + std::to_string(cpu) + ": " + std::strerror(status);
        return false;
    }
    pinned_ = true;
    return true;
}

bool MeasureRun(const SceneOptions& scene, const MeasureOptions& o, RunRecord* run, FrameProgress* progress,
                std::string* error)
{
    auto app = std::make_unique<HeadlessApp>();
    if (!ApplyScene(scene, app.get(), error)) return false;
    const size_t reserved =
        o.seconds > 0.0 ? size_t(std::ceil(o.seconds * FramesPerSecondReserved)) + 1 : size_t(o.frames);
    run->frames.clear();
    run->frames.reserve(reserved);   // before the run: nothing allocated per frame
    // Each frame drawn with the submission asked for and completed as asked
    // (glFinish or glFlush) where the window would swap its buffers; noDraw
    // renders it only.
    HeadlessFrameTarget drawn(o.submission, o.completion);
    FrameTarget* const target = o.noDraw ? nullptr : &drawn;
    WarmUp(app->Model, target, o);
    MeasureFrames(app->Model, target, o, run, progress);
    return true;
}

void MeasureFrames(AppModel& model, FrameTarget* target, const MeasureOptions& o, RunRecord* run,
                   FrameProgress* progress)
{
    model.Start();
    run->frames.clear();   // keeps its room
    RunFigures& f = run->figures;
    f.lastFaces = 0;
    uint64_t totalFaces = 0;
    float rate = AppModel::RateUnknown;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    for (Clock::time_point now = start; model.Running && !RunDone(model, o, start, now);) {
        const FrameResult frame = model.RunFrame(target);
        f.lastFaces = frame.Faces;
        rate = frame.Rate;
        now = RecordFrame(run->frames, &last, frame.Stages);
        totalFaces += frame.Faces;
        if (progress != nullptr) progress->Frame(model.FrameCount, rate);
    }
    if (target != nullptr && o.completion == FrameCompletion::Flush && !run->frames.empty()) {
        glFinish();   // the fill still under way belongs to the run's last frame
        run->frames.back().frameMs += std::chrono::duration<double, std::milli>(Clock::now() - last).count();
    }
    f.elapsedMs = ProgramClockMs() - model.StartTicks;
    f.windowRateFps = rate < 0.0f ? -1.0 : double(rate);
    f.frames = int(run->frames.size());
    f.facesPerFrame = run->frames.empty() ? 0.0 : double(totalFaces) / double(run->frames.size());
    run->orbitRadius = model.OrbitRadius;
    std::vector<double> times(run->frames.size());
    for (size_t i = 0; i < times.size(); i++) times[i] = run->frames[i].frameMs;
    f.medianMs = Summarize(times).median;
}

SceneFigures FiguresOf(const std::string& name, const SceneOptions& settings, const MeasureOptions& options,
                       const std::vector<RunRecord>& runs)
{
    SceneFigures f;
    f.name = name;
    f.settings = settings;
    f.warmup = options.warmup;
    for (const RunRecord& r : runs) f.runs.push_back(r.figures);
    const std::vector<double> medians = RunMediansMs(f.runs);
    f.spread = SpreadOf(medians);
    f.headlineMs = HeadlineMs(medians);
    const RunFigures* median = MedianRun(f);
    if (median == nullptr) return f;
    const RunRecord& run = runs[size_t(median - f.runs.data())];
    f.hasFrames = !run.frames.empty();
    if (!f.hasFrames) return f;
    std::vector<double> values, sorted;
    for (const FrameRecord& r : run.frames) values.push_back(r.frameMs);
    f.frameMs = Summarize(values.data(), values.size(), sorted);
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
    std::string hint = std::string("what narrows the spread: ") + NoiseHints;
    const std::string load = LoadNote();
    return load.empty() ? hint : hint + " (" + load + ")";
}

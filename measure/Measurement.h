// Measurement: one run of a scene. The application set up afresh, warmed up,
// then each measured frame's wall time and stage times recorded into a
// buffer allocated before the run; and the figures of a scene's runs.
#pragma once
#include <string>
#include <vector>

#include "app/AppModel.h"
#include "measure/FrameRecord.h"
#include "results/Results.h"
#include "measure/Scene.h"

// "finish", "flush"; false when the name is neither.
bool ParseFrameCompletion(const std::string& name, FrameCompletion* completion);
const char* FrameCompletionName(FrameCompletion completion);

struct MeasureOptions {
    int frames = 1000;            // measured frames per run
    double seconds = 0.0;         // > 0: each run measures this long instead of a frame count
    double maxRunSeconds = 0.0;   // > 0: a run also ends after this long (the suite's time budget)
    int warmup = 0;               // frames before each run's measurement
    bool noDraw = false;
    DrawSubmission submission = DrawSubmission::PerFace;    // --draw; per-face is the window's Draw
    FrameCompletion completion = FrameCompletion::Finish;   // --complete
};

struct RunRecord {
    RunFigures figures;
    std::vector<FrameRecord> frames;   // empty for a run made in another process
    float orbitRadius = 0.0f;          // the track bar's position the run used
};

// Called after every measured frame with the frames done in the run; cheap
// unless it prints.
struct FrameProgress {
    virtual ~FrameProgress() = default;
    virtual void Frame(int frame, float rate) = 0;
};

// Pins the calling thread (the one that runs the engine) to one CPU for its
// lifetime and gives it back its former CPUs after. Only this thread: the GL
// driver's threads (llvmpipe fills on several) keep theirs.
class ThreadPin {
public:
    ThreadPin() = default;
    ThreadPin(const ThreadPin&) = delete;
    ThreadPin& operator=(const ThreadPin&) = delete;
    ~ThreadPin();
    // False with the reason in *why when the kernel refuses.
    bool Pin(int cpu, std::string* why);

private:
    bool pinned_ = false;
    std::vector<unsigned char> former_;   // the cpu_set_t before
};

// One run on a fresh application set up from scene (the same frames every
// run): its warm-up, then the measured frames, in the current GL context (none
// with noDraw). False with the reason in *error when the scene cannot be set up.
// The figures' round, cpu, start and probe are the caller's.
bool MeasureRun(const SceneOptions& scene, const MeasureOptions& options, RunRecord* run, FrameProgress* progress,
                std::string* error);

// The measured frames of a run on a model already set up, from where its
// paths stand (a worker's turns go on along them), drawn into target (null:
// rendered only) and recorded into run->frames, which should already have
// room for them.
void MeasureFrames(AppModel& model, FrameTarget* target, const MeasureOptions& options, RunRecord* run,
                   FrameProgress* progress);

// The figures of a scene's runs; the frame and stage figures from the median
// run's frames when they were recorded here.
SceneFigures FiguresOf(const std::string& name, const SceneOptions& settings, const MeasureOptions& options,
                       const std::vector<RunRecord>& runs);

// The line printed when the runs disagree by more than NoiseLimitPercent;
// empty when they agree or there was one run.
std::string NoiseVerdict(const RunSpread& spread);
// What helps against the disagreement, as measured on this machine.
std::string NoiseHint();

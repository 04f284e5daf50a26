// Measurement: what bench and suite share. One scene measured in one or more
// independent runs, each frame's wall time and stage times recorded into a
// buffer allocated before the run, and the figures made of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/SceneSetup.h"
#include "figures/FrameRecord.h"
#include "figures/Results.h"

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
    int runs = 1;
};

struct RunRecord {
    std::vector<FrameRecord> frames;
    int32_t elapsedMs = 0;   // program clock, as the window's rate uses it
    float rate = -1.0f;      // the window's rate at the run's end (AppModel::RateUnknown: none)
    uint32_t lastFaces = 0;
    uint64_t totalFaces = 0;
    double medianMs = 0.0;      // of frames[].frameMs
    float orbitRadius = 0.0f;   // the track bar's position the run used
};

// Shown while runs go on: called after every measured frame with the frames
// done in this run; cheap unless it prints.
struct RunProgress {
    virtual ~RunProgress() = default;
    virtual void Frame(int run, int frame, float rate) = 0;
};

// Runs the scene options.runs times, each on a fresh application set up from
// scene (the same frames every run), after its own warm-up, in the current
// GL context (none with noDraw). False with the reason in *error when the
// scene cannot be set up.
bool MeasureRuns(const SceneOptions& scene, const MeasureOptions& options, std::vector<RunRecord>* runs,
                 RunProgress* progress, std::string* error);

// The figures of the runs; medianRun receives the index of the median run.
SceneFigures FiguresOf(const std::string& name, const MeasureOptions& options, const std::vector<RunRecord>& runs,
                       size_t* medianRun);

// The line printed when the runs disagree by more than NoiseLimitPercent;
// empty when they agree or there was one run.
std::string NoiseVerdict(const RunSpread& spread);
// What helps against the disagreement, as measured on this machine.
std::string NoiseHint();

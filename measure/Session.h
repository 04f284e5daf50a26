// Session: a list of scenes measured in rounds. Round 1 runs every scene
// once, round 2 again, each round in a new order drawn from the seed, so that
// an episode of other load on the machine touches every scene alike rather
// than all runs of one. Each run pins the engine's thread to one CPU,
// rotating through the CPUs the process may use, and records where and when
// it ran. With a baseline build, each scene's run of this build and of the
// other alternate within the round on the same CPU, each in a process of its
// own, so that both meet the same episodes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "measure/Measurement.h"
#include "measure/PanelContext.h"

struct SessionScene {
    std::string name;
    SceneOptions scene;
    MeasureOptions measure;
};

struct SessionOptions {
    int rounds = 1;   // rounds always run
    // > 0: further whole rounds, up to maxRounds, while the next one is
    // expected to end within this many seconds of the start.
    double fillSeconds = 0.0;
    int maxRounds = 0;
    uint64_t seed = 0;
    bool pin = true;
    int onlyCpu = -1;   // >= 0: every run on this CPU instead of rotating
    // > 0: after the planned rounds, further rounds of the scenes that still
    // need runs while the session stays within this many seconds.
    double budgetSeconds = 0.0;
    int maxExtraRounds = 0;
    std::string baseline;     // another pelvaro-cli; empty: this build alone, in this process
    ContextOptions context;   // passed on to the processes of a baseline session
};

// Shown while the session runs; Frame (from FrameProgress) within a run of
// this process.
struct SessionProgress : FrameProgress {
    virtual void Run(int round, size_t done, size_t planned, const std::string& scene, bool baseline) = 0;
};

// Whether scene i needs more runs, judged after each round from the planned
// rounds on (only when the budget allows more).
using NeedsRuns =
    std::function<bool(size_t scene, const std::vector<RunRecord>& own, const std::vector<RunRecord>& baseline)>;

struct SessionResult {
    std::vector<std::vector<RunRecord>> own, baseline;   // per scene, in the order run
    std::vector<std::string> notes;                      // pinning refused, a baseline that cannot pin
    int rounds = 0;                                      // rounds run, the extra ones included
    double seconds = 0.0;
};

// Runs the session in the current GL context (a baseline session draws in
// its processes' own). False with the reason in *error when a scene cannot
// be set up or a process of either build fails.
bool RunSession(const std::vector<SessionScene>& scenes, const SessionOptions& options, SessionProgress* progress,
                const NeedsRuns& needsRuns, SessionResult* result, std::string* error);

// The order of count scenes in a round: a permutation drawn from the seed and
// the round, the same on every build.
std::vector<size_t> RoundOrder(size_t count, uint64_t seed, int round);
// A seed from the system's random source.
uint64_t NewSeed();

// Whether a pelvaro-cli can run as a baseline, and whether it pins its
// engine's thread when asked (--pin-cpu); false with the reason.
bool CheckBaseline(const std::string& path, bool* canPin, std::string* error);

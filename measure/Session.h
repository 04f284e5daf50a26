// Session: a list of scenes measured in rounds. Round 1 runs every scene
// once, round 2 again, each round in a new order drawn from the seed, so that
// an episode of other load on the machine touches every scene alike rather
// than all runs of one. Each run pins the engine's thread to one CPU,
// rotating through the CPUs the process may use, and records where and when
// it ran, with the machine probe just before it.
// With a baseline build the runs come in pairs, one of each build, in an
// order drawn from the seed for each pair, so that both meet the same moment
// of the machine. A baseline with the worker command and this build both stay
// resident as workers pinned to one CPU and take short turns (a round is one
// pair of turns per scene); an older baseline runs each run as a whole
// process of its own, both on the round's CPU. The number of pairs is fixed
// before the first one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "measure/Measurement.h"
#include "measure/PanelContext.h"
#include "stats/SplitMix.h"

struct SessionScene {
    std::string name;
    SceneOptions scene;
    MeasureOptions measure;
};

// A turn of a worker lasts about this long: short enough that both turns of a
// pair meet the same state of the machine, long enough that the frames, not
// the asking, fill it.
constexpr double TurnMs = 40.0;

struct SessionOptions {
    int rounds = 1;   // rounds always run; with a baseline, the pairs per scene, exactly
    // This build alone: > 0, further whole rounds, up to maxRounds, while the
    // next one is expected to end within this many seconds of the start.
    double fillSeconds = 0.0;
    int maxRounds = 0;
    int processRounds = 0;   // > 0: the pairs instead of rounds when the baseline runs as whole processes
    // Worker turns: the pairs are taken by this many pairs of worker
    // processes in turn, each started afresh, so that what one process's
    // place in memory does to its speed varies between blocks instead of
    // leaning the whole comparison.
    int blocks = 1;
    int turnFrames = 0;      // > 0: the frames of every worker turn; 0: sized to about TurnMs from the warm-up
    uint64_t seed = 0;
    bool pin = true;
    int onlyCpu = -1;         // >= 0: every run on this CPU (a worker session's CPU) instead of rotating
    std::string baseline;     // another pelvaro-cli; empty: this build alone, in this process
    ContextOptions context;   // passed on to the processes of a baseline session
};

// Shown while the session runs; Frame (from FrameProgress) within a run of
// this process.
struct SessionProgress : FrameProgress {
    virtual void Run(int round, size_t done, size_t planned, const std::string& scene, bool baseline) = 0;
};

// How the runs of a baseline session were paired.
enum class Pairing {
    None,        // this build alone
    Turns,       // both builds resident as workers, taking turns
    Processes,   // each run a whole process (a baseline without the worker command)
};
const char* PairingName(Pairing pairing);   // null, "turns", "processes"

struct SessionResult {
    // Per scene, in the order run. With a baseline, own[i][k] and baseline[i][k]
    // are the two runs of pair k (round k + 1).
    std::vector<std::vector<RunRecord>> own, baseline;
    std::vector<std::string> notes;   // pinning refused, a baseline that cannot pin
    int rounds = 0;                   // rounds (pairs) run
    Pairing pairing = Pairing::None;
    double seconds = 0.0;
};

// Runs the session in the current GL context (a baseline session draws in
// its children's own). False with the reason in *error when a scene cannot
// be set up or a process of either build fails.
bool RunSession(const std::vector<SessionScene>& scenes, const SessionOptions& options, SessionProgress* progress,
                SessionResult* result, std::string* error);

// The order of count scenes in a round: a permutation drawn from the seed and
// the round, the same on every build.
std::vector<size_t> RoundOrder(size_t count, uint64_t seed, int round);
// Which build of each pair goes first: drawn from the seed, pair after pair.
class PairOrder {
public:
    explicit PairOrder(uint64_t seed);
    bool BaselineFirst();

private:
    SplitMix rng_;
};
// A seed from the system's random source.
uint64_t NewSeed();

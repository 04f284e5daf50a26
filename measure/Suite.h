// Suite: the benchmark's fixed list of scenes, how many frames each run
// measures, the rounds and the time budget they fill, and the suite's plot.
// pelvaro-cli suite parses its options into SuiteSettings and prints what
// RunBenchmark makes of SuiteBenchmark and SuiteScenes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FaceSubmission.h"
#include "measure/Benchmark.h"
#include "results/Plot.h"

// What shapes a suite, as its options give it.
struct SuiteSettings {
    int repeat = 0;                    // exactly this many rounds (pairs with a baseline); 0: not given
    uint64_t seed = 0;                 // 0: a new one
    bool quick = false;                // a tenth of the frames, fewer rounds
    int frames = 0;                    // > 0: every scene measures this many frames per run
    std::vector<std::string> models;   // one scene each, after the fixed list
    bool fit = false;                  // the models centred and scaled for the camera
    DrawSubmission submission = DrawSubmission::PerFace;   // every scene
    std::string baseline;                                  // another pelvaro-cli; empty: none
    ContextOptions context;
};

// Rounds when --repeat does not say; more fill the budget (SuiteBudgetSeconds).
constexpr int SuiteRounds = 6, SuiteQuickRounds = 3;
// Against a baseline build with the worker command: a fixed number of pairs
// of turns per scene (13 scenes x 120 pairs x 2 turns of about TurnMs: some
// 130 s of turns, within twice a suite's time). Against an older baseline
// every run is a whole process and the rounds run both builds: 12 rounds of
// half the frames, the fewest whose signed-rank interval can be bounded when
// the suite's 14 decisions share 1 % (2^-12 <= 1 % / 14 / 2).
constexpr int SuiteBaselinePairs = 120, SuiteQuickBaselinePairs = 6;
// The pairs are taken by this many pairs of worker processes in turn, each
// started afresh; the verdicts rest on the blocks' median ratios, and 12 are
// the fewest whose interval can be bounded when 14 decisions share 1 %.
constexpr int SuiteBaselineBlocks = 12, SuiteQuickBaselineBlocks = 2;
constexpr int SuiteBaselineRounds = 12;

// The session (rounds, pairs, budget; a new seed when none is given) and the
// options as the result stores them. The caller adds the label, the file to
// compare with and the minimum effect.
BenchmarkOptions SuiteBenchmark(const SuiteSettings& settings);

// The fixed list: the three layouts in each shading with the dodecahedron and
// Rotate on; the other four solids at "1000 Objects", flat; then one scene
// per model. Each with its frames, warm-up and time cap for the session's
// rounds.
std::vector<SessionScene> SuiteScenes(const SuiteSettings& settings, int rounds);

// The plot of a suite's outcome: each scene's headline fps, its runs and the score.
SuitePlot SuitePlotOf(const SuiteSettings& settings, const BenchmarkOutcome& outcome);

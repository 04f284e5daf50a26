// Bench: one scene measured as pelvaro-cli bench measures it. Its session
// (runs in rounds, or pairs of turns against a baseline), its options as the
// result stores them, the median run's record and the plot of its frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "measure/Benchmark.h"

// What shapes a bench, as its options give it.
struct BenchSettings {
    SceneOptions scene;
    ContextOptions context;
    MeasureOptions measure;
    int repeat = 1;         // runs; with a baseline, pairs
    int turnFrames = 0;     // with a baseline: > 0, the frames of every turn
    uint64_t seed = 0;      // 0: a new one
    int pinCpu = -1;        // >= 0: every run on this CPU; -1: each allowed CPU in turn
    std::string baseline;   // another pelvaro-cli; empty: none
};

// Pairs of turns against a baseline when --repeat does not say, taken by
// BenchBaselineBlocks pairs of worker processes in turn: the verdict rests on
// the blocks, and eight are the fewest whose signed-rank interval can reach 99 %.
constexpr int BenchBaselinePairs = 96, BenchBaselineBlocks = 8;

// The session (a new seed when none is given) and the options as the result
// stores them. The caller adds the label, the file to compare with and the
// minimum effect.
BenchmarkOptions BenchBenchmark(const BenchSettings& settings);
// The one scene, named by its description.
std::vector<SessionScene> BenchScenes(const BenchSettings& settings);

// The record of the scene's median run; null when no run has figures.
const RunRecord* MedianRecord(const BenchmarkOutcome& outcome);

// The median run's frame times and the stage shares, plotted into the file
// at path (.png, .svg or .pdf); nothing is written when no run has figures.
// False with one line naming the file in *error.
bool WriteFramePlot(const std::string& path, const BenchSettings& settings, const BenchmarkOutcome& outcome,
                    std::string* error);

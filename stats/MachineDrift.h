// MachineDrift: how far the machine itself moved while a result was made,
// read from the result's own runs.
//
// Every run is placed in a cell by its round and its CPU: the runs of one
// cell ran within seconds of each other on the same processor, and so met
// the same state of the machine. A run's residual is its log frame time
// less the median log frame time of its scene; a cell's machine index is the
// median residual of its runs, what they have in common whatever their
// scenes. The spread of the cells' indices is the result's drift: their 10th
// to 90th percentile, scaled to a standard deviation, so that an episode
// that held the machine for a tenth of the result or more counts in full,
// and a single slowed run does not. A result made on a steady machine has a
// small drift, one made through episodes of other load a large one, whatever
// the machine's speed.
//
// With one scene (bench) the index of a run is its own residual, so that the
// scene's run-to-run noise counts as drift too: one scene cannot tell them
// apart.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct PlacedRun {
    double ms = 0.0;   // the run's median frame time
    int round = 0;     // 1-based; 0: not known (each run a round of its own)
    int cpu = -1;      // -1: not pinned or not known
};

// The share of the machine's states that a result's "+-X %" holds.
constexpr double DriftShare = 0.99;

// Fewer cells than this tell nothing of the drift.
constexpr size_t MinimumDriftCells = 4;

struct MachineDrift {
    double sigma = 0.0;   // the machine index's standard deviation, in log units; +inf: not known
    size_t cells = 0;
    bool Known() const { return cells >= MinimumDriftCells; }
    // The range that this share of the machine's states lay within, as
    // +-percent of its frame time (100 (exp(z sigma) - 1)).
    double Percent(double share) const;
};

// The drift of a result from its scenes' runs (each scene's runs a list).
MachineDrift DriftOf(const std::vector<std::vector<PlacedRun>>& scenes);

// What the machine probe (Probe.h) saw beside a result's runs: its calmest
// figure (the 10th percentile of the runs' probes), and the runs whose probe
// stood more than ProbeDisturbedShare above it, made while other work
// contended for the memory system or shared the run's CPU. On a quiet machine
// the probe's own 90th percentile stands about 22 % above its 10th; memory
// traffic from the other CPU raised it by half while the frames slowed by a
// fifth, another process on the run's CPU by a sixth while the frames slowed
// by a quarter: it says when the machine was disturbed, not by how much.
constexpr double ProbeDisturbedShare = 0.25;
struct ProbeSummary {
    size_t probed = 0;           // runs with a probe
    double calmMs = 0.0;         // the 10th percentile
    double highestPercent = 0.0; // the highest probe over the calmest, in per cent
    size_t disturbed = 0;        // runs whose probe stood above calmMs (1 + ProbeDisturbedShare)
};
ProbeSummary SummarizeProbes(const std::vector<double>& probeMs);

// "the machine moved by +-2.1 % while it ran; its probe (0.251 ms at its
// calmest) stood more than 25 % above it in 3 of 40 runs, up to +41 %", as
// far as each is known;
// unknown says why an unknown drift is not known (default: too few cells).
std::string MachineStateText(const MachineDrift& drift, const ProbeSummary& probe, const std::string& unknown = "");

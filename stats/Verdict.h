// Verdict: whether one set of runs is faster, slower or the same as another.
//
// The figure judged is the ratio of frame rates, new over old, estimated
// from every run rather than from the best: the best of 30 runs is faster
// than the best of 6, a median is not.
//
// - Two results made at different times (unpaired): the Hodges-Lehmann
//   shift of the two sides' log frame times, with its exact rank interval
//   (RankIntervals.h). That interval covers the runs' own noise; the two
//   results also met the machine in different states, so each result's
//   measured drift (MachineDrift.h) is added to it: the interval's two arms
//   and z times the two drifts combined, each in quadrature. A result made
//   on a drifting machine thus carries a wide interval, one made on a steady
//   machine a narrow one, on any machine.
// - Paired (two builds taking turns at the same moments): the median of the
//   Walsh averages of the pairs' log ratios (of the blocks' median log
//   ratios, when the pairs were taken by several pairs of processes), with
//   the exact signed-rank interval. The machine's drift meets both sides of a
//   pair alike.
// - The score: the mean of its scenes' log ratios; its interval from the
//   scenes' intervals as standard errors, and (unpaired) the drift, which
//   moves every scene alike and so does not average out.
//
//   faster     the interval lies above 1 and the ratio is at least 1 + the margin
//   slower     the interval lies below 1 and the ratio is at most 1 / (1 + the margin)
//   same       the whole interval lies within 1 / (1 + the margin) .. 1 + the margin
//   undecided  anything else: the interval says how large a change is still possible
//
// The margin is the user's: the smallest change worth a verdict, the same on
// every machine (--min-effect). The intervals of a comparison's decisions are
// made together: each at 1 - 1 % / decisions, so that the chance of any false
// verdict among a suite's scenes and its score is at most 1 % (Bonferroni).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class Verdict { Same, Faster, Slower, Undecided };

constexpr double VerdictConfidence = 0.99;      // of a comparison's decisions together
constexpr double DefaultMinimumEffect = 0.03;   // the margin of "same", as a share

struct VerdictRule {
    double minimumEffect = DefaultMinimumEffect;
    size_t decisions = 1;   // judged together: the scenes and the score
    // The confidence of each decision's interval.
    double Confidence() const;
};

// One scene's runs on both sides, as median frame times in ms. Paired: entry
// i of each list ran at the same moment. Unpaired: each side's drift
// (MachineDrift's sigma; +inf when its result cannot tell).
struct RatioSample {
    std::vector<double> newMs, oldMs;
    bool paired = false;
    double newDrift = 0.0, oldDrift = 0.0;
    // Paired: the block of each pair, the pair of processes that took it
    // (empty: one block). Two processes of one build run a few per cent apart
    // for their whole lives, so with several blocks the pairs are judged by
    // their blocks' median log ratios: the blocks, not the pairs, are what
    // varies independently.
    std::vector<int> blocks = {};
};

struct RatioEstimate {
    double ratio = 0.0;   // new fps / old fps
    double low = 0.0, high = 0.0;
    bool bounded = false;   // false: too few runs (or no drift known) for any interval
    double p = 1.0;         // the rank test's, of the runs alone (not the false-verdict rate)
    double confidence = VerdictConfidence;   // of this interval
    double minimumEffect = DefaultMinimumEffect;
    Verdict verdict = Verdict::Undecided;
};

// One scene's ratio, interval and verdict.
RatioEstimate EstimateRatio(const RatioSample& sample, const VerdictRule& rule);
// The score's: the geometric mean of the scenes' ratios.
RatioEstimate EstimateScore(const std::vector<RatioSample>& scenes, const VerdictRule& rule);

// "faster", "slower", "same within 3 %", "undecided: -4 % to +12 %",
// "undecided: too few runs".
std::string VerdictLine(const RatioEstimate& estimate);
// The verdict's word alone: "faster", "slower", "same", "undecided".
const char* VerdictWord(Verdict verdict);

// Verdict: whether one set of runs is faster, slower or the same as another,
// with a stated error rate.
//
// The figure judged is the ratio of frame rates, new over old. Unpaired (two
// result files) it is the ratio of the two headline figures (the best runs);
// paired (two builds run in the same rounds) it is the median of the rounds'
// ratios, so that an episode of other load that slows both runs of a round
// cancels. Two measures of its uncertainty:
//
// - p, from a permutation test: unpaired, of that same ratio, the runs
//   shuffled between the two sides; paired, Wilcoxon's signed-rank statistic
//   of the rounds' log ratios, the two runs of each round swapped; every
//   arrangement when there are few, else 20,000 drawn ones. When both
//   sides measure the same thing every arrangement is as likely as the one
//   observed, so p <= 1 % happens in at most 1 % of decisions: that is the
//   false verdict rate.
// - its 99 % interval, a percentile bootstrap (runs or rounds drawn with
//   replacement).
//
//   faster   p <= 1 % and the ratio is at least 1 + the minimum effect
//   slower   p <= 1 % and the ratio is at most 1 / (1 + the minimum effect)
//   same within noise   the whole interval lies within 1 / (1 + the minimum effect) .. 1 + the minimum effect
//   undecided: more runs needed   anything else
//
// Every generator has a fixed seed, so the same runs give the same verdict.
// A permutation test needs enough runs to reach 1 % at all: 5 runs a side
// unpaired (2 of 252 arrangements), 8 rounds paired (2 of 256).
//
// The minimum effect is what the test cannot see: the permutation test takes
// the runs of each side as drawn alike, and two results made at different
// times were not: on a shared machine the whole machine is faster or slower
// from one few minutes to the next, and every scene of a result moves with
// it. Unpaired, a change must therefore exceed what that drift reaches here
// (MinimumEffectUnpaired, measured: the README has the figures); paired, both
// builds meet the same minutes, and 3 % only keeps a real but negligible
// difference from being called a change.
#pragma once
#include <cstdint>
#include <vector>

enum class Verdict { Same, Faster, Slower, Undecided };
const char* VerdictText(Verdict verdict);   // "same within noise", "faster", "slower", "undecided: more runs needed"

constexpr double VerdictConfidence = 0.99;       // 1 - the false verdict rate; the interval's coverage
constexpr double MinimumEffectPaired = 0.03;     // paired: a change smaller than 3 % is not a verdict
constexpr double MinimumEffectUnpaired = 0.35;   // two results made at different times: 35 %
inline double MinimumEffect(bool paired) { return paired ? MinimumEffectPaired : MinimumEffectUnpaired; }
constexpr int BootstrapResamples = 2000;
constexpr int PermutationDraws = 20000;   // arrangements drawn when there are more than this
// The runs a permutation test needs before it can reach 1 %.
constexpr int MinimumRunsUnpaired = 5, MinimumRoundsPaired = 8;

// One scene's runs on both sides, as median frame times in ms. Paired: the
// two lists are in round order and entry i of each ran in the same round.
struct RatioSample {
    std::vector<double> newMs, oldMs;
    bool paired = false;
};

struct RatioEstimate {
    double ratio = 0.0;   // new fps / old fps
    double low = 0.0, high = 0.0;
    double p = 1.0;   // of the permutation test
    Verdict verdict = Verdict::Undecided;
};

// The ratio of one scene, or the geometric mean of the ratios of several (the
// score's), with its interval and verdict.
RatioEstimate EstimateRatio(const std::vector<RatioSample>& scenes);
// The ratio of a sample without resampling (0 when a side has no runs).
double PointRatio(const RatioSample& sample);

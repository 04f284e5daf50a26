// Verdict: whether one set of runs is faster, slower or the same as another,
// with a stated error rate.
//
// The figure judged is the ratio of frame rates, new over old. Unpaired (two
// result files) it is the ratio of the two headline figures (the best runs);
// paired (two builds run in the same rounds) it is the median of the rounds'
// ratios, so that an episode of other load that slows both runs of a round
// cancels. Its interval is a 99 % percentile bootstrap (runs or rounds drawn
// with replacement, a fixed seed, so the same data gives the same verdict).
//
//   faster   the interval lies above 1 and the ratio is at least 1 + MinimumEffect
//   slower   the interval lies below 1 and the ratio is at most 1 / (1 + MinimumEffect)
//   same within noise   the whole interval lies within 1 / (1 + MinimumEffect) .. 1 + MinimumEffect
//   undecided: more runs needed   anything else, or fewer than MinimumRuns runs on a side
//
// When both sides measure the same thing, a verdict of faster or slower needs
// the interval to miss 1, which a 99 % interval does in at most 1 % of
// decisions; the minimum effect keeps a real but negligible difference (or a
// slow episode a few per cent deep) from being called a change.
#pragma once
#include <cstdint>
#include <vector>

enum class Verdict { Same, Faster, Slower, Undecided };
const char* VerdictText(Verdict verdict);   // "same within noise", "faster", "slower", "undecided: more runs needed"

constexpr double VerdictConfidence = 0.99;
constexpr double MinimumEffect = 0.03;   // a change smaller than 3 % is not a verdict
constexpr int MinimumRuns = 2;           // on each side (rounds when paired)
constexpr int BootstrapResamples = 2000;

// One scene's runs on both sides, as median frame times in ms. Paired: the
// two lists are in round order and entry i of each ran in the same round.
struct RatioSample {
    std::vector<double> newMs, oldMs;
    bool paired = false;
};

struct RatioEstimate {
    double ratio = 0.0;   // new fps / old fps
    double low = 0.0, high = 0.0;
    Verdict verdict = Verdict::Undecided;
};

// The ratio of one scene, or the geometric mean of the ratios of several (the
// score's), with its interval and verdict.
RatioEstimate EstimateRatio(const std::vector<RatioSample>& scenes);
// The ratio of a sample without resampling (0 when a side has no runs).
double PointRatio(const RatioSample& sample);

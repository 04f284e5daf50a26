// Verdict: rank intervals of frame-rate ratios, widened by the machines'
// drift, and the decision rule.
#include "stats/Verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "stats/RankIntervals.h"

namespace {

std::vector<double> Logs(const std::vector<double>& ms)
{
    // Dropping figures of 0 or less shortens the list and shifts its indices, so this serves only
    // the unpaired case, where positions carry no meaning.
    std::vector<double> out;
    for (double v : ms)
        if (v > 0.0) out.push_back(std::log(v));
    return out;
}

// Two-sided normal quantile of a confidence.
double TwoSidedZ(double confidence) { return NormalQuantile(0.5 + confidence / 2.0); }

// The interval in log terms (estimate, low, high) on the ratio's scale.
void SetRatio(double estimate, double low, double high, RatioEstimate* e)
{
    // An infinite end on either side makes the whole interval unbounded, reported as 0 to
    // infinity, while the ratio keeps its estimate.
    e->ratio = std::exp(estimate);
    e->bounded = std::isfinite(low) && std::isfinite(high);
    e->low = e->bounded ? std::exp(low) : 0.0;
    e->high = e->bounded ? std::exp(high) : std::numeric_limits<double>::infinity();
}

// With a margin of 0.03 the band runs from about 0.971 to 1.03. A ratio of 1.05 within 1.01 to
// 1.09 is faster. A ratio of 1.02 within 1.01 to 1.025 lies above 1 but falls short of the margin,
// so it drops through to same; within 1.01 to 1.05 it is undecided.
Verdict Decide(const RatioEstimate& e)
{
    if (!e.bounded) return Verdict::Undecided;
    const double band = 1.0 + e.minimumEffect;
    if (e.low > 1.0 && e.ratio >= band) return Verdict::Faster;
    if (e.high < 1.0 && e.ratio <= 1.0 / band) return Verdict::Slower;
    if (e.low >= 1.0 / band && e.high <= band) return Verdict::Same;
    return Verdict::Undecided;
}

// The log ratio's interval from the runs alone: old over new frame time.
ShiftInterval RunsInterval(const RatioSample& s, double confidence)
{
    // Old comes first, so that a positive shift means the new side is faster: 10 ms against 8 ms
    // gives log 1.25.
    if (!s.paired) return TwoSampleShift(Logs(s.oldMs), Logs(s.newMs), confidence);
    std::map<int, std::vector<double>> byBlock;
    // A pair is dropped whole when either side is 0 or less, which keeps the others aligned;
    // entries past the shorter list are ignored.
    for (size_t i = 0; i < s.newMs.size() && i < s.oldMs.size(); i++)
        if (s.newMs[i] > 0.0 && s.oldMs[i] > 0.0)
            byBlock[i < s.blocks.size() ? s.blocks[i] : 0].push_back(std::log(s.oldMs[i] / s.newMs[i]));
    // With several blocks, the number of blocks is the sample size of the rank test, however many
    // pairs each holds. At 99 % confidence seven blocks leave the interval unbounded (1/128
    // exceeds the 0.005 tail) and eight bound it (1/256).
    if (byBlock.size() == 1) return OneSampleShift(byBlock.begin()->second, confidence);
    std::vector<double> medians;
    for (auto& block : byBlock) medians.push_back(Median(block.second));
    return OneSampleShift(medians, confidence);
}

// z times the two results' drifts together: how far apart the machine's
// states during the two results may have been. 0 paired.
double DriftArm(const RatioSample& s, double z)
{
    if (s.paired) return 0.0;
    // Independent drifts add in quadrature: 0.003 and 0.004 make 0.005. An unknown drift is
    // infinite and so unbounds the interval.
    return z * std::sqrt(s.newDrift * s.newDrift + s.oldDrift * s.oldDrift);
}

RatioEstimate Begin(const VerdictRule& rule)
{
    RatioEstimate e;
    e.confidence = rule.Confidence();
    e.minimumEffect = rule.minimumEffect;
    return e;
}

std::string Percent(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f %%", 100.0 * (ratio - 1.0));
    return text;
}

}   // namespace

double VerdictRule::Confidence() const
{
    // Five decisions get 0.998 each; a count of 0 is treated as 1.
    return 1.0 - (1.0 - VerdictConfidence) / double(decisions > 0 ? decisions : 1);
}

RatioEstimate EstimateRatio(const RatioSample& s, const VerdictRule& rule)
{
    RatioEstimate e = Begin(rule);
    const ShiftInterval runs = RunsInterval(s, e.confidence);
    const double drift = DriftArm(s, TwoSidedZ(e.confidence));
    e.p = runs.p;
    // The arms are widened separately because a rank interval need not be symmetric about its
    // estimate. An arm of 0.03 with a drift of 0.04 becomes 0.05, all in log units. p above is
    // left without the drift, so a small p can stand beside an undecided verdict.
    SetRatio(runs.estimate, runs.estimate - std::hypot(runs.estimate - runs.low, drift),
             runs.estimate + std::hypot(runs.high - runs.estimate, drift), &e);
    e.verdict = Decide(e);
    return e;
}

RatioEstimate EstimateScore(const std::vector<RatioSample>& scenes, const VerdictRule& rule)
{
    RatioEstimate e = Begin(rule);
    if (scenes.empty()) return e;
    const double z = TwoSidedZ(e.confidence);
    // Each scene's interval read as z standard errors on either side.
    double sum = 0.0, variance = 0.0;
    for (const RatioSample& s : scenes) {
        const ShiftInterval runs = RunsInterval(s, e.confidence);
        sum += runs.estimate;
        // A scene with an unbounded interval has an infinite error here, which leaves the whole
        // score unbounded.
        const double se = (runs.high - runs.low) / (2.0 * z);
        variance += se * se;
    }
    // The scenes' errors are taken as independent, so they shrink in the mean: four scenes at 0.01
    // each give 0.005.
    const double n = double(scenes.size()), mean = sum / n, sampling = std::sqrt(variance) / n;
    // The drift is added once, after the averaging, and read from the first scene alone along with
    // its paired flag, so every scene must carry the same values.
    const double arm = std::hypot(z * sampling, DriftArm(scenes.front(), z));
    e.p = std::isfinite(sampling) && sampling > 0.0 ? std::erfc(std::fabs(mean) / sampling / std::sqrt(2.0))
                                                     : (mean == 0.0 ? 1.0 : 0.0);
    SetRatio(mean, mean - arm, mean + arm, &e);
    e.verdict = Decide(e);
    return e;
}

const char* VerdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Faster: return "faster";
    case Verdict::Slower: return "slower";
    case Verdict::Same: return "same";
    case Verdict::Undecided: break;
    }
    return "undecided";
}

// Only an undecided verdict with a bounded interval shows its range: 0.96 to 1.12 prints as "-4 %
// to +12 %".
std::string VerdictLine(const RatioEstimate& e)
{
    char margin[32];
    std::snprintf(margin, sizeof margin, "%.3g %%", 100.0 * e.minimumEffect);
    switch (e.verdict) {
    case Verdict::Same: return std::string("same within ") + margin;
    case Verdict::Faster:
    case Verdict::Slower: return VerdictWord(e.verdict);
    case Verdict::Undecided: break;
    }
    if (!e.bounded) return "undecided: too few runs";
    return "undecided: " + Percent(e.low) + " to " + Percent(e.high);
}

// Verdict: bootstrap intervals of frame-rate ratios and the decision rule.
#include "measure/Verdict.h"

#include <algorithm>
#include <cmath>

#include "measure/FrameStats.h"
#include "measure/SplitMix.h"

namespace {

using Rng = SplitMix;

constexpr uint64_t BootstrapSeed = 0x5eed0f7e57ULL;

double Median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double PairedRatio(const std::vector<double>& newMs, const std::vector<double>& oldMs, const std::vector<size_t>& pick)
{
    std::vector<double> ratios;
    for (size_t i : pick)
        if (newMs[i] > 0.0) ratios.push_back(oldMs[i] / newMs[i]);
    return Median(ratios);
}

double UnpairedRatio(const std::vector<double>& newMs, const std::vector<double>& oldMs)
{
    const double n = HeadlineMs(newMs), o = HeadlineMs(oldMs);
    return n > 0.0 ? o / n : 0.0;
}

size_t Rounds(const RatioSample& s) { return std::min(s.newMs.size(), s.oldMs.size()); }

bool Usable(const RatioSample& s)
{
    if (s.paired) return Rounds(s) >= 1;
    return !s.newMs.empty() && !s.oldMs.empty();
}

// The sample with its runs rearranged: unpaired, the pooled runs split at
// the new side's count in the order given; paired, the rounds whose bit is
// set in flips swapped.
RatioSample Split(const RatioSample& s, const std::vector<double>& pooled, size_t newCount)
{
    RatioSample r;
    r.newMs.assign(pooled.begin(), pooled.begin() + long(newCount));
    r.oldMs.assign(pooled.begin() + long(newCount), pooled.end());
    r.paired = s.paired;
    return r;
}

// Whether the permutation test can reach 1 % with these runs at all: the two
// most extreme of all arrangements must be at most 1 % of them.
bool CanDecide(const RatioSample& s)
{
    const double alpha = 1.0 - VerdictConfidence;
    if (s.paired) return Rounds(s) < 63 && 2.0 / double(uint64_t(1) << Rounds(s)) <= alpha;
    const size_t n = s.newMs.size(), m = n + s.oldMs.size();
    double combinations = 1.0;
    for (size_t i = 0; i < n; i++) combinations = combinations * double(m - i) / double(i + 1);
    return 2.0 / combinations <= alpha;
}

// One arrangement of the sample's runs drawn at random.
RatioSample Arranged(const RatioSample& s, Rng& rng)
{
    RatioSample r = s;
    if (s.paired) {
        for (size_t i = 0; i < Rounds(s); i++)
            if (rng.Next() & 1u) std::swap(r.newMs[i], r.oldMs[i]);
        return r;
    }
    std::vector<double> pooled(s.newMs);
    pooled.insert(pooled.end(), s.oldMs.begin(), s.oldMs.end());
    Shuffle(pooled, rng);
    return Split(s, pooled, s.newMs.size());
}

double Distance(double ratio) { return ratio > 0.0 ? std::fabs(std::log(ratio)) : 0.0; }

// Paired: Wilcoxon's signed-rank test of the rounds' log ratios, its null
// distribution from swapping the two runs of each round (every swap pattern
// up to 14 rounds, else drawn ones). A median of ratios would tie across most
// swap patterns; the signed ranks tell them apart and still give an episode
// that hit one run of a pair no more weight than its rank.
double SignedRankP(const RatioSample& s, Rng& rng)
{
    const size_t n = Rounds(s);
    std::vector<double> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = s.newMs[i] > 0.0 && s.oldMs[i] > 0.0 ? std::log(s.oldMs[i] / s.newMs[i]) : 0.0;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; i++) order[i] = i;
    std::sort(order.begin(), order.end(), [&d](size_t a, size_t b) { return std::fabs(d[a]) < std::fabs(d[b]); });
    std::vector<double> rank(n);
    for (size_t i = 0; i < n;) {   // ties share their mean rank
        size_t j = i;
        while (j + 1 < n && std::fabs(d[order[j + 1]]) == std::fabs(d[order[i]])) j++;
        for (size_t k = i; k <= j; k++) rank[order[k]] = double(i + j) / 2.0 + 1.0;
        i = j + 1;
    }
    auto statistic = [&](uint64_t flips) {
        double w = 0.0;
        for (size_t i = 0; i < n; i++) {
            const double sign = d[i] > 0.0 ? 1.0 : d[i] < 0.0 ? -1.0 : 0.0;
            w += ((flips >> i) & 1u ? -sign : sign) * rank[i];
        }
        return std::fabs(w);
    };
    const double observed = statistic(0) * (1.0 - 1e-12);
    if (observed <= 0.0) return 1.0;
    size_t asFar = 0;
    if (n <= 14) {
        for (uint64_t flips = 0; flips < (uint64_t(1) << n); flips++) asFar += statistic(flips) >= observed;
        return double(asFar) / double(uint64_t(1) << n);
    }
    for (int k = 0; k < PermutationDraws; k++) asFar += statistic(rng.Next()) >= observed;
    return double(asFar + 1) / double(PermutationDraws + 1);
}

// Two-sided p of the permutation test: unpaired, the share of the splits of
// the pooled runs whose ratio of best runs lies at least as far from 1 (in
// log terms) as the one observed; paired, the signed-rank test.
double PermutationP(const RatioSample& s, double observed, Rng& rng)
{
    const double threshold = Distance(observed) * (1.0 - 1e-12);
    size_t asFar = 0, total = 0;
    if (s.paired) return SignedRankP(s, rng);
    std::vector<double> pooled(s.newMs);
    pooled.insert(pooled.end(), s.oldMs.begin(), s.oldMs.end());
    const size_t n = s.newMs.size(), m = pooled.size();
    double combinations = 1.0;   // m choose n
    for (size_t i = 0; i < n; i++) combinations = combinations * double(m - i) / double(i + 1);
    if (combinations <= double(PermutationDraws) * 2.5) {
        // Every choice of n of the m runs for the new side: a bit mask walked
        // through the masks with n bits set.
        std::vector<double> arranged(m);
        for (uint64_t mask = (uint64_t(1) << n) - 1; mask < (uint64_t(1) << m);) {
            size_t a = 0, b = n;
            for (size_t i = 0; i < m; i++) arranged[(mask >> i) & 1u ? a++ : b++] = pooled[i];
            asFar += Distance(PointRatio(Split(s, arranged, n))) >= threshold;
            total++;
            const uint64_t lowest = mask & (~mask + 1), ripple = mask + lowest;   // next mask with as many bits
            mask = ripple | (((mask ^ ripple) >> 2) / lowest);
        }
        return double(asFar) / double(total);
    }
    for (int k = 0; k < PermutationDraws; k++) {
        asFar += Distance(PointRatio(Arranged(s, rng))) >= threshold;
        total++;
    }
    return double(asFar + 1) / double(total + 1);   // the observed arrangement counts as one drawn
}

// The score's p: every scene's runs rearranged on their own, the geometric
// mean of the scenes' ratios each time.
double ScoreP(const std::vector<RatioSample>& scenes, double observed, Rng& rng)
{
    const double threshold = Distance(observed) * (1.0 - 1e-12);
    std::vector<double> ratios(scenes.size());
    size_t asFar = 0;
    for (int k = 0; k < PermutationDraws; k++) {
        for (size_t i = 0; i < scenes.size(); i++) ratios[i] = PointRatio(Arranged(scenes[i], rng));
        asFar += Distance(GeometricMean(ratios)) >= threshold;
    }
    return double(asFar + 1) / double(PermutationDraws + 1);
}

// One bootstrap replicate of a sample's ratio.
double Resampled(const RatioSample& s, Rng& rng)
{
    if (s.paired) {
        std::vector<size_t> pick(Rounds(s));
        for (size_t& i : pick) i = rng.Below(pick.size());
        return PairedRatio(s.newMs, s.oldMs, pick);
    }
    auto draw = [&rng](const std::vector<double>& from) {
        std::vector<double> out(from.size());
        for (double& v : out) v = from[rng.Below(from.size())];
        return out;
    };
    return UnpairedRatio(draw(s.newMs), draw(s.oldMs));
}

Verdict Decide(const RatioEstimate& e, bool paired)
{
    const double band = 1.0 + MinimumEffect(paired), alpha = 1.0 - VerdictConfidence;
    if (e.p <= alpha && e.ratio >= band) return Verdict::Faster;
    if (e.p <= alpha && e.ratio <= 1.0 / band) return Verdict::Slower;
    if (e.low >= 1.0 / band && e.high <= band) return Verdict::Same;
    return Verdict::Undecided;
}

}   // namespace

const char* VerdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Faster: return "faster";
    case Verdict::Slower: return "slower";
    case Verdict::Same: return "same within noise";
    case Verdict::Undecided: break;
    }
    return "undecided: more runs needed";
}

double PointRatio(const RatioSample& s)
{
    if (s.paired) {
        std::vector<size_t> all(Rounds(s));
        for (size_t i = 0; i < all.size(); i++) all[i] = i;
        return PairedRatio(s.newMs, s.oldMs, all);
    }
    return UnpairedRatio(s.newMs, s.oldMs);
}

RatioEstimate EstimateRatio(const std::vector<RatioSample>& scenes)
{
    RatioEstimate e;
    std::vector<double> points;
    for (const RatioSample& s : scenes) points.push_back(PointRatio(s));
    e.ratio = e.low = e.high = GeometricMean(points);
    if (scenes.empty() || !std::all_of(scenes.begin(), scenes.end(), Usable)) return e;   // undecided
    Rng rng(BootstrapSeed);
    std::vector<double> replicates(BootstrapResamples), ratios(scenes.size());
    for (double& r : replicates) {
        for (size_t i = 0; i < scenes.size(); i++) ratios[i] = Resampled(scenes[i], rng);
        r = GeometricMean(ratios);
    }
    std::sort(replicates.begin(), replicates.end());
    const double tail = (1.0 - VerdictConfidence) / 2.0;
    const size_t count = replicates.size();
    e.low = std::min(e.ratio, replicates[size_t(std::floor(tail * double(count)))]);
    e.high = std::max(e.ratio, replicates[std::min(count - 1, size_t(std::ceil((1.0 - tail) * double(count))) - 1)]);
    if (!std::all_of(scenes.begin(), scenes.end(), CanDecide)) return e;   // too few runs for any verdict
    e.p = scenes.size() == 1 ? PermutationP(scenes[0], e.ratio, rng) : ScoreP(scenes, e.ratio, rng);
    e.verdict = Decide(e, scenes.front().paired);
    return e;
}

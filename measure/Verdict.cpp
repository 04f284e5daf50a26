// Verdict: bootstrap intervals of frame-rate ratios and the decision rule.
#include "measure/Verdict.h"

#include <algorithm>
#include <cmath>

#include "measure/FrameStats.h"

namespace {

// splitmix64: a small, fast generator whose sequence is the same on every
// build, so that a verdict is reproducible.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return size_t(Next() % n); }

private:
    uint64_t state_;
};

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

bool Enough(const RatioSample& s)
{
    if (s.paired) return Rounds(s) >= size_t(MinimumRuns);
    return s.newMs.size() >= size_t(MinimumRuns) && s.oldMs.size() >= size_t(MinimumRuns);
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

double GeometricMean(const std::vector<double>& ratios)
{
    if (ratios.empty()) return 0.0;
    double logs = 0.0;
    for (double r : ratios) {
        if (r <= 0.0) return 0.0;
        logs += std::log(r);
    }
    return std::exp(logs / double(ratios.size()));
}

Verdict Decide(const RatioEstimate& e)
{
    const double band = 1.0 + MinimumEffect;
    if (e.low > 1.0 && e.ratio >= band) return Verdict::Faster;
    if (e.high < 1.0 && e.ratio <= 1.0 / band) return Verdict::Slower;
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
    e.ratio = GeometricMean(points);
    if (scenes.empty() || !std::all_of(scenes.begin(), scenes.end(), Enough)) {
        e.low = e.high = e.ratio;
        return e;   // undecided
    }
    Rng rng(BootstrapSeed);
    std::vector<double> replicates(BootstrapResamples), ratios(scenes.size());
    for (double& r : replicates) {
        for (size_t i = 0; i < scenes.size(); i++) ratios[i] = Resampled(scenes[i], rng);
        r = GeometricMean(ratios);
    }
    std::sort(replicates.begin(), replicates.end());
    const double tail = (1.0 - VerdictConfidence) / 2.0;
    const size_t lowIndex = size_t(std::floor(tail * double(replicates.size())));
    const size_t highIndex = std::min(replicates.size() - 1, size_t(std::ceil((1.0 - tail) * double(replicates.size()))) - 1);
    e.low = replicates[lowIndex];
    e.high = replicates[highIndex];
    e.verdict = Decide(e);
    return e;
}

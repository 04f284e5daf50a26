// RankIntervals: exact rank distributions, Hodges-Lehmann shifts and their
// intervals.
#include "stats/RankIntervals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace {

// Past these sizes the normal approximation stands in for the counting: the
// exact tables cost about m^2 n^2 / 4 and n^3 / 4 steps.
constexpr size_t ExactPairsLimit = 10000;   // m n
constexpr size_t ExactSignedLimit = 400;    // n

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// A rank statistic's null distribution, exact or normal.
struct NullDistribution {
    std::vector<double> cdf;   // empty: the normal approximation
    double mean = 0.0, sd = 0.0;
    double maximum = 0.0;

    // P(statistic <= k).
    double Cdf(double k) const
    {
        if (k < 0.0) return 0.0;
        if (k >= maximum) return 1.0;
        const double whole = std::floor(k);
        if (!cdf.empty()) return cdf[size_t(whole)];
        return NormalCdf((whole + 0.5 - mean) / sd);
    }

    // How many of the sorted estimates to step in from each end for an
    // interval of this confidence: the largest k with P(statistic <= k - 1)
    // <= (1 - confidence) / 2; 0 when even the outermost pair is not wide
    // enough.
    size_t StepsIn(double confidence) const
    {
        const double tail = (1.0 - confidence) / 2.0;
        if (!cdf.empty()) {
            size_t k = 0;
            while (k < cdf.size() && cdf[k] <= tail) k++;
            return k;
        }
        const double k = std::floor(mean + NormalQuantile(tail) * sd + 0.5);
        return k < 1.0 ? 0 : size_t(k);
    }

    // Two-sided p of an observed statistic (a half-integer where ties split).
    double P(double observed) const
    {
        const double lower = Cdf(std::floor(observed)), upper = 1.0 - Cdf(std::ceil(observed) - 1.0);
        return std::min(1.0, 2.0 * std::min(lower, upper));
    }
};

NullDistribution MannWhitney(size_t m, size_t n)
{
    NullDistribution d;
    d.maximum = double(m) * double(n);
    d.mean = d.maximum / 2.0;
    d.sd = std::sqrt(double(m) * double(n) * double(m + n + 1) / 12.0);
    if (m * n <= ExactPairsLimit) d.cdf = MannWhitneyCdf(m, n);
    return d;
}

NullDistribution SignedRank(size_t n)
{
    NullDistribution d;
    d.maximum = double(n) * double(n + 1) / 2.0;
    d.mean = d.maximum / 2.0;
    d.sd = std::sqrt(double(n) * double(n + 1) * double(2 * n + 1) / 24.0);
    if (n <= ExactSignedLimit) d.cdf = SignedRankCdf(n);
    return d;
}

// The interval between the k-th smallest and k-th largest of the estimates.
void Bound(std::vector<double>& estimates, size_t k, ShiftInterval* s)
{
    if (k == 0 || estimates.empty()) {
        s->low = -std::numeric_limits<double>::infinity();
        s->high = std::numeric_limits<double>::infinity();
        s->bounded = false;
        return;
    }
    const size_t count = estimates.size();
    std::nth_element(estimates.begin(), estimates.begin() + long(k - 1), estimates.end());
    s->low = estimates[k - 1];
    std::nth_element(estimates.begin(), estimates.begin() + long(count - k), estimates.end());
    s->high = estimates[count - k];
    s->bounded = true;
}

}   // namespace

double Median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    const size_t n = values.size(), half = n / 2;
    std::nth_element(values.begin(), values.begin() + long(half), values.end());
    const double upper = values[half];
    if (n % 2 == 1) return upper;
    return (*std::max_element(values.begin(), values.begin() + long(half)) + upper) / 2.0;
}

namespace {

template <typename Key>
const std::vector<double>& Cached(std::map<Key, std::vector<double>>& cache, const Key& key,
                                  std::vector<double> (*make)(const Key&))
{
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, make(key)).first;
    return it->second;
}

std::vector<double> CountMannWhitney(const std::pair<size_t, size_t>& sizes)
{
    const size_t m = sizes.first, n = sizes.second;
    // p[j][u]: P(U = u) for i x's and j y's, one row of i at a time. The
    // largest of the i + j figures is an x with probability i / (i + j), and
    // then it exceeds all j y's.
    std::vector<std::vector<double>> previous(n + 1), current(n + 1);
    for (size_t j = 0; j <= n; j++) previous[j] = {1.0};   // no x: U = 0
    for (size_t i = 1; i <= m; i++) {
        current[0] = {1.0};
        for (size_t j = 1; j <= n; j++) {
            std::vector<double>& row = current[j];
            row.assign(i * j + 1, 0.0);
            const double xLargest = double(i) / double(i + j), yLargest = 1.0 - xLargest;
            const std::vector<double>& lessX = previous[j];   // i - 1 x's: U - j
            for (size_t u = 0; u < lessX.size(); u++) row[u + j] += xLargest * lessX[u];
            const std::vector<double>& lessY = current[j - 1];   // j - 1 y's: the same U
            for (size_t u = 0; u < lessY.size(); u++) row[u] += yLargest * lessY[u];
        }
        std::swap(previous, current);
    }
    std::vector<double> cdf = previous[n];
    for (size_t u = 1; u < cdf.size(); u++) cdf[u] += cdf[u - 1];
    return cdf;
}

std::vector<double> CountSignedRank(const size_t& n)
{
    // Each rank r is in the positive sum with probability 1/2.
    std::vector<double> p{1.0};
    for (size_t r = 1; r <= n; r++) {
        std::vector<double> next(p.size() + r, 0.0);
        for (size_t t = 0; t < p.size(); t++) {
            next[t] += 0.5 * p[t];
            next[t + r] += 0.5 * p[t];
        }
        p = std::move(next);
    }
    for (size_t t = 1; t < p.size(); t++) p[t] += p[t - 1];
    return p;
}

}   // namespace

double NormalQuantile(double probability)
{
    if (probability <= 0.0) return -std::numeric_limits<double>::infinity();
    if (probability >= 1.0) return std::numeric_limits<double>::infinity();
    double low = -40.0, high = 40.0;
    for (int i = 0; i < 200 && high - low > 1e-13; i++) {
        const double mid = (low + high) / 2.0;
        (NormalCdf(mid) < probability ? low : high) = mid;
    }
    return (low + high) / 2.0;
}

std::vector<double> MannWhitneyCdf(size_t m, size_t n)
{
    static std::map<std::pair<size_t, size_t>, std::vector<double>> cache;
    // U of (m, n) is distributed as U of (n, m): count the smaller way round.
    return Cached(cache, std::make_pair(std::min(m, n), std::max(m, n)), CountMannWhitney);
}

std::vector<double> SignedRankCdf(size_t n)
{
    static std::map<size_t, std::vector<double>> cache;
    return Cached(cache, n, CountSignedRank);
}

ShiftInterval TwoSampleShift(const std::vector<double>& x, const std::vector<double>& y, double confidence)
{
    ShiftInterval s;
    std::vector<double> differences;
    differences.reserve(x.size() * y.size());
    double above = 0.0;   // U: pairs with x over y, ties counting half
    for (double a : x)
        for (double b : y) {
            differences.push_back(a - b);
            above += a > b ? 1.0 : a == b ? 0.5 : 0.0;
        }
    if (differences.empty()) {
        Bound(differences, 0, &s);
        return s;
    }
    s.estimate = Median(differences);
    const NullDistribution null = MannWhitney(x.size(), y.size());
    s.p = null.P(above);
    Bound(differences, null.StepsIn(confidence), &s);
    return s;
}

ShiftInterval OneSampleShift(const std::vector<double>& d, double confidence)
{
    ShiftInterval s;
    std::vector<double> walsh;
    walsh.reserve(d.size() * (d.size() + 1) / 2);
    for (size_t i = 0; i < d.size(); i++)
        for (size_t j = i; j < d.size(); j++) walsh.push_back((d[i] + d[j]) / 2.0);
    if (walsh.empty()) {
        Bound(walsh, 0, &s);
        return s;
    }
    s.estimate = Median(walsh);
    // The test drops zero differences and ranks the rest by size, ties
    // sharing their mean rank.
    std::vector<double> nonZero;
    for (double v : d)
        if (v != 0.0) nonZero.push_back(v);
    std::sort(nonZero.begin(), nonZero.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    double positive = 0.0;
    for (size_t i = 0; i < nonZero.size();) {
        size_t j = i;
        while (j + 1 < nonZero.size() && std::fabs(nonZero[j + 1]) == std::fabs(nonZero[i])) j++;
        const double rank = double(i + j) / 2.0 + 1.0;
        for (size_t k = i; k <= j; k++) positive += nonZero[k] > 0.0 ? rank : 0.0;
        i = j + 1;
    }
    s.p = nonZero.empty() ? 1.0 : SignedRank(nonZero.size()).P(positive);
    Bound(walsh, SignedRank(d.size()).StepsIn(confidence), &s);
    return s;
}

// FrameStats: summaries of frame-time series and of repeated runs.
#include "stats/FrameStats.h"

#include <algorithm>
#include <cmath>

// Reduces frame times and run medians to summary figures and converts milliseconds to fps.
// Percentiles and medians need ascending input, so Summarize and SpreadOf sort a copy first. Empty
// input yields zeros throughout.
double NearestRank(const std::vector<double>& sorted, double percent)
{
    if (sorted.empty()) return 0.0;
    const double rank = std::ceil(percent / 100.0 * double(sorted.size()));
    // Ranks count from 1: the 95th percentile of 10 values has rank 10, index 9. Percent 0 is held
    // at index 0.
    const size_t index = rank < 1.0 ? 0 : std::min(sorted.size(), size_t(rank)) - 1;
    return sorted[index];
}

static double MedianOfSorted(const std::vector<double>& sorted)
{
    const size_t n = sorted.size();
    if (n == 0) return 0.0;
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

SeriesSummary Summarize(const double* values, size_t count, std::vector<double>& sorted)
{
    SeriesSummary s;
    // The caller's buffer is overwritten, so its capacity can be reused between calls; values must
    // not point into it.
    sorted.assign(values, values + count);
    if (count == 0) return s;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double v : sorted) sum += v;
    s.count = count;
    s.mean = sum / double(count);
    double squares = 0.0;   // about the mean: no cancellation
    for (double v : sorted) squares += (v - s.mean) * (v - s.mean);
    // Divides by the count, not count - 1, so one value gives 0.
    s.stddev = std::sqrt(squares / double(count));
    s.median = MedianOfSorted(sorted);
    s.p25 = NearestRank(sorted, 25.0);
    s.p75 = NearestRank(sorted, 75.0);
    s.p95 = NearestRank(sorted, 95.0);
    s.p99 = NearestRank(sorted, 99.0);
    s.min = sorted.front();
    s.max = sorted.back();
    return s;
}

SeriesSummary Summarize(const std::vector<double>& values)
{
    std::vector<double> sorted;
    return Summarize(values.data(), values.size(), sorted);
}

RunSpread SpreadOf(const std::vector<double>& runMediansMs)
{
    RunSpread r;
    if (runMediansMs.empty()) return r;
    std::vector<double> sorted(runMediansMs);
    std::sort(sorted.begin(), sorted.end());
    r.runs = sorted.size();
    r.median = MedianOfSorted(sorted);
    r.min = sorted.front();
    r.max = sorted.back();
    // Medians of 10, 11 and 12 ms give 2 / 11, about 18.2 percent.
    r.percent = r.median > 0.0 ? (r.max - r.min) / r.median * 100.0 : 0.0;
    return r;
}

double GeometricMean(const std::vector<double>& values)
{
    if (values.empty()) return 0.0;
    double logs = 0.0;
    // Summing logarithms avoids the overflow a long product could reach.
    for (double v : values) {
        if (v <= 0.0) return 0.0;
        logs += std::log(v);
    }
    return std::exp(logs / double(values.size()));
}

double ScoreOfFps(const std::vector<double>& sceneFps) { return GeometricMean(sceneFps); }

double FpsOfMs(double ms) { return ms > 0.0 ? 1000.0 / ms : 0.0; }

double HeadlineMs(const std::vector<double>& runMediansMs)
{
    return SpreadOf(runMediansMs).median;
}

// The longest time is the lowest fps, hence max first.
FpsInterval RunRangeOf(const RunSpread& spread) { return FpsInterval{FpsOfMs(spread.max), FpsOfMs(spread.min)}; }

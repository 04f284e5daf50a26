// MachineDrift: the machine index of a result's (round, CPU) cells.
#include "stats/MachineDrift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "stats/RankIntervals.h"

namespace {

// The value below which a share of the sorted values lies, interpolated
// between neighbours.
double Quantile(const std::vector<double>& sorted, double share)
{
    // The position runs from 0 to size - 1, so the list must be sorted and hold at least one
    // value: size() - 1 wraps round on an empty one. For five values and a share of 0.9 the
    // position is 3.6, six tenths of the way from the fourth value to the fifth.
    const double at = share * double(sorted.size() - 1);
    const size_t below = size_t(at);
    if (below + 1 >= sorted.size()) return sorted.back();
    return sorted[below] + (at - double(below)) * (sorted[below + 1] - sorted[below]);
}

// The 10th to 90th percentile of a normal distribution, in standard deviations.
constexpr double DecileRangeInSigmas = 2.5631031310892;

}   // namespace

double MachineDrift::Percent(double share) const
{
    if (!Known()) return std::numeric_limits<double>::infinity();
    return 100.0 * (std::exp(NormalQuantile(0.5 + share / 2.0) * sigma) - 1.0);
}

MachineDrift DriftOf(const std::vector<std::vector<PlacedRun>>& scenes)
{
    std::map<std::pair<int, int>, std::vector<double>> cells;
    for (const std::vector<PlacedRun>& runs : scenes) {
        std::vector<double> logs;
        for (const PlacedRun& r : runs)
            if (r.ms > 0.0) logs.push_back(std::log(r.ms));
        // Taking off the scene's own median leaves residuals that can be pooled across scenes,
        // however long their frames are. A run 2 % slower than its scene's median leaves about
        // 0.0198.
        const double centre = Median(logs);
        int unknown = 0;
        for (const PlacedRun& r : runs) {
            if (r.ms <= 0.0) continue;
            // A run without a round stands alone, numbered apart from the rounds.
            const int round = r.round > 0 ? r.round : -(++unknown);
            cells[{round, r.cpu}].push_back(std::log(r.ms) - centre);
        }
    }
    MachineDrift drift;
    drift.cells = cells.size();
    // The infinite sigma carries on into the verdict: an unpaired comparison with this result gets
    // an unbounded interval and stays undecided.
    if (!drift.Known()) {
        drift.sigma = std::numeric_limits<double>::infinity();
        return drift;
    }
    std::vector<double> index;
    for (const auto& cell : cells) index.push_back(Median(cell.second));
    std::sort(index.begin(), index.end());
    // Quantile needs the sort above. Indices from -0.0100 at the 10th percentile to 0.0156 at the
    // 90th span 0.0256, a sigma of about 0.01.
    drift.sigma = (Quantile(index, 0.9) - Quantile(index, 0.1)) / DecileRangeInSigmas;
    return drift;
}

ProbeSummary SummarizeProbes(const std::vector<double>& probeMs)
{
    ProbeSummary p;
    std::vector<double> sorted;
    for (double v : probeMs)
        if (v > 0.0) sorted.push_back(v);
    p.probed = sorted.size();
    // Quantile must not see an empty list; the summary stays all zero, and MachineStateText then
    // leaves the probe out.
    if (sorted.empty()) return p;
    std::sort(sorted.begin(), sorted.end());
    p.calmMs = Quantile(sorted, 0.1);
    p.highestPercent = 100.0 * (sorted.back() / p.calmMs - 1.0);
    // Each comparison adds 0 or 1. With a calm figure of 0.20 ms, a probe counts as disturbed
    // strictly above 0.25 ms.
    for (double v : sorted) p.disturbed += v > p.calmMs * (1.0 + ProbeDisturbedShare);
    return p;
}

std::string MachineStateText(const MachineDrift& drift, const ProbeSummary& probe, const std::string& unknown)
{
    char text[256];
    std::string line;
    if (drift.Known()) {
        std::snprintf(text, sizeof text, "the machine moved by +-%.1f %% while it ran", drift.Percent(DriftShare));
        line = text;
    } else {
        line = "how far the machine moved is not known (" +
               (unknown.empty() ? "fewer than " + std::to_string(MinimumDriftCells) + " rounds" : unknown) + ")";
    }
    if (probe.probed > 0) {
        std::snprintf(text, sizeof text,
                      "; its probe (%.3f ms at its calmest) stood more than %.0f %% above it in %zu of %zu runs, up to "
                      "%+.0f %%",
                      probe.calmMs, 100.0 * ProbeDisturbedShare, probe.disturbed, probe.probed, probe.highestPercent);
        line += text;
    }
    return line;
}

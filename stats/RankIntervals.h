// RankIntervals: shifts between two sets of figures and their intervals,
// from the ranks alone, so that their coverage holds whatever the figures'
// distribution.
//
// Two samples (the runs of two results): the Hodges-Lehmann shift, the
// median of every difference x_i - y_j, with the interval between two of
// those differences counted in from each end; how far in comes from the exact
// distribution of the Mann-Whitney statistic U. One sample (the differences
// of paired runs): the median of the Walsh averages (d_i + d_j) / 2, i <= j,
// with the interval from the exact distribution of Wilcoxon's signed-rank
// statistic. Both distributions are counted exactly up to a size (a few
// milliseconds of work) and taken from the normal approximation past it,
// where it is within a few parts in a thousand of the exact tail.
#pragma once
#include <cstddef>
#include <vector>

struct ShiftInterval {
    double estimate = 0.0;
    double low = 0.0, high = 0.0;   // the interval; -inf..inf when the samples are too small for the confidence
    bool bounded = false;
    double p = 1.0;   // two-sided p of the rank test of a shift of 0
};

// The shift of x over y (the median of x_i - y_j) at the given confidence.
ShiftInterval TwoSampleShift(const std::vector<double>& x, const std::vector<double>& y, double confidence);
// The centre of the differences d (the median of their Walsh averages).
ShiftInterval OneSampleShift(const std::vector<double>& d, double confidence);

// The exact distributions, as P(statistic <= k) for k = 0 .. its maximum:
// U of samples of m and n (maximum m n), and the signed-rank sum of n
// differences (maximum n (n + 1) / 2).
std::vector<double> MannWhitneyCdf(size_t m, size_t n);
std::vector<double> SignedRankCdf(size_t n);

// The middle value, or the mean of the two middle values of an even count;
// 0 for none.
double Median(std::vector<double> values);

// The normal distribution's quantile: z with P(Z <= z) = probability.
double NormalQuantile(double probability);

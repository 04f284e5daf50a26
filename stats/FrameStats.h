// FrameStats: the distribution of a series of frame times, how far the
// medians of repeated runs of one scene agree, and the scene's headline figure.
#pragma once
#include <cstddef>
#include <vector>

// Percentiles are nearest-rank: pP is the value at rank ceil(P/100 x n) of the
// ascending series (1-based), so every percentile is a frame time that really
// occurred and p100 is the maximum. The median is the middle value, or the
// mean of the two middle values of an even count. stddev is the population
// deviation (divide by n): it describes the frames of this run, not a sample.
struct SeriesSummary {
    size_t count = 0;
    double median = 0, mean = 0, p25 = 0, p75 = 0, p95 = 0, p99 = 0, min = 0, max = 0, stddev = 0;
};

// All zero for an empty series. sorted receives the values in ascending order
// (the caller's buffer, so that a caller summing many series reuses it).
SeriesSummary Summarize(const double* values, size_t count, std::vector<double>& sorted);
SeriesSummary Summarize(const std::vector<double>& values);

// Nearest-rank percentile of an ascending series; 0 for an empty one.
double NearestRank(const std::vector<double>& sorted, double percent);

// The agreement of repeated runs: each run gives one median frame time (ms).
struct RunSpread {
    size_t runs = 0;
    double median = 0;   // median of the runs' medians
    double min = 0, max = 0;
    double percent = 0;   // (max - min) / median x 100
};

RunSpread SpreadOf(const std::vector<double>& runMediansMs);

// Runs further apart than this are reported as disagreeing.
constexpr double NoiseLimitPercent = 5.0;

// The geometric mean of positive figures (fps, ratios); 0 for none, and 0
// when one is 0 or less: a scene that measured nothing scores nothing.
double GeometricMean(const std::vector<double>& values);

// The score of a set of scenes: the geometric mean of their fps (the
// headlines', or the slowest or fastest runs'), so that every scene weighs
// the same whatever its frame rate.
double ScoreOfFps(const std::vector<double>& sceneFps);

// Frames per second of a frame time in ms; 0 for a time of 0 or less.
double FpsOfMs(double ms);

// A scene's headline figure from its runs' median frame times: the median
// run. Unlike the best run it does not move with the number of runs (the
// best of 30 is faster than the best of 6), so results of any length stand
// side by side. 0 when there are no runs.
double HeadlineMs(const std::vector<double>& runMediansMs);

// The slowest and fastest run's fps.
struct FpsInterval {
    double low = 0, high = 0;
};
FpsInterval RunRangeOf(const RunSpread& spread);

// Plot: bench's and suite's figures as pictures, drawn once with cairo and
// made as PNG, SVG or PDF by the file name's extension. The bench and suite
// plots are PlotWidth x PlotHeight (pixels in PNG, points in SVG and PDF).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "results/Results.h"

enum class PlotFormat { Png, Svg, Pdf, Unknown };
PlotFormat PlotFormatOf(const std::string& path);   // by extension, any case
constexpr int PlotWidth = 1000, PlotHeight = 600;

// bench: each frame's time over the run with its median and p95 lines, and
// the stage shares of the frame as one stacked bar.
struct FramePlot {
    std::string title;                 // the scene
    std::string subtitle;              // machine and run
    const double* frameMs = nullptr;   // in frame order
    size_t count = 0;
    double medianMs = 0.0, p95Ms = 0.0;
    double sharePercent[StageLineCount] = {};
};

// suite: each scene's headline fps as a bar, its slowest to fastest run as a
// whisker, every run as a dot (so that a run a slow episode touched shows),
// and the score as a line across.
struct SuitePlot {
    std::string title, subtitle;
    std::vector<std::string> names;
    std::vector<double> fps, low, high;
    std::vector<std::vector<double>> runFps;   // per scene, in the order run
    double score = 0.0;
};

// report: one group of bars per scene, one bar per result in a fixed colour
// order (ReportColorCount colours, then again from the first), each bar the
// result's headline fps on a log axis with its slowest to fastest run as a
// whisker, and a legend naming the results. The picture is ReportChartWidth
// wide and as tall as its scenes need.
struct ReportChart {
    std::string title, subtitle;
    std::vector<std::string> results;   // the legend, in colour order
    std::vector<std::string> scenes;
    // [scene][result]; fps 0: the scene is missing from that result
    std::vector<std::vector<double>> fps, slowest, fastest;
};
constexpr int ReportChartWidth = 1000, ReportColorCount = 8;

// Where the chart draws: each result's legend swatch and each bar, in whole
// pixels (a missing scene's bar has width 0).
struct ChartRect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct ReportChartLayout {
    int width = ReportChartWidth, height = 0;
    std::vector<ChartRect> legend;              // [result]
    std::vector<std::vector<ChartRect>> bars;   // [scene][result]
};
ReportChartLayout LayoutReportChart(const ReportChart& chart);

// The plot's file in format into *bytes (written by the caller, checked).
// False with the reason in *error for an unknown format or a cairo failure.
bool DrawFramePlot(PlotFormat format, const FramePlot& plot, std::string* bytes, std::string* error);
bool DrawSuitePlot(PlotFormat format, const SuitePlot& plot, std::string* bytes, std::string* error);
bool DrawReportChart(PlotFormat format, const ReportChart& chart, std::string* bytes, std::string* error);

// The plot drawn in the format of its name and written checked; false with
// one line naming the file in *error.
bool WritePlotFile(const std::string& path, const FramePlot& plot, std::string* error);
bool WritePlotFile(const std::string& path, const SuitePlot& plot, std::string* error);
bool WritePlotFile(const std::string& path, const ReportChart& chart, std::string* error);

// Plot: bench's and suite's figures as pictures, drawn once with cairo and
// made as PNG, SVG or PDF by the file name's extension. Every plot is
// PlotWidth x PlotHeight (pixels in PNG, points in SVG and PDF).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "measure/Results.h"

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

// The plot's file in format into *bytes (written by the caller, checked).
// False with the reason in *error for an unknown format or a cairo failure.
bool DrawFramePlot(PlotFormat format, const FramePlot& plot, std::string* bytes, std::string* error);
bool DrawSuitePlot(PlotFormat format, const SuitePlot& plot, std::string* bytes, std::string* error);

// The plot drawn in the format of its name and written checked; false with
// one line naming the file in *error.
bool WritePlotFile(const std::string& path, const FramePlot& plot, std::string* error);
bool WritePlotFile(const std::string& path, const SuitePlot& plot, std::string* error);

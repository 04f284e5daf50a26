// Report: several results side by side (machines, builds, drivers, settings).
// Scenes are matched by name; each result's headline fps with its slowest
// and fastest run, and its ratio to the baseline result with the verdict of
// Verdict.h (unpaired: the results ran at different times, each result's
// drift in the interval, every ratio of the report judged together); a score over the
// scenes every result has; one line per result naming its machine. Made as a
// Markdown table, as CSV (one row per scene and result) and as a grouped bar
// chart.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "results/Plot.h"
#include "results/Results.h"
#include "stats/Verdict.h"

struct ReportResult {
    std::string path;   // the file read; empty for a result at hand
    std::string name;   // its label, or the file's name
    ResultFile file;
    MachineDrift drift;   // how far its machine moved while it was made
};

// One result's figures of one scene (or of the score).
struct ReportCell {
    bool present = false;   // false: the scene is missing from the result
    double fps = 0.0, slowest = 0.0, fastest = 0.0;
    int runs = 0;
    bool judged = false;   // a ratio to the baseline (not the baseline's own cell, not a missing scene)
    RatioEstimate estimate;
};

struct ReportRow {
    std::string name;
    std::vector<ReportCell> cells;   // [result]
};

struct Report {
    std::vector<ReportResult> results;
    size_t baseline = 0;
    VerdictRule rule;   // every ratio of the report judged together
    std::vector<ReportRow> scenes;   // in the order they first appear
    // The geometric mean over the scenes in every result, when there are at
    // least two of them.
    bool hasScore = false;
    size_t scoreScenes = 0;
    ReportRow score;
};

// The index of the baseline among paths: "" is the first; a number is its
// 1-based place; anything else must name one of the files. False with the
// reason in *error.
bool ResolveBaseline(const std::vector<std::string>& paths, const std::string& baseline, size_t* index,
                     std::string* error);

// Reads every file (any failure ends it: one line naming the file and what
// is wrong in *error) and makes the report.
bool ReadReport(const std::vector<std::string>& paths, size_t baseline, double minimumEffect, Report* report,
                std::string* error);
// The report of results at hand; a change under minimumEffect is "same".
Report ReportOf(std::vector<ReportResult> results, size_t baseline, double minimumEffect);

std::string ReportMarkdown(const Report& report);
std::string ReportCsv(const Report& report);
ReportChart ReportChartOf(const Report& report);

// What a report file is by its extension (any case): .md, .csv, or a chart
// of .png, .svg or .pdf.
enum class ReportFormat { Markdown, Csv, Chart, Unknown };
ReportFormat ReportFormatOf(const std::string& path);

// The report in the format of path's extension, written checked. False with
// one line naming the file in *error.
bool WriteReportFile(const std::string& path, const Report& report, std::string* error);

// A one-result Markdown table of a result document as bench and suite make
// it (named by its label, else by its command), written checked to path.
bool ExportMarkdown(const std::string& path, const nlohmann::ordered_json& result, std::string* error);

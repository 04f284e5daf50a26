// Compare: this measurement against an earlier result file (unpaired) or
// against a baseline build's runs made in the same rounds (paired), scene by
// scene and for the score, with the verdicts of Verdict.h.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "results/Results.h"
#include "stats/MachineDrift.h"
#include "stats/Verdict.h"

struct ComparisonRow {
    std::string name;
    double newFps = 0.0, oldFps = 0.0;   // the two headline figures
    int newRuns = 0, oldRuns = 0;
    RatioEstimate estimate;   // new / old, its interval and verdict
};

struct Comparison {
    std::string against;   // the file, or the baseline build
    bool paired = false;
    VerdictRule rule;                      // the margin, and the decisions judged together
    MachineDrift newDrift, oldDrift;       // unpaired: how far each side's machine moved
    std::vector<ComparisonRow> rows;   // scenes in both, in this measurement's order
    std::vector<std::string> onlyNew, onlyOld;
    bool hasScore = false;   // a suite against a suite: the score over the scenes in both
    ComparisonRow score;
};

// This measurement's scenes against the same scenes of a result file
// (unpaired, each side's drift in the intervals), or against the baseline's
// runs made at the same moments (paired); the scenes and, for a suite, the
// score judged together, a change smaller than minimumEffect being "same".
Comparison CompareWithFile(const std::vector<SceneFigures>& scenes, bool suite, const ResultFile& old,
                           const std::string& path, double minimumEffect);
Comparison CompareWithBaseline(const std::vector<SceneFigures>& scenes, bool suite, const std::string& baseline,
                               double minimumEffect);


// True when a scene or the score is judged slower and its fps fell by more
// than percent (ratio below 1 - percent / 100).
bool SlowerThan(const Comparison& comparison, double percent);

void PrintComparison(std::FILE* out, const Comparison& comparison);
nlohmann::ordered_json ComparisonJson(const Comparison& comparison);

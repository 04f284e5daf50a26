// Compare: a new result against an old one, scene by scene. A change counts
// only when the two results' fps intervals do not overlap; overlapping
// intervals are noise, whatever the ratio of the medians.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "figures/Results.h"

enum class Verdict { Same, Faster, Slower };
const char* VerdictText(Verdict verdict);   // "same within noise", "faster", "slower"

Verdict Judge(const ComparedFigure& newer, const ComparedFigure& older);

struct ComparisonRow {
    std::string name;
    double newFps = 0.0, oldFps = 0.0;
    double ratio = 0.0;   // new / old
    Verdict verdict = Verdict::Same;
};

struct Comparison {
    std::vector<ComparisonRow> rows;   // scenes in both, in the new result's order
    std::vector<std::string> onlyNew, onlyOld;
    bool hasScore = false;   // both results have a score
    ComparisonRow score;
};

Comparison Compare(const ResultFile& newer, const ResultFile& older);

// True when a scene or the score is judged slower by more than percent
// (new fps below old fps x (1 - percent / 100)).
bool SlowerThan(const Comparison& comparison, double percent);

void PrintComparison(std::FILE* out, const Comparison& comparison, const std::string& oldPath);
nlohmann::ordered_json ComparisonJson(const Comparison& comparison, const std::string& oldPath);

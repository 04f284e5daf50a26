// Compare: verdicts from the overlap of fps intervals.
#include "figures/Compare.h"

namespace {

// The name comes from newer, so the pair must already be matched. An older fps of zero or less
// gives ratio 0 instead of a division; 120 against 100 gives 1.2.
ComparisonRow RowOf(const ComparedFigure& newer, const ComparedFigure& older)
{
    return ComparisonRow{newer.name, newer.fps, older.fps, older.fps > 0.0 ? newer.fps / older.fps : 0.0,
                         Judge(newer, older)};
}

// Linear search; the first of several equal names wins. The pointer aims into scenes, so it holds
// only while that vector lives unchanged.
const ComparedFigure* Find(const std::vector<ComparedFigure>& scenes, const std::string& name)
{
    for (const ComparedFigure& s : scenes)
        if (s.name == name) return &s;
    return nullptr;
}

// Both tests must pass: intervals apart and a drop beyond percent. With percent 5 and an old fps
// of 100 the limit is 95, so 94 can count and 96 cannot, even when judged slower.
bool RowSlowerThan(const ComparisonRow& row, double percent)
{
    return row.verdict == Verdict::Slower && row.newFps < row.oldFps * (1.0 - percent / 100.0);
}

void PrintRow(std::FILE* out, const ComparisonRow& row)
{
    // The column widths match those of the heading line in PrintComparison; change them together.
    std::fprintf(out, "  %-58s %9.1f %9.1f %7.3f  %s\n", row.name.c_str(), row.newFps, row.oldFps, row.ratio,
                 VerdictText(row.verdict));
}

nlohmann::ordered_json RowJson(const ComparisonRow& row)
{
    return nlohmann::ordered_json{{"name", row.name},
                                  {"new_fps", row.newFps},
                                  {"old_fps", row.oldFps},
                                  {"ratio", row.ratio},
                                  {"verdict", VerdictText(row.verdict)}};
}

}   // namespace

const char* VerdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Faster: return "faster";
    case Verdict::Slower: return "slower";
    default: return "same within noise";
    }
}

Verdict Judge(const ComparedFigure& newer, const ComparedFigure& older)
{
    // Strict comparisons, so intervals that merely touch are Same: 101 to 105 against 95 to 100 is
    // Faster, 100 to 105 is not.
    if (newer.interval.low > older.interval.high) return Verdict::Faster;
    if (newer.interval.high < older.interval.low) return Verdict::Slower;
    return Verdict::Same;
}

Comparison Compare(const ResultFile& newer, const ResultFile& older)
{
    Comparison c;
    for (const ComparedFigure& s : newer.scenes) {
        const ComparedFigure* old = Find(older.scenes, s.name);
        if (old != nullptr) c.rows.push_back(RowOf(s, *old));
        else c.onlyNew.push_back(s.name);
    }
    for (const ComparedFigure& s : older.scenes)
        if (Find(newer.scenes, s.name) == nullptr) c.onlyOld.push_back(s.name);
    // With a score on one side only, c.score keeps its defaults, so readers must test hasScore
    // first.
    c.hasScore = newer.hasScore && older.hasScore;
    if (c.hasScore) c.score = RowOf(newer.score, older.score);
    return c;
}

bool SlowerThan(const Comparison& comparison, double percent)
{
    // Scenes found in only one result have no row and cannot make this true.
    for (const ComparisonRow& row : comparison.rows)
        if (RowSlowerThan(row, percent)) return true;
    return comparison.hasScore && RowSlowerThan(comparison.score, percent);
}

void PrintComparison(std::FILE* out, const Comparison& c, const std::string& oldPath)
{
    std::fprintf(out, "compared with %s (a verdict needs the runs' fps intervals apart):\n", oldPath.c_str());
    std::fprintf(out, "  %-58s %9s %9s %7s  %s\n", "scene", "new fps", "old fps", "ratio", "verdict");
    for (const ComparisonRow& row : c.rows) PrintRow(out, row);
    if (c.hasScore) PrintRow(out, c.score);
    for (const std::string& name : c.onlyNew) std::fprintf(out, "  only in this run: %s\n", name.c_str());
    for (const std::string& name : c.onlyOld) std::fprintf(out, "  only in %s: %s\n", oldPath.c_str(), name.c_str());
}

nlohmann::ordered_json ComparisonJson(const Comparison& c, const std::string& oldPath)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const ComparisonRow& row : c.rows) rows.push_back(RowJson(row));
    nlohmann::ordered_json out{
        {"old_file", oldPath}, {"scenes", rows}, {"only_new", c.onlyNew}, {"only_old", c.onlyOld}};
    // The "score" key is left out, not written as zeros, when there is no score to compare.
    if (c.hasScore) out["score"] = RowJson(c.score);
    return out;
}

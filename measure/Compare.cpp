// Compare: rows of ratios and verdicts.
#include "measure/Compare.h"

#include <cmath>

namespace {

// The printed speeds are each side's headline time turned into fps. The ratio is not their
// quotient: EstimateRatio works it out from the runs themselves, together with its interval and
// verdict.
ComparisonRow RowOf(const std::string& name, const RatioSample& sample)
{
    ComparisonRow row;
    row.name = name;
    row.newFps = FpsOfMs(HeadlineMs(sample.newMs));
    row.oldFps = FpsOfMs(HeadlineMs(sample.oldMs));
    row.newRuns = int(sample.newMs.size());
    row.oldRuns = int(sample.oldMs.size());
    row.estimate = EstimateRatio({sample});
    return row;
}

// The score's row: the geometric mean of the scenes' headline fps on each
// side and of their ratios.
ComparisonRow ScoreRow(const std::vector<RatioSample>& samples, const std::vector<ComparisonRow>& rows)
{
    // samples and rows must cover the same scenes. Scenes at 100 and 400 fps give a score of 200,
    // not the 250 of a plain mean, so a fast scene does not outweigh a slow one. The run counts
    // are sums: four scenes of five runs give 20.
    ComparisonRow score;
    score.name = "score";
    std::vector<double> newFps, oldFps;
    for (const ComparisonRow& r : rows) {
        newFps.push_back(r.newFps);
        oldFps.push_back(r.oldFps);
        score.newRuns += r.newRuns;
        score.oldRuns += r.oldRuns;
    }
    score.newFps = GeometricMean(newFps);
    score.oldFps = GeometricMean(oldFps);
    score.estimate = EstimateRatio(samples);
    return score;
}

bool RowSlowerThan(const ComparisonRow& row, double percent)
{
    // The ratio is new over old, so slower lies below 1. With percent 5 the limit is 0.95: a ratio
    // of 0.93 counts if its verdict is Slower too, while 0.97 does not, whatever the verdict.
    return row.estimate.verdict == Verdict::Slower && row.estimate.ratio < 1.0 - percent / 100.0;
}

void PrintRow(std::FILE* out, const ComparisonRow& row)
{
    const RatioEstimate& e = row.estimate;
    // The widths repeat those of the heading in PrintComparison; the interval's 6 + 2 + 6
    // characters fill its column of 14. Change both together.
    std::fprintf(out, "  %-58s %9.1f %9.1f %7.3f  %6.3f..%-6.3f  %s\n", row.name.c_str(), row.newFps, row.oldFps,
                 e.ratio, e.low, e.high, VerdictText(e.verdict));
}

nlohmann::ordered_json RowJson(const ComparisonRow& row)
{
    return nlohmann::ordered_json{{"name", row.name},
                                  {"new_fps", row.newFps},
                                  {"old_fps", row.oldFps},
                                  {"new_runs", row.newRuns},
                                  {"old_runs", row.oldRuns},
                                  {"ratio", row.estimate.ratio},
                                  {"ratio_low", row.estimate.low},
                                  {"ratio_high", row.estimate.high},
                                  {"verdict", VerdictText(row.estimate.verdict)}};
}

const ComparedScene* Find(const std::vector<ComparedScene>& scenes, const std::string& name)
{
    // Names are the only link between two results. With a name given twice, the first scene is
    // taken.
    for (const ComparedScene& s : scenes)
        if (s.name == name) return &s;
    return nullptr;
}

}   // namespace

RatioSample SampleAgainst(const std::vector<RunFigures>& runs, const ComparedScene& old)
{
    // The last value is false against a file and true against a baseline, the same split that
    // Comparison::paired records.
    return RatioSample{RunMediansMs(runs), old.runMs, false};
}

RatioSample SampleAgainstBaseline(const std::vector<RunFigures>& runs, const std::vector<RunFigures>& baseline)
{
    return RatioSample{RunMediansMs(runs), RunMediansMs(baseline), true};
}

Comparison CompareWithFile(const std::vector<SceneFigures>& scenes, bool suite, const ResultFile& old,
                           const std::string& path)
{
    Comparison c;
    c.against = path;
    std::vector<RatioSample> samples;
    for (const SceneFigures& s : scenes) {
        const ComparedScene* before = Find(old.scenes, s.name);
        // With scenes A, B, C now and B, C, D in the file, B and C get rows, A goes to onlyNew,
        // and the loop further down puts D in onlyOld.
        if (before == nullptr) {
            c.onlyNew.push_back(s.name);
            continue;
        }
        samples.push_back(SampleAgainst(s.runs, *before));
        c.rows.push_back(RowOf(s.name, samples.back()));
    }
    for (const ComparedScene& s : old.scenes) {
        bool found = false;
        for (const SceneFigures& now : scenes) found = found || now.name == s.name;
        if (!found) c.onlyOld.push_back(s.name);
    }
    // A score needs a suite on both sides and at least one shared scene. It covers the shared
    // scenes only, so it can differ from the score either result carries by itself.
    c.hasScore = suite && old.command == "suite" && !c.rows.empty();
    if (c.hasScore) c.score = ScoreRow(samples, c.rows);
    return c;
}

Comparison CompareWithBaseline(const std::vector<SceneFigures>& scenes, bool suite, const std::string& baseline)
{
    Comparison c;
    c.against = baseline;
    c.paired = true;
    std::vector<RatioSample> samples;
    for (const SceneFigures& s : scenes) {
        // Both sides come from one session, so each scene gets a row and onlyNew and onlyOld stay
        // empty.
        samples.push_back(SampleAgainstBaseline(s.runs, s.baselineRuns));
        c.rows.push_back(RowOf(s.name, samples.back()));
    }
    c.hasScore = suite && !c.rows.empty();
    if (c.hasScore) c.score = ScoreRow(samples, c.rows);
    return c;
}

bool SlowerThan(const Comparison& comparison, double percent)
{
    for (const ComparisonRow& row : comparison.rows)
        if (RowSlowerThan(row, percent)) return true;
    // The score can make the answer true even if no single scene does. It is read only when
    // hasScore is set, as it is otherwise never filled in.
    return comparison.hasScore && RowSlowerThan(comparison.score, percent);
}

void PrintComparison(std::FILE* out, const Comparison& c)
{
    std::fprintf(out,
                 "compared with %s (%s; ratio new/old with its %.0f %% interval; faster or slower needs a permutation "
                 "test's p <= 1 %% and a change of at least %.0f %%):\n",
                 c.against.c_str(), c.paired ? "paired by round" : "best runs", 100.0 * VerdictConfidence,
                 100.0 * MinimumEffect(c.paired));
    std::fprintf(out, "  %-58s %9s %9s %7s  %-14s  %s\n", "scene", "new fps", "old fps", "ratio", "interval",
                 "verdict");
    for (const ComparisonRow& row : c.rows) PrintRow(out, row);
    if (c.hasScore) PrintRow(out, c.score);
    for (const std::string& name : c.onlyNew) std::fprintf(out, "  only in this run: %s\n", name.c_str());
    for (const std::string& name : c.onlyOld) std::fprintf(out, "  only in %s: %s\n", c.against.c_str(), name.c_str());
}

nlohmann::ordered_json ComparisonJson(const Comparison& c)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const ComparisonRow& row : c.rows) rows.push_back(RowJson(row));
    // The key that names the other side tells its kind: "baseline" for a build, "old_file" for a
    // result file. A missing "score" key means that there was none to compare.
    nlohmann::ordered_json out{{c.paired ? "baseline" : "old_file", c.against},
                               {"paired", c.paired},
                               {"confidence", VerdictConfidence},
                               {"minimum_effect", MinimumEffect(c.paired)},
                               {"scenes", rows},
                               {"only_new", c.onlyNew},
                               {"only_old", c.onlyOld}};
    if (c.hasScore) out["score"] = RowJson(c.score);
    return out;
}

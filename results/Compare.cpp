// Compare: rows of ratios and verdicts.
#include "results/Compare.h"

#include <cmath>
#include <cstdio>

namespace {

// Fills in the name, both headline figures and the run counts. The estimate keeps its defaults
// until Judge sets it, because the rule is not complete before all samples are gathered.
ComparisonRow RowOf(const std::string& name, const RatioSample& sample)
{
    ComparisonRow row;
    row.name = name;
    row.newFps = FpsOfMs(HeadlineMs(sample.newMs));
    row.oldFps = FpsOfMs(HeadlineMs(sample.oldMs));
    row.newRuns = int(sample.newMs.size());
    row.oldRuns = int(sample.oldMs.size());
    return row;
}

// The score's row: the geometric mean of the scenes' headline fps on each
// side and of their ratios.
ComparisonRow ScoreRow(const std::vector<ComparisonRow>& rows)
{
    // Only the fps figures and run counts are set here; the score's ratio comes from
    // EstimateScore, which Judge calls afterwards.
    ComparisonRow score;
    score.name = "score";
    std::vector<double> newFps, oldFps;
    for (const ComparisonRow& r : rows) {
        newFps.push_back(r.newFps);
        oldFps.push_back(r.oldFps);
        // Runs are summed over the scenes: three scenes of five runs each show 15.
        score.newRuns += r.newRuns;
        score.oldRuns += r.oldRuns;
    }
    score.newFps = ScoreOfFps(newFps);
    score.oldFps = ScoreOfFps(oldFps);
    return score;
}

// Every row and the score judged together: the decisions counted first, so
// that each interval is made at its share of the error rate.
void Judge(const std::vector<RatioSample>& samples, Comparison* c)
{
    // Must be set before the first EstimateRatio, which reads the rule: 12 scenes and a score make
    // 13 decisions, 12 scenes alone make 12.
    c->rule.decisions = samples.size() + (c->hasScore ? 1 : 0);
    // samples[i] and c->rows[i] must be the same scene; both callers add to the two lists together
    // to keep this so.
    for (size_t i = 0; i < samples.size(); i++) c->rows[i].estimate = EstimateRatio(samples[i], c->rule);
    if (!c->hasScore) return;
    // This replaces the whole row, so the estimate has to be assigned after it.
    c->score = ScoreRow(c->rows);
    c->score.estimate = EstimateScore(samples, c->rule);
}

// Both conditions must hold. With percent 5, a Slower verdict at ratio 0.96 does not count, and
// neither does a ratio of 0.90 whose verdict is not Slower.
bool RowSlowerThan(const ComparisonRow& row, double percent)
{
    return row.estimate.verdict == Verdict::Slower && row.estimate.ratio < 1.0 - percent / 100.0;
}

std::string IntervalText(const RatioEstimate& e)
{
    // Without bounds, low and high are not shown as numbers; RowJson writes null for the same
    // case.
    if (!e.bounded) return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%.3f..%.3f", e.low, e.high);
    return text;
}

void PrintRow(std::FILE* out, const ComparisonRow& row)
{
    const RatioEstimate& e = row.estimate;
    // A name longer than 58 characters is not cut but pushes the later columns right. The widths
    // match the heading printed by PrintComparison.
    std::fprintf(out, "  %-58s %9.1f %9.1f %7.3f  %-14s  %s\n", row.name.c_str(), row.newFps, row.oldFps, e.ratio,
                 IntervalText(e).c_str(), VerdictLine(e).c_str());
}

nlohmann::ordered_json Bound(double value, bool bounded)
{
    // Both branches are spelled out as JSON values because a double and a nullptr have no common
    // type.
    return bounded ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// ordered_json keeps the keys in the order written here.
nlohmann::ordered_json RowJson(const ComparisonRow& row)
{
    const RatioEstimate& e = row.estimate;
    return nlohmann::ordered_json{{"name", row.name},
                                  {"new_fps", row.newFps},
                                  {"old_fps", row.oldFps},
                                  {"new_runs", row.newRuns},
                                  {"old_runs", row.oldRuns},
                                  {"ratio", e.ratio},
                                  {"ratio_low", Bound(e.low, e.bounded)},
                                  {"ratio_high", Bound(e.high, e.bounded)},
                                  {"p", e.p},
                                  {"verdict", VerdictWord(e.verdict)},
                                  {"verdict_text", VerdictLine(e)}};
}

std::string DriftText(const MachineDrift& drift)
{
    // With too few rounds the text says so instead of giving a percentage; ComparisonJson writes
    // null then.
    if (!drift.Known()) return "not known (fewer than " + std::to_string(MinimumDriftCells) + " rounds)";
    char text[64];
    std::snprintf(text, sizeof text, "+-%.1f %%", drift.Percent(DriftShare));
    return text;
}

}   // namespace

Comparison CompareWithFile(const std::vector<SceneFigures>& scenes, bool suite, const ResultFile& old,
                           const std::string& path, double minimumEffect)
{
    Comparison c;
    c.against = path;
    c.rule.minimumEffect = minimumEffect;
    // Both drifts are needed before the loop, since each sample carries the two sigmas.
    c.newDrift = DriftOf(scenes);
    c.oldDrift = DriftOf(old);
    std::vector<RatioSample> samples;
    for (const SceneFigures& s : scenes) {
        // Scenes are matched by name. One that the old file lacks goes to onlyNew and gets no
        // sample, so it adds nothing to the decisions or the score.
        const ComparedScene* before = FindScene(old, s.name);
        if (before == nullptr) {
            c.onlyNew.push_back(s.name);
            continue;
        }
        samples.push_back(RatioSample{RunMediansMs(s.runs), before->runMs, false, c.newDrift.sigma, c.oldDrift.sigma});
        c.rows.push_back(RowOf(s.name, samples.back()));
    }
    // The reverse search finds scenes that only the old file has; they are listed but not judged.
    for (const ComparedScene& s : old.scenes) {
        bool found = false;
        for (const SceneFigures& now : scenes) found = found || now.name == s.name;
        if (!found) c.onlyOld.push_back(s.name);
    }
    // Settled before Judge, which counts the score as a decision. Both sides must be suites and
    // share at least one scene.
    c.hasScore = suite && old.command == "suite" && !c.rows.empty();
    Judge(samples, &c);
    return c;
}

Comparison CompareWithBaseline(const std::vector<SceneFigures>& scenes, bool suite, const std::string& baseline,
                               double minimumEffect)
{
    Comparison c;
    c.against = baseline;
    c.paired = true;
    c.rule.minimumEffect = minimumEffect;
    std::vector<RatioSample> samples;
    for (const SceneFigures& s : scenes) {
        // The true marks the sample as paired. No drift sigmas are passed here, unlike in
        // CompareWithFile.
        RatioSample sample{RunMediansMs(s.runs), RunMediansMs(s.baselineRuns), true};
        // Records the block of each of this build's runs, in run order; the baseline runs' own
        // blocks are not read.
        for (const RunFigures& r : s.runs) sample.blocks.push_back(r.block);
        samples.push_back(std::move(sample));
        // The row is built from samples.back() because sample has just been moved from.
        c.rows.push_back(RowOf(s.name, samples.back()));
    }
    c.hasScore = suite && !c.rows.empty();
    Judge(samples, &c);
    return c;
}

bool SlowerThan(const Comparison& comparison, double percent)
{
    // One scene over the limit is enough, even if the score held up. The score is consulted last,
    // and only when there is one.
    for (const ComparisonRow& row : comparison.rows)
        if (RowSlowerThan(row, percent)) return true;
    return comparison.hasScore && RowSlowerThan(comparison.score, percent);
}

void PrintComparison(std::FILE* out, const Comparison& c)
{
    std::fprintf(out, "compared with %s (%s):\n", c.against.c_str(),
                 c.paired ? "paired: the two builds took turns at the same moments"
                          : "unpaired: two results made at different times");
    // Confidence and minimum effect are kept as fractions and multiplied by 100 for printing, so a
    // minimumEffect of 0.02 reads as 2 %.
    std::fprintf(out,
                 "  ratio new/old from every run (Hodges-Lehmann) with its interval; the %zu decision%s below "
                 "together at %.0f %%, so each interval at %.3g %%; a change under %.3g %% is \"same\"\n",
                 c.rule.decisions, c.rule.decisions == 1 ? "" : "s", 100.0 * VerdictConfidence,
                 100.0 * c.rule.Confidence(), 100.0 * c.rule.minimumEffect);
    // Drift is filled in only by CompareWithFile, so a paired comparison has none to print.
    if (!c.paired)
        std::fprintf(out, "  the machine moved by %s while this ran, by %s while %s was made (in the intervals)\n",
                     DriftText(c.newDrift).c_str(), DriftText(c.oldDrift).c_str(), c.against.c_str());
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
    // An unknown drift becomes null, so a reader of the JSON cannot take it for a drift of zero.
    auto drift = [](const MachineDrift& d) {
        return d.Known() ? nlohmann::ordered_json(d.Percent(DriftShare)) : nlohmann::ordered_json(nullptr);
    };
    // The first key depends on the mode: "baseline" when paired, "old_file" otherwise.
    nlohmann::ordered_json out{{c.paired ? "baseline" : "old_file", c.against},
                               {"paired", c.paired},
                               {"confidence", VerdictConfidence},
                               {"decisions", c.rule.decisions},
                               {"decision_confidence", c.rule.Confidence()},
                               {"minimum_effect", c.rule.minimumEffect}};
    if (!c.paired) {
        out["new_drift_percent"] = drift(c.newDrift);
        out["old_drift_percent"] = drift(c.oldDrift);
    }
    out["scenes"] = rows;
    out["only_new"] = c.onlyNew;
    out["only_old"] = c.onlyOld;
    // Without a score the key is left out altogether rather than set to null, so readers must test
    // for it.
    if (c.hasScore) out["score"] = RowJson(c.score);
    return out;
}

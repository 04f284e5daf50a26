// Benchmark: session, figures, comparison and result document.
#include "measure/Benchmark.h"

#include "measure/Machine.h"

using Json = nlohmann::ordered_json;

const char* const HeadlineDefinition =
    "fps of the best run (the smallest of the runs' median frame times): other load only slows a run down";

bool RunBenchmark(const std::vector<SessionScene>& scenes, const BenchmarkOptions& o, SessionProgress* progress,
                  BenchmarkOutcome* out, std::string* error)
{
    ResultFile old;
    if (!o.compare.empty() && !ReadResultFile(o.compare, &old, error)) return false;
    const bool suite = o.command == "suite";
    // A scene still needs runs while the comparison cannot tell.
    NeedsRuns needsRuns;
    if (!o.compare.empty())
        needsRuns = [&](size_t i, const std::vector<RunRecord>& own, const std::vector<RunRecord>&) {
            for (const ComparedScene& before : old.scenes)
                if (before.name == scenes[i].name) {
                    std::vector<RunFigures> runs;
                    for (const RunRecord& r : own) runs.push_back(r.figures);
                    return EstimateRatio({SampleAgainst(runs, before)}).verdict == Verdict::Undecided;
                }
            return false;
        };
    else if (!o.session.baseline.empty())
        needsRuns = [](size_t, const std::vector<RunRecord>& own, const std::vector<RunRecord>& baseline) {
            std::vector<RunFigures> a, b;
            for (const RunRecord& r : own) a.push_back(r.figures);
            for (const RunRecord& r : baseline) b.push_back(r.figures);
            return EstimateRatio({SampleAgainstBaseline(a, b)}).verdict == Verdict::Undecided;
        };
    out->date = UtcDate();
    if (!RunSession(scenes, o.session, progress, needsRuns, &out->session, error)) return false;
    out->notes = out->session.notes;
    for (size_t i = 0; i < scenes.size(); i++) {
        SceneFigures f = FiguresOf(scenes[i].name, scenes[i].scene, scenes[i].measure, out->session.own[i]);
        for (const RunRecord& r : out->session.baseline[i]) f.baselineRuns.push_back(r.figures);
        const std::string verdict = NoiseVerdict(f.spread);
        if (!verdict.empty()) out->noise.push_back(f.name + ": " + verdict);
        out->scenes.push_back(std::move(f));
    }
    out->score = ScoreOf(out->scenes);
    if (!o.compare.empty()) {
        out->comparison = CompareWithFile(out->scenes, suite, old, o.compare);
        out->compared = true;
    } else if (!o.session.baseline.empty()) {
        out->comparison = CompareWithBaseline(out->scenes, suite, o.session.baseline);
        out->compared = true;
    }
    return true;
}

Json ResultDocument(const BenchmarkOptions& o, const BenchmarkOutcome& out)
{
    Json scenes = Json::array();
    for (const SceneFigures& s : out.scenes) scenes.push_back(SceneJson(s));
    Json doc{{"schema", ResultSchema},
             {"command", o.command},
             {"version", PelvaroVersion},
             {"label", o.label.empty() ? Json(nullptr) : Json(o.label)},
             {"date", out.date},
             {"duration_seconds", out.session.seconds},
             {"seed", o.session.seed},
             {"rounds", out.session.rounds},
             {"headline", HeadlineDefinition},
             {"machine", MachineJson(o.noDraw)},
             {"options", o.options},
             {"scenes", scenes}};
    if (o.command == "suite") doc["score"] = ScoreJson(out.score);
    doc["noise"] = out.noise;
    doc["notes"] = out.notes;
    if (out.compared) doc["comparison"] = ComparisonJson(out.comparison);
    return doc;
}

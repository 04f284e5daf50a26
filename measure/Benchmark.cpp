// Benchmark: session, figures, comparison and result document.
#include "measure/Benchmark.h"

#include "measure/Machine.h"
#include "measure/Probe.h"

using Json = nlohmann::ordered_json;

const char* const HeadlineDefinition =
    "fps of the best run (the smallest of the runs' median frame times): other load only slows a run down";

bool RunBenchmark(const std::vector<SessionScene>& scenes, const BenchmarkOptions& o, SessionProgress* progress,
                  BenchmarkOutcome* out, std::string* error)
{
    ResultFile old;
    if (!o.compare.empty() && !ReadResultFile(o.compare, &old, error)) return false;
    const bool suite = o.command == "suite";
    out->date = UtcDate();
    if (!RunSession(scenes, o.session, progress, &out->session, error)) return false;
    out->notes = out->session.notes;
    for (size_t i = 0; i < scenes.size(); i++) {
        SceneFigures f = FiguresOf(scenes[i].name, scenes[i].scene, scenes[i].measure, out->session.own[i]);
        for (const RunRecord& r : out->session.baseline[i]) f.baselineRuns.push_back(r.figures);
        // Turns draw different stretches of the camera path by design: only
        // runs of the same frames can disagree.
        const std::string verdict = out->session.pairing == Pairing::Turns ? "" : NoiseVerdict(f.spread);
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
             {"probe_version", ProbeVersion},   // runs[].probe_ms compare only within one version
             {"command", o.command},
             {"version", PelvaroVersion},
             {"label", o.label.empty() ? Json(nullptr) : Json(o.label)},
             {"date", out.date},
             {"duration_seconds", out.session.seconds},
             {"seed", o.session.seed},
             {"rounds", out.session.rounds},
             {"pairing", PairingName(out.session.pairing) ? Json(PairingName(out.session.pairing)) : Json(nullptr)},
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

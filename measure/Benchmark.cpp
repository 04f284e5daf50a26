// Benchmark: session, figures, comparison and result document.
#include "measure/Benchmark.h"

#include <cstdio>
#include <limits>

#include "measure/Machine.h"
#include "measure/Probe.h"

using Json = nlohmann::ordered_json;

namespace {

// A figure that could not be had becomes null, not 0: percent and sigma when the drift is not
// known, the two probe figures when no run was probed. The counts stay numbers, so a reader can
// tell "not measured" from "did not move".
Json DriftJson(const MachineDrift& drift, const ProbeSummary& probe)
{
    // The filled-in text is some 340 characters long. snprintf would cut it at 511 without an
    // error, so a much longer definition needs a larger buffer.
    char definition[512];
    std::snprintf(definition, sizeof definition,
                  "how far the machine moved while the result was made: +-percent holding %g %% of its states, from "
                  "the median residual of the runs of each round and CPU over the scenes (sigma: its standard "
                  "deviation in log units); the probe's calmest figure (its 10th percentile), its highest over it, "
                  "and the runs whose probe stood more than %g %% above it",
                  100.0 * DriftShare, 100.0 * ProbeDisturbedShare);
    return Json{{"percent", drift.Known() ? Json(drift.Percent(DriftShare)) : Json(nullptr)},
                {"sigma", drift.Known() ? Json(drift.sigma) : Json(nullptr)},
                {"cells", drift.cells},
                {"probe_calm_ms", probe.probed > 0 ? Json(probe.calmMs) : Json(nullptr)},
                {"probe_highest_percent", probe.probed > 0 ? Json(probe.highestPercent) : Json(nullptr)},
                {"probe_disturbed_runs", probe.disturbed},
                {"probed_runs", probe.probed},
                {"definition", definition}};
}

}   // namespace

const char* const HeadlineDefinition =
    "fps of the median run (the median of the runs' median frame times): it does not move with the number of runs";

bool RunBenchmark(const std::vector<SessionScene>& scenes, const BenchmarkOptions& o, SessionProgress* progress,
                  BenchmarkOutcome* out, std::string* error)
{
    ResultFile old;
    if (!o.compare.empty() && !ReadResultFile(o.compare, &old, error)) return false;
    const bool suite = o.command == "suite";
    out->date = UtcDate();
    if (!RunSession(scenes, o.session, progress, &out->session, error)) return false;
    out->notes = out->session.notes;
    // The session's own and baseline lists run parallel to scenes: index i means the same scene in
    // all three.
    for (size_t i = 0; i < scenes.size(); i++) {
        SceneFigures f = FiguresOf(scenes[i].name, scenes[i].scene, scenes[i].measure, out->session.own[i]);
        for (const RunRecord& r : out->session.baseline[i]) f.baselineRuns.push_back(r.figures);
        // The verdict and the noise line need f whole, so both come before the move that hands f
        // over to out->scenes.
        const std::string verdict = SceneNoise(*out, f);
        if (!verdict.empty()) out->noise.push_back(f.name + ": " + verdict);
        out->scenes.push_back(std::move(f));
    }
    out->score = ScoreOf(out->scenes);
    // A file to compare with wins over a baseline when both are given. With neither, compared
    // keeps its default false and the document gets no comparison.
    if (!o.compare.empty()) {
        out->comparison = CompareWithFile(out->scenes, suite, old, o.compare, o.minimumEffect);
        out->compared = true;
    } else if (!o.session.baseline.empty()) {
        out->comparison = CompareWithBaseline(out->scenes, suite, o.session.baseline, o.minimumEffect);
        out->compared = true;
    }
    return true;
}

std::string SceneNoise(const BenchmarkOutcome& outcome, const SceneFigures& scene)
{
    return outcome.session.pairing == Pairing::Turns ? std::string() : NoiseVerdict(scene.spread);
}

MachineDrift DriftOf(const BenchmarkOutcome& out)
{
    // An infinite sigma from 0 cells stands for a drift that is not known. Ask Known() before
    // using sigma or Percent, as DriftJson does.
    if (out.session.pairing == Pairing::Turns) return MachineDrift{std::numeric_limits<double>::infinity(), 0};
    return DriftOf(out.scenes);
}

std::string MachineLine(const BenchmarkOutcome& out)
{
    return MachineStateText(DriftOf(out), ProbesOf(out.scenes),
                            "turns draw different stretches of the path; each pair met one moment of the machine");
}

// ordered_json keeps keys in the order they are added, so the order here is the order in the file.
// Label and pairing are null when there is none, while score and comparison are left out
// altogether when they do not apply.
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
             {"drift", DriftJson(DriftOf(out), ProbesOf(out.scenes))},
             {"options", o.options},
             {"scenes", scenes}};
    // RunBenchmark works the score out for bench as well, but only a suite's document carries it.
    if (o.command == "suite") doc["score"] = ScoreJson(out.score);
    doc["noise"] = out.noise;
    doc["notes"] = out.notes;
    if (out.compared) doc["comparison"] = ComparisonJson(out.comparison);
    return doc;
}

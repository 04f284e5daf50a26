// Results: result files written and read with nlohmann::json.
#include "results/Results.h"

#include "results/CheckedOutput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

// Turns measured scenes into result JSON and reads such documents back as figures to compare. On
// the way out, SceneJson gathers the run, settings and frame-time objects of one scene, and
// WriteJsonFile prints the finished document and hands the text to WriteWholeFile. On the way in,
// ReadResultFile parses the text and ReadResultJson checks it step by step, with ReadRuns taking
// each scene's runs. Drift and probe figures can be had from either form, since both overloads
// reduce their scenes to the same plain lists. Apart from the constant name tables nothing is kept
// between calls.
const char* const StageLineNames[StageLineCount] = {"Transforms", "Culling",     "Clipping",          "Sorting",
                                                    "Shading",    "Rasterizing", "outside the stages"};
// Indexed by StageLine, so the order must follow the enum. An entry too few would leave a null
// pointer that SceneJson then uses as a key.
const char* const StageLineKeys[StageLineCount] = {"transform", "cull", "clip", "sort", "shade", "raster", "outside"};

using Json = nlohmann::ordered_json;

namespace {

Json SummaryJson(const SeriesSummary& s)
{
    return Json{{"count", s.count}, {"median", s.median}, {"mean", s.mean}, {"p25", s.p25}, {"p75", s.p75},
                {"p95", s.p95},     {"p99", s.p99},       {"min", s.min},   {"max", s.max}, {"stddev", s.stddev}};
}

Json SettingsJson(const SceneOptions& o)
{
    // An unset text is written as null, so the key is present in every scene and a reader can tell
    // "not set" from a value. Orbit 0 is treated the same way below.
    auto nullable = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
    return Json{{"layout", o.layout},
                {"solid", o.solid},
                {"shading", o.shading},
                {"rotate", o.rotate},
                {"move_camera", !o.noMoveCamera},
                {"orbit", o.orbit == 0 ? Json(nullptr) : Json(o.orbit)},
                {"color", nullable(o.color)},
                {"lightmap_color", nullable(o.lightmapColor)},
                {"model", nullable(o.model)},
                {"fit", o.fit}};
}

// Returns false so that a caller can set the message and leave in one return statement.
bool Fail(std::string* error, const std::string& path, const std::string& what)
{
    *error = "\"" + path + "\" " + what;
    return false;
}

// The runs of a scene of any schema (schema 1 has their median frame times
// alone); false when they are missing.
bool ReadRuns(const nlohmann::json& scene, int schema, ComparedScene* out)
{
    // The four lists grow together, one entry each per run, so that index i means the same run in
    // all of them. After a false return they may hold the runs read before the bad one.
    out->runMs.clear();
    out->runRounds.clear();
    out->runCpus.clear();
    out->runProbeMs.clear();
    if (schema == 1) {
        auto list = scene.find("run_median_ms");
        if (list == scene.end() || !list->is_array() || list->empty()) return false;
        for (const auto& v : *list) {
            if (!v.is_number()) return false;
            out->runMs.push_back(v.get<double>());
            // Schema 1 gives bare numbers, so the "file does not say" values are filled in to keep
            // the lists equally long.
            out->runRounds.push_back(0);
            out->runCpus.push_back(-1);
            out->runProbeMs.push_back(0.0);
        }
        return true;
    }
    auto runs = scene.find("runs");
    if (runs == scene.end() || !runs->is_array() || runs->empty()) return false;
    for (const auto& run : *runs) {
        // The key is checked before it is indexed because operator[] on a const object requires
        // the key to exist.
        if (!run.is_object() || !run.contains("median_ms") || !run["median_ms"].is_number()) return false;
        out->runMs.push_back(run["median_ms"].get<double>());
        // The fallback's type also picks the conversion: 0 and -1 read as int, 0.0 as double. A
        // null, as RunJson writes for an unpinned CPU, is not a number and so comes back as -1.
        auto number = [&run](const char* key, auto fallback) {
            auto it = run.find(key);
            return it != run.end() && it->is_number() ? it->get<decltype(fallback)>() : fallback;
        };
        out->runRounds.push_back(number("round", 0));
        out->runCpus.push_back(number("cpu", -1));
        out->runProbeMs.push_back(number("probe_ms", 0.0));
    }
    return true;
}

// T is deduced from the fallback. A missing key, a null and a value of another type all give the
// fallback, so a badly typed optional figure never fails the read.
template <typename T>
T NumberOr(const nlohmann::json& object, const char* key, T fallback)
{
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<T>() : fallback;
}

std::string TextOr(const nlohmann::json& object, const char* key, const std::string& fallback)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}   // namespace

std::vector<double> RunMediansMs(const std::vector<RunFigures>& runs)
{
    std::vector<double> ms;
    for (const RunFigures& r : runs) ms.push_back(r.medianMs);
    return ms;
}

// Converts the stored headlineMs and does not look at the runs, so that field must be filled in
// first; left at 0 it gives 0 fps.
double HeadlineFps(const SceneFigures& s) { return FpsOfMs(s.headlineMs); }


// Sorts pointers rather than copies, so the result points into s.runs and holds only while that
// vector is unchanged.
const RunFigures* MedianRun(const SceneFigures& s)
{
    if (s.runs.empty()) return nullptr;
    std::vector<const RunFigures*> order;
    for (const RunFigures& r : s.runs) order.push_back(&r);
    // Stable, so that among runs with equal medians the one that ran earlier stays first and the
    // choice is repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [](const RunFigures* a, const RunFigures* b) { return a->medianMs < b->medianMs; });
    // Four runs give index 1, five give index 2. This is an actual run, whereas HeadlineMs
    // averages the two middle ones: medians of 10 and 12 ms make a headline of 11 ms, but the 10
    // ms run is returned.
    return order[(order.size() - 1) / 2];
}

// Scenes at 50 and 200 fps score 100. A single scene at 0 fps brings the whole score to 0, as
// GeometricMean has no logarithm for it.
ScoreFigures ScoreOf(const std::vector<SceneFigures>& scenes)
{
    std::vector<double> headline;
    for (const SceneFigures& s : scenes) headline.push_back(HeadlineFps(s));
    return ScoreFigures{ScoreOfFps(headline)};
}

// Keeps one inner list per scene, even an empty one, so that runs of different scenes are not
// mixed. The baseline build's runs are left out.
MachineDrift DriftOf(const std::vector<SceneFigures>& scenes)
{
    std::vector<std::vector<PlacedRun>> placed;
    for (const SceneFigures& s : scenes) {
        placed.emplace_back();
        for (const RunFigures& r : s.runs) placed.back().push_back(PlacedRun{r.medianMs, r.round, r.cpu});
    }
    return DriftOf(placed);
}

// Pools the probes of all scenes in one list. Runs without a probe go in as 0.0; nothing is
// filtered here.
ProbeSummary ProbesOf(const std::vector<SceneFigures>& scenes)
{
    std::vector<double> probes;
    for (const SceneFigures& s : scenes)
        for (const RunFigures& r : s.runs) probes.push_back(r.probeMs);
    return SummarizeProbes(probes);
}

ProbeSummary ProbesOf(const ResultFile& file)
{
    std::vector<double> probes;
    for (const ComparedScene& s : file.scenes) probes.insert(probes.end(), s.runProbeMs.begin(), s.runProbeMs.end());
    return SummarizeProbes(probes);
}

MachineDrift DriftOf(const ResultFile& file)
{
    std::vector<std::vector<PlacedRun>> placed;
    for (const ComparedScene& s : file.scenes) {
        placed.emplace_back();
        // Rounds and CPUs may be shorter than runMs when a ResultFile was not filled by ReadRuns;
        // the gaps get the same 0 and -1 that ReadRuns uses.
        for (size_t i = 0; i < s.runMs.size(); i++)
            placed.back().push_back(PlacedRun{s.runMs[i], i < s.runRounds.size() ? s.runRounds[i] : 0,
                                              i < s.runCpus.size() ? s.runCpus[i] : -1});
    }
    return DriftOf(placed);
}

// The in-memory markers for "not measured" become null: a negative CPU or window rate, and a probe
// or block of 0. A window rate of exactly 0 is a real figure and stays a number.
Json RunJson(const RunFigures& r)
{
    return Json{{"round", r.round},
                {"cpu", r.cpu < 0 ? Json(nullptr) : Json(r.cpu)},
                {"start_seconds", r.startSeconds},
                {"frames", r.frames},
                {"elapsed_ms", r.elapsedMs},
                {"median_ms", r.medianMs},
                {"fps", FpsOfMs(r.medianMs)},
                {"probe_ms", r.probeMs > 0.0 ? Json(r.probeMs) : Json(nullptr)},
                {"block", r.block > 0 ? Json(r.block) : Json(nullptr)},
                {"window_rate_fps", r.windowRateFps < 0.0 ? Json(nullptr) : Json(r.windowRateFps)},
                {"faces_last_frame", r.lastFaces},
                {"faces_per_frame", r.facesPerFrame}};
}

Json SceneJson(const SceneFigures& s)
{
    // Created as arrays because a default Json is null, and a scene without runs should still
    // write an empty list.
    Json runs = Json::array(), baseline = Json::array();
    for (const RunFigures& r : s.runs) runs.push_back(RunJson(r));
    for (const RunFigures& r : s.baselineRuns) baseline.push_back(RunJson(r));
    // The spread is in milliseconds and the range in fps, so the ends swap: the longest median
    // becomes the slowest fps. It comes from s.spread, which must already match the runs.
    const FpsInterval range = RunRangeOf(s.spread);
    const RunFigures* median = MedianRun(s);
    Json scene{{"name", s.name},
               {"settings", SettingsJson(s.settings)},
               {"fps", HeadlineFps(s)},
               {"fps_slowest_run", range.low},
               {"fps_fastest_run", range.high},
               {"spread_percent", s.spread.percent},
               {"warmup", s.warmup},
               {"runs", runs},
               {"faces_per_frame", median != nullptr ? median->facesPerFrame : 0.0}};
    // Present only when there are baseline runs, unlike the frame figures below, whose keys are
    // written in every case.
    if (!s.baselineRuns.empty()) scene["baseline_runs"] = baseline;
    // Without recorded frames the three keys are null rather than zero, so that missing figures
    // cannot be taken for measured ones.
    if (!s.hasFrames) {
        scene["frame_ms"] = nullptr;
        scene["stages"] = nullptr;
        scene["engine_percent"] = nullptr;
        return scene;
    }
    Json stages = Json::object();
    for (int i = 0; i < StageLineCount; i++)
        stages[StageLineKeys[i]] = Json{{"mean_ms", s.stages[i].meanMs},
                                        {"p95_ms", s.stages[i].p95Ms},
                                        {"share_percent", s.stages[i].sharePercent}};
    scene["frame_ms"] = SummaryJson(s.frameMs);
    scene["stages"] = stages;
    scene["engine_percent"] = s.enginePercent;
    return scene;
}

Json ScoreJson(const ScoreFigures& score)
{
    return Json{
        {"score", score.score},
        {"definition", "geometric mean of the scenes' fps (each the median of its runs)"}};
}

// Compares names exactly. If a name occurs twice the first scene wins, and the pointer is valid
// only while file.scenes is unchanged.
const ComparedScene* FindScene(const ResultFile& file, const std::string& name)
{
    for (const ComparedScene& s : file.scenes)
        if (s.name == name) return &s;
    return nullptr;
}

bool ReadResultFile(const std::string& path, ResultFile* result, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    // The stream may fail without setting errno; the message then uses the text for ENOENT instead
    // of reporting success.
    if (!in) {
        *error = "cannot read \"" + path + "\": " + std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off, so bad or empty text yields a discarded value, which
    // must be tested before anything else is done with it.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) return Fail(error, path, "is not JSON");
    return ReadResultJson(doc, path, result, error);
}

// Fills *result as the checks pass, so after a false return it can hold a mixture of new and
// earlier values and should not be used.
bool ReadResultJson(const nlohmann::json& doc, const std::string& path, ResultFile* result, std::string* error)
{
    if (!doc.is_object()) return Fail(error, path, "is JSON but not a result object");
    auto schema = doc.find("schema");
    if (schema == doc.end()) return Fail(error, path, "has no \"schema\" (not a result of this pelvaro-cli)");
    // The range is checked on 64 bits before the narrowing to int; 4294967297 would otherwise
    // typically wrap to 1 and pass. A schema written as 3.0 is refused, being no integer.
    if (!schema->is_number_integer() || schema->get<int64_t>() < 1 || schema->get<int64_t>() > ResultSchema)
        return Fail(error, path, "is of schema " + schema->dump() + "; this pelvaro-cli reads schemas 1 to " +
                                     std::to_string(ResultSchema));
    result->schema = int(schema->get<int64_t>());
    auto command = doc.find("command");
    if (command == doc.end() || !command->is_string() ||
        (command->get<std::string>() != "bench" && command->get<std::string>() != "suite"))
        return Fail(error, path,
                    "is not a result of bench or suite (command " +
                        (command == doc.end() ? std::string("missing") : command->dump()) + ")");
    result->command = command->get<std::string>();
    auto scenes = doc.find("scenes");
    if (scenes == doc.end() || !scenes->is_array()) return Fail(error, path, "has no \"scenes\" list");
    result->scenes.clear();
    const bool one = result->schema == 1;
    for (size_t i = 0; i < scenes->size(); i++) {
        const nlohmann::json& scene = (*scenes)[i];
        ComparedScene compared;
        // The order matters: the object test guards the key lookup, and the name is known to be
        // text before it is read below.
        if (!scene.is_object() || !scene.contains("name") || !scene["name"].is_string() ||
            !ReadRuns(scene, result->schema, &compared))
            return Fail(error, path,
                        "scene " + std::to_string(i + 1) + " lacks its name or its runs' median frame times (" +
                            (one ? "run_median_ms" : "runs[].median_ms") + ")");
        compared.name = scene["name"].get<std::string>();
        // The headline from the runs, whatever the writer's headline was
        // (schema 2's was the best run), so that results of every schema
        // stand side by side; the slowest and fastest runs as written, or
        // from the runs where absent.
        const FpsInterval range = RunRangeOf(SpreadOf(compared.runMs));
        compared.fps = FpsOfMs(HeadlineMs(compared.runMs));
        // Where the keys are absent, runs of 10, 12.5 and 20 ms give a headline of 80 fps, 50 for
        // the slowest and 100 for the fastest.
        compared.fpsSlowest = NumberOr(scene, one ? "fps_low" : "fps_slowest_run", range.low);
        compared.fpsFastest = NumberOr(scene, one ? "fps_high" : "fps_fastest_run", range.high);
        result->scenes.push_back(compared);
    }
    // The machine: schema 1's bench files keep the renderer, GL version and
    // build type at the top level.
    const nlohmann::json none = nlohmann::json::object();
    // A missing machine, or one that is not an object, is replaced by the empty object, so the
    // lookups below need no special case.
    auto machineIt = doc.find("machine");
    const nlohmann::json& machine = machineIt != doc.end() && machineIt->is_object() ? *machineIt : none;
    ResultMachine& m = result->machine;
    m.cpuModel = TextOr(machine, "cpu_model", "");
    m.cores = NumberOr(machine, "cores", 0);
    // The inner call supplies the top-level value as the fallback, so the machine's own entry wins
    // when both exist. This holds for every schema.
    m.glRenderer = TextOr(machine, "gl_renderer", TextOr(doc, "renderer", ""));
    m.glVersion = TextOr(machine, "gl_version", TextOr(doc, "gl_version", ""));
    m.buildType = TextOr(machine, "build_type", TextOr(doc, "build_type", ""));
    result->label = TextOr(doc, "label", "");
    result->version = TextOr(doc, "version", "");
    result->date = TextOr(doc, "date", "");
    return true;
}

bool WriteJsonFile(const std::string& path, const Json& doc, std::string* error)
{
    // The whole text is built before the file is touched, and ends with a newline that dump does
    // not add.
    const std::string text = doc.dump(2) + "\n";
    return WriteWholeFile(path, text.data(), text.size(), error);
}

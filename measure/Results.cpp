// Results: result files written and read with nlohmann::json.
#include "measure/Results.h"

#include "measure/CheckedOutput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

// Turns the figures of measured scenes into ordered JSON, and reads result files of schema 1 or 2
// back into the smaller form used for comparison. On the way out, SceneJson gathers a scene's
// settings, runs, spread and stages, and WriteJsonFile puts the finished document on disk. On the
// way in, ReadResultFile parses the text and ReadResultJson checks it, taking each scene's run
// medians first, because missing fps figures are worked out from them. Frame times are kept in
// milliseconds, and fps is derived from them by FpsOfMs.
const char* const StageLineNames[StageLineCount] = {"Transforms", "Culling",     "Clipping",          "Sorting",
                                                    "Shading",    "Rasterizing", "outside the stages"};
// Entry i belongs to s.stages[i] in SceneJson, so the order must follow that array. These strings
// become keys in the written files, so changing one changes the file format.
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
    // An option left empty is written as null, not as an empty string.
    auto nullable = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
    // move_camera is the inverse of noMoveCamera, and an orbit of 0 is written as null, like an
    // unset text.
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

// The result is false in every case, so a check can fill in the message and leave its function in
// one return statement. error must not be null.
bool Fail(std::string* error, const std::string& path, const std::string& what)
{
    *error = "\"" + path + "\" " + what;
    return false;
}

// The runs' median frame times of a scene of either schema; false when they are missing.
bool ReadRunMedians(const nlohmann::json& scene, int schema, std::vector<double>* runMs)
{
    // A bad entry ends the reading with the earlier values still in runMs: [12.5, "x"] leaves 12.5
    // and returns false. Use the list only after true.
    runMs->clear();
    // Schema 1 holds the medians as a plain array of numbers; the later form holds one object per
    // run, each with its own median_ms.
    if (schema == 1) {
        auto list = scene.find("run_median_ms");
        if (list == scene.end() || !list->is_array() || list->empty()) return false;
        for (const auto& v : *list) {
            if (!v.is_number()) return false;
            runMs->push_back(v.get<double>());
        }
        return true;
    }
    auto runs = scene.find("runs");
    // An empty list counts as missing, so SpreadOf and HeadlineMs in ReadResultJson get at least
    // one value.
    if (runs == scene.end() || !runs->is_array() || runs->empty()) return false;
    for (const auto& run : *runs) {
        if (!run.is_object() || !run.contains("median_ms") || !run["median_ms"].is_number()) return false;
        runMs->push_back(run["median_ms"].get<double>());
    }
    return true;
}

// A missing key and a value of another type, null included, both give the fallback. T comes from
// the fallback's type: a literal 0 reads an int, so a fraction in the file would be cut off.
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

double HeadlineFps(const SceneFigures& s) { return FpsOfMs(s.headlineMs); }

double MedianFps(const SceneFigures& s) { return FpsOfMs(s.spread.median); }

// Returns a real run rather than an average, so that its other figures can be quoted with it. The
// pointer leads into s.runs and lasts only as long as that vector is unchanged; it is null when
// there are no runs.
const RunFigures* MedianRun(const SceneFigures& s)
{
    if (s.runs.empty()) return nullptr;
    std::vector<const RunFigures*> order;
    for (const RunFigures& r : s.runs) order.push_back(&r);
    // Only pointers are sorted, so s.runs keeps its order. Among equal medians the stable sort
    // keeps the earlier run first.
    std::stable_sort(order.begin(), order.end(),
                     [](const RunFigures* a, const RunFigures* b) { return a->medianMs < b->medianMs; });
    // With an even count this takes the faster of the two middle runs: 4 runs give index 1, 5 runs
    // give index 2.
    return order[(order.size() - 1) / 2];
}

// Each scene adds one fps value to each mean, however many runs it had. With a geometric mean,
// scenes at 100 and 400 fps score 200, so a fast scene does not drown a slow one.
ScoreFigures ScoreOf(const std::vector<SceneFigures>& scenes)
{
    std::vector<double> headline, median;
    for (const SceneFigures& s : scenes) {
        headline.push_back(HeadlineFps(s));
        median.push_back(MedianFps(s));
    }
    return ScoreFigures{GeometricMean(headline), GeometricMean(median)};
}

// Negative values mark figures that do not exist and are written as null: cpu is -1 for a run that
// was not pinned.
Json RunJson(const RunFigures& r)
{
    return Json{{"round", r.round},
                {"cpu", r.cpu < 0 ? Json(nullptr) : Json(r.cpu)},
                {"start_seconds", r.startSeconds},
                {"frames", r.frames},
                {"elapsed_ms", r.elapsedMs},
                {"median_ms", r.medianMs},
                {"fps", FpsOfMs(r.medianMs)},
                {"window_rate_fps", r.windowRateFps < 0.0 ? Json(nullptr) : Json(r.windowRateFps)},
                {"faces_last_frame", r.lastFaces},
                {"faces_per_frame", r.facesPerFrame}};
}

Json SceneJson(const SceneFigures& s)
{
    Json runs = Json::array(), baseline = Json::array();
    for (const RunFigures& r : s.runs) runs.push_back(RunJson(r));
    for (const RunFigures& r : s.baselineRuns) baseline.push_back(RunJson(r));
    // The spread is in milliseconds, so its maximum gives the slowest fps and its minimum the
    // fastest: runs of 10 and 12.5 ms give 100 and 80 fps.
    const RunSpread& spread = s.spread;
    const RunFigures* median = MedianRun(s);
    Json scene{{"name", s.name},
               {"settings", SettingsJson(s.settings)},
               {"fps", HeadlineFps(s)},
               {"fps_median", MedianFps(s)},
               {"fps_slowest_run", FpsOfMs(spread.max)},
               {"fps_fastest_run", FpsOfMs(spread.min)},
               {"spread_percent", spread.percent},
               {"warmup", s.warmup},
               {"runs", runs},
               {"faces_per_frame", median != nullptr ? median->facesPerFrame : 0.0}};
    if (!s.baselineRuns.empty()) scene["baseline_runs"] = baseline;
    // Without frame figures the three keys are still written, as null, so a scene has them either
    // way.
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
        {"score_median", score.medianScore},
        {"definition", "geometric mean of the scenes' fps (their best runs); score_median: of their median runs"}};
}

bool ReadResultFile(const std::string& path, ResultFile* result, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    // errno may still be 0 after a failed open, and then the message falls back to the text for a
    // missing file.
    if (!in) {
        *error = "cannot read \"" + path + "\": " + std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // line tests.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) return Fail(error, path, "is not JSON");
    return ReadResultJson(doc, path, result, error);
}

// Fills result as the checks pass, so after false it may be partly written. path serves only the
// messages.
bool ReadResultJson(const nlohmann::json& doc, const std::string& path, ResultFile* result, std::string* error)
{
    if (!doc.is_object()) return Fail(error, path, "is JSON but not a result object");
    auto schema = doc.find("schema");
    if (schema == doc.end()) return Fail(error, path, "has no \"schema\" (not a result of this pelvaro-cli)");
    // The type is tested first because get would throw on a string. The range is tested in 64
    // bits, before the cast to int, where 4294967297 could pass for 1.
    if (!schema->is_number_integer() || schema->get<int64_t>() < 1 || schema->get<int64_t>() > ResultSchema)
        return Fail(error, path, "is of schema " + schema->dump() + "; this pelvaro-cli reads schemas 1 and 2");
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
    // The two schemas name the same figures differently; this picks the key in the lookups below.
    const bool one = result->schema == 1;
    for (size_t i = 0; i < scenes->size(); i++) {
        const nlohmann::json& scene = (*scenes)[i];
        ComparedScene compared;
        // The order matters: operator[] on a const object needs the key to exist, so contains
        // comes first. ReadRunMedians also fills compared.runMs, used below.
        if (!scene.is_object() || !scene.contains("name") || !scene["name"].is_string() ||
            !ReadRunMedians(scene, result->schema, &compared.runMs))
            return Fail(error, path,
                        "scene " + std::to_string(i + 1) + " lacks its name or its runs' median frame times (" +
                            (one ? "run_median_ms" : "runs[].median_ms") + ")");
        compared.name = scene["name"].get<std::string>();
        // Where a figure is absent, the runs give it as the writer computes it.
        const RunSpread spread = SpreadOf(compared.runMs);
        // The headline differs by schema: schema 1 gives the fps of the median run time, schema 2
        // that of HeadlineMs.
        compared.fps = NumberOr(scene, one ? "fps_median" : "fps",
                                one ? FpsOfMs(spread.median) : FpsOfMs(HeadlineMs(compared.runMs)));
        compared.fpsSlowest = NumberOr(scene, one ? "fps_low" : "fps_slowest_run", FpsOfMs(spread.max));
        compared.fpsFastest = NumberOr(scene, one ? "fps_high" : "fps_fastest_run", FpsOfMs(spread.min));
        result->scenes.push_back(compared);
    }
    // The machine: schema 1's bench files keep the renderer, GL version and
    // build type at the top level.
    const nlohmann::json none = nlohmann::json::object();
    auto machineIt = doc.find("machine");
    // A missing or malformed machine becomes the empty object, so each lookup below falls through
    // to its fallback. This is a reference, so none must outlive it.
    const nlohmann::json& machine = machineIt != doc.end() && machineIt->is_object() ? *machineIt : none;
    ResultMachine& m = result->machine;
    m.cpuModel = TextOr(machine, "cpu_model", "");
    m.cores = NumberOr(machine, "cores", 0);
    m.glRenderer = TextOr(machine, "gl_renderer", TextOr(doc, "renderer", ""));
    m.glVersion = TextOr(machine, "gl_version", TextOr(doc, "gl_version", ""));
    m.buildType = TextOr(machine, "build_type", TextOr(doc, "build_type", ""));
    result->label = TextOr(doc, "label", "");
    result->version = TextOr(doc, "version", "");
    result->date = TextOr(doc, "date", "");
    return true;
}

// The whole text is built in memory before the file is touched, indented by two spaces and ended
// with a newline.
bool WriteJsonFile(const std::string& path, const Json& doc, std::string* error)
{
    const std::string text = doc.dump(2) + "\n";
    return WriteWholeFile(path, text.data(), text.size(), error);
}

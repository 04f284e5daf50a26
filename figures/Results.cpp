// Results: result files written and read with nlohmann::json.
#include "figures/Results.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

// Indexed by StageLine, as is StageLineKeys, so both lists must keep the enum's order.
const char* const StageLineNames[StageLineCount] = {"Transforms", "Culling",     "Clipping",          "Sorting",
                                                    "Shading",    "Rasterizing", "outside the stages"};
// These become the member names under "stages" in the result file; renaming one changes the file
// format.
const char* const StageLineKeys[StageLineCount] = {"transform", "cull", "clip", "sort", "shade", "raster", "outside"};

using Json = nlohmann::ordered_json;

namespace {

Json SummaryJson(const SeriesSummary& s)
{
    return Json{{"count", s.count}, {"median", s.median}, {"mean", s.mean}, {"p95", s.p95},
                {"p99", s.p99},     {"min", s.min},       {"max", s.max},   {"stddev", s.stddev}};
}

// Averages the logarithms and raises e to the result, which avoids the overflow a long product
// could reach. For 50 and 200 this gives 100, the square root of 10000. An empty list gives 0.
double GeometricMean(const std::vector<double>& values)
{
    if (values.empty()) return 0.0;
    double logs = 0.0;
    for (double v : values) {
        if (v <= 0.0) return 0.0;   // a scene that measured nothing scores nothing
        logs += std::log(v);
    }
    return std::exp(logs / double(values.size()));
}

// Takes integers and floating-point numbers alike. On false, *value is left as it was.
bool ReadNumber(const nlohmann::json& object, const char* key, double* value)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return false;
    *value = it->get<double>();
    return true;
}

// fps, fps_low and fps_high of a scene or of the score; false when one is missing.
bool ReadFigure(const nlohmann::json& object, const char* fpsKey, ComparedFigure* figure)
{
    // The chain stops at the first missing number, so a failed read can leave figure partly
    // filled. Only the key of the fps itself differs: "fps_median" for a scene, "score" for the
    // score.
    return object.is_object() && ReadNumber(object, fpsKey, &figure->fps) &&
           ReadNumber(object, "fps_low", &figure->interval.low) &&
           ReadNumber(object, "fps_high", &figure->interval.high);
}

// Always returns false, so a caller can report and leave in a single return statement.
bool Fail(std::string* error, const std::string& path, const std::string& what)
{
    *error = "\"" + path + "\" " + what;
    return false;
}

}   // namespace

Json SceneJson(const SceneFigures& s)
{
    Json stages = Json::object();
    for (int i = 0; i < StageLineCount; i++)
        stages[StageLineKeys[i]] = Json{{"mean_ms", s.stages[i].meanMs},
                                        {"p95_ms", s.stages[i].p95Ms},
                                        {"share_percent", s.stages[i].sharePercent}};
    // ReadResultFile requires name, fps_median, fps_low and fps_high under exactly these keys, so
    // rename them in both places or not at all.
    return Json{{"name", s.name},
                {"runs", s.runs},
                {"frames_per_run", s.framesPerRun},
                {"warmup", s.warmup},
                {"fps_median", s.fpsMedian},
                {"fps_low", s.fps.low},
                {"fps_high", s.fps.high},
                {"window_rate_fps", s.windowRateFps},
                {"frame_ms", SummaryJson(s.frameMs)},
                {"run_median_ms", s.runMedianMs},
                {"spread", Json{{"median_ms", s.spread.median},
                                {"min_ms", s.spread.min},
                                {"max_ms", s.spread.max},
                                {"percent", s.spread.percent}}},
                {"faces_per_frame", s.facesPerFrame},
                {"engine_percent", s.enginePercent},
                {"stages", stages}};
}

ScoreFigures ScoreOf(const std::vector<SceneFigures>& scenes)
{
    // Three separate means, one for the medians and one for each interval end. Medians 50 and 200
    // with lows 40 and 160 give a score of 100 and a low of 80. A single low of 0 makes the whole
    // low end 0 but leaves the score alone.
    std::vector<double> fps, low, high;
    for (const SceneFigures& s : scenes) {
        fps.push_back(s.fpsMedian);
        low.push_back(s.fps.low);
        high.push_back(s.fps.high);
    }
    return ScoreFigures{GeometricMean(fps), FpsInterval{GeometricMean(low), GeometricMean(high)}};
}

Json ScoreJson(const ScoreFigures& score)
{
    return Json{{"score", score.score},
                {"fps_low", score.interval.low},
                {"fps_high", score.interval.high},
                {"definition", "geometric mean of the scenes' median fps"}};
}

// Checks run from the outside in, and result is filled along the way, so after false it may hold a
// command and some scenes and should not be used.
bool ReadResultFile(const std::string& path, ResultFile* result, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read \"" + path + "\": " + std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off; bad text yields a discarded value, tested
    // next.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) return Fail(error, path, "is not JSON");
    if (!doc.is_object()) return Fail(error, path, "is JSON but not a result object");
    auto schema = doc.find("schema");
    if (schema == doc.end()) return Fail(error, path, "has no \"schema\" (not a result of this pelvaro-cli)");
    // The type test comes first because get would throw on a string. A schema written as 1.0 is
    // refused too, as it parses as a floating-point number.
    if (!schema->is_number_integer() || schema->get<int64_t>() != ResultSchema)
        return Fail(error, path, "is of schema " + schema->dump() + "; this pelvaro-cli reads schema 1");
    auto command = doc.find("command");
    // The message tests for a missing command again, since dump must not be called through the end
    // iterator.
    if (command == doc.end() || !command->is_string() ||
        (command->get<std::string>() != "bench" && command->get<std::string>() != "suite"))
        return Fail(error, path,
                    "is not a result of bench or suite (command " +
                        (command == doc.end() ? std::string("missing") : command->dump()) + ")");
    result->command = command->get<std::string>();
    auto scenes = doc.find("scenes");
    if (scenes == doc.end() || !scenes->is_array()) return Fail(error, path, "has no \"scenes\" list");
    // Lets a caller reuse a result without mixing in the scenes of an earlier file.
    result->scenes.clear();
    for (size_t i = 0; i < scenes->size(); i++) {
        const nlohmann::json& scene = (*scenes)[i];
        ComparedFigure figure;
        // The order matters: contains must pass before the lookup by key, because operator[] on a
        // const object requires the key to exist.
        if (!scene.is_object() || !scene.contains("name") || !scene["name"].is_string() ||
            !ReadFigure(scene, "fps_median", &figure))
            return Fail(error, path,
                        "scene " + std::to_string(i + 1) + " lacks its name, fps_median, fps_low or fps_high");
        figure.name = scene["name"].get<std::string>();
        result->scenes.push_back(figure);
    }
    result->hasScore = false;
    auto score = doc.find("score");
    // A missing score is accepted and leaves hasScore false, but one that is present and
    // incomplete rejects the whole file.
    if (score != doc.end()) {
        if (!ReadFigure(*score, "score", &result->score)) return Fail(error, path, "has a score without its figures");
        // The file's score carries no name; this one becomes the row name when Compare pairs two
        // scores.
        result->score.name = "score";
        result->hasScore = true;
    }
    return true;
}

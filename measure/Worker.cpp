// Worker: the resident side of a comparison, one answer per command line.
#include "measure/Worker.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "results/Results.h"

using Json = nlohmann::ordered_json;

namespace {

Json Error(const std::string& text) { return Json{{"error", text}}; }

std::string Rest(std::istringstream& words)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    return rest;
}

}   // namespace

Worker::Worker(std::string noContext, SceneFlagsReader readFlags)
    : noContext_(std::move(noContext)), readFlags_(std::move(readFlags))
{}

Json Worker::Answer(const std::string& line, bool* quit)
{
    std::istringstream words(line);
    std::string command, id;
    words >> command >> id;
    if (command == "quit" && id.empty()) {
        *quit = true;
        return Json{{"quit", true}};
    }
    if (command == "scene" && !id.empty()) return SetUp(id, Rest(words));
    if (command == "run" && !id.empty()) return Turn(id, Rest(words));
    return Error("unknown command \"" + line + "\" (scene ID FLAGS..., run ID FRAMES, quit)");
}

// scene ID FLAGS: bench's scene and measure flags, as a command line.
Json Worker::SetUp(const std::string& id, const std::string& flags)
{
    SceneOptions scene;
    MeasureOptions measure;
    std::string error;
    if (!readFlags_(flags, &scene, &measure, &error)) return Error("scene " + id + ": " + error);
    if (!measure.noDraw && !noContext_.empty()) return Error("no headless OpenGL context: " + noContext_);
    ResidentScene s;
    s.app = std::make_unique<HeadlessApp>();
    if (!ApplyScene(scene, s.app.get(), &error)) return Error("scene " + id + ": " + error);
    measure.seconds = 0.0;   // a turn is a number of frames
    measure.maxRunSeconds = 0.0;
    s.measure = measure;
    if (!measure.noDraw) s.target = std::make_unique<HeadlessFrameTarget>(measure.submission, measure.completion);
    // The warm-up measured as a turn is, one frame at least: its median
    // frame sizes the turns.
    s.measure.frames = std::max(measure.warmup, 1);
    s.run.frames.reserve(size_t(s.measure.frames));
    MeasureFrames(s.app->Model, s.target.get(), s.measure, &s.run, nullptr);
    const Json answer{
        {"scene", id}, {"warmup_frames", s.run.figures.frames}, {"warmup_median_ms", s.run.figures.medianMs}};
    scenes_[id] = std::move(s);
    return answer;
}

// run ID FRAMES: the scene's next FRAMES frames.
Json Worker::Turn(const std::string& id, const std::string& count)
{
    auto it = scenes_.find(id);
    if (it == scenes_.end()) return Error("no scene " + id + " (set it up first: scene " + id + " FLAGS...)");
    char* end = nullptr;
    const long frames = std::strtol(count.c_str(), &end, 10);
    if (count.empty() || *end != '\0' || frames < 1 || frames > 100000000)
        return Error("run " + id + ": FRAMES must be a whole number from 1 to 100000000, not \"" + count + "\"");
    ResidentScene& s = it->second;
    s.measure.frames = int(frames);
    s.run.frames.reserve(size_t(frames));   // grows only when a turn is longer than all before
    MeasureFrames(s.app->Model, s.target.get(), s.measure, &s.run, nullptr);
    Json answer{{"scene", id}};
    answer.update(RunJson(s.run.figures));
    for (const char* session : {"round", "cpu", "start_seconds", "probe_ms"}) answer.erase(session);   // the asker's
    return answer;
}

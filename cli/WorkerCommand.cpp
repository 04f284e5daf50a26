// pelvaro-cli worker: this build resident for a comparison with another one.
// It reads commands on standard input, one per line, and answers each with
// one line of JSON on standard output (the protocol: measure/ChildBuild.h).
// Each scene is set up and warmed up once and kept; each turn measures its
// next frames, so that two builds asked alike draw the same frames in the
// same order.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "measure/ChildBuild.h"

namespace {

using Json = nlohmann::ordered_json;

struct WorkerOptions {
    ContextOptions context;
    int pinCpu = -1;
};

// A scene set up once; its turns go on along its paths.
struct ResidentScene {
    std::unique_ptr<HeadlessApp> app;
    MeasureOptions measure;
    std::unique_ptr<HeadlessFrameTarget> target;   // null with --no-draw
    RunRecord run;                                 // the last turn's frames; their room is kept
};

Json Error(const std::string& text) { return Json{{"error", text}}; }

class Worker {
public:
    explicit Worker(std::string noContext) : noContext_(std::move(noContext)) {}

    // The answer to one command line; quit is set by "quit".
    Json Answer(const std::string& line, bool* quit)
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

private:
    static std::string Rest(std::istringstream& words)
    {
        std::string rest;
        std::getline(words >> std::ws, rest);
        return rest;
    }

    // scene ID FLAGS: bench's scene and measure flags, as a command line.
    Json SetUp(const std::string& id, const std::string& flags)
    {
        SceneOptions scene;
        MeasureOptions measure;
        CLI::App parser{"scene"};
        AddSceneOptions(&parser, &scene);
        AddMeasureOptions(&parser, &measure);
        try {
            parser.parse(flags, false);
        } catch (const CLI::ParseError& e) {
            return Error("scene " + id + ": " + (e.get_name() == "CallForHelp" ? "no help here" : e.what()));
        }
        if (!measure.noDraw && !noContext_.empty()) return Error("no headless OpenGL context: " + noContext_);
        ResidentScene s;
        s.app = std::make_unique<HeadlessApp>();
        std::string error;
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
    Json Turn(const std::string& id, const std::string& count)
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
        for (const char* session : {"round", "cpu", "start_seconds", "probe_ms"})
            answer.erase(session);   // the asker's
        return answer;
    }

    std::string noContext_;   // why there is no GL context; empty: there is one
    std::map<std::string, ResidentScene> scenes_;
};

int RunWorker(const WorkerOptions& o)
{
    // The context first, so that the GL driver's threads keep every CPU; then
    // only the engine's thread is pinned, as bench pins it.
    HeadlessGLContext context;
    std::string noContext;
    if (CreatePanelContext(&context, o.context, &noContext)) noContext.clear();
    else if (noContext.empty()) noContext = "it could not be made";
    ThreadPin pin;
    std::string error;
    if (o.pinCpu >= 0 && !pin.Pin(o.pinCpu, &error)) return CommandError("worker", error);
    Worker worker(noContext);
    bool quit = false;
    for (std::string line; !quit && std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string answer = worker.Answer(line, &quit).dump() + "\n";
        if (std::fputs(answer.c_str(), stdout) == EOF || std::fflush(stdout) != 0) return ExitFailed;
    }
    return ExitOk;
}

void AddWorkerCommand(CLI::App& app, int* exitStatus)
{
    auto options = std::make_shared<WorkerOptions>();
    CLI::App* cmd = app.add_subcommand(
        "worker", "Stay resident and measure turns of scenes asked for on stdin (for --baseline comparisons)");
    cmd->footer(
        "bench --baseline and suite --baseline start this command once in each of the two builds and keep\n"
        "both for the whole comparison, so that the builds take short turns on the same CPU. It reads one\n"
        "command per line on stdin and answers each with one line of JSON on stdout:\n"
        "  scene ID FLAGS...  sets scene ID up with bench's scene and measure flags (--layout 1000 --rotate\n"
        "                     --warmup 20 ...; a value with spaces in double quotes) and warms it up, at\n"
        "                     least one frame: {\"scene\":ID,\"warmup_frames\":N,\"warmup_median_ms\":X}\n"
        "  run ID FRAMES      measures the next FRAMES frames of scene ID, going on along its camera path\n"
        "                     from the last turn: {\"scene\":ID, then the run's figures as bench --json's\n"
        "                     runs[] give them: frames, median_ms, faces_per_frame, ...}\n"
        "  quit               {\"quit\":true}, then ends; the end of the input ends it too\n"
        "A command that fails is answered {\"error\":\"...\"} and the worker goes on.");
    AddContextOptions(cmd, &options->context);
    cmd->add_option("--pin-cpu", options->pinCpu, "Pin the engine's thread to this CPU for every turn")
        ->check(CLI::Range(0, 4095));
    cmd->callback([options, exitStatus] { *exitStatus = RunWorker(*options); });
}

const CommandRegistration Registered{"worker", AddWorkerCommand};

}   // namespace

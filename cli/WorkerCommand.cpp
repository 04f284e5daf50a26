// pelvaro-cli worker: this build resident for a comparison with another one.
// It reads commands on standard input, one per line, and answers each with
// one line of JSON on standard output (the protocol: measure/ChildBuild.h;
// the answers: measure/Worker.h).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "measure/Worker.h"

namespace {

struct WorkerOptions {
    ContextOptions context;
    int pinCpu = -1;
};

// A scene command's flags read as bench reads its own.
bool ReadSceneFlags(const std::string& flags, SceneOptions* scene, MeasureOptions* measure, std::string* error)
{
    CLI::App parser{"scene"};
    AddSceneOptions(&parser, scene);
    AddMeasureOptions(&parser, measure);
    try {
        parser.parse(flags, false);
    } catch (const CLI::ParseError& e) {
        *error = e.get_name() == "CallForHelp" ? "no help here" : e.what();
        return false;
    }
    return true;
}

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
    Worker worker(noContext, ReadSceneFlags);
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

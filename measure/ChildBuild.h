// ChildBuild: another build of pelvaro-cli run from this one (a --baseline
// build, or this build in processes of its own). Everything that passes
// between the two sits here: starting the child, what its help says it can
// do, the flags a scene becomes, and how its answers read. A child is either
// a whole process per run (bench --json) or a worker that stays resident for
// a whole comparison and answers one line of JSON per command:
//   scene ID FLAGS...   sets scene ID up from bench's scene and measure flags
//                       and warms it up: {"scene":ID,"warmup_frames":N,"warmup_median_ms":X}
//   run ID FRAMES       measures the scene's next FRAMES frames along its path:
//                       {"scene":ID, and the run's figures as bench --json's runs[] give them}
//   quit                {"quit":true}, then the worker ends (as at the end of its input)
// A command that fails is answered {"error":"..."} and the worker goes on.
#pragma once
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <string>
#include <vector>

#include "measure/Measurement.h"
#include "measure/PanelContext.h"

// The command line of one scene as pelvaro-cli's flags ("--layout", "1000",
// "--rotate", ...), the measure options as bench's, the context's. The
// defaults go unsaid, so that a build older than an option still runs the
// scenes that do not need it.
std::vector<std::string> SceneArguments(const SceneOptions& scene);
std::vector<std::string> MeasureArguments(const MeasureOptions& measure);
std::vector<std::string> ContextArguments(const ContextOptions& context);

// This program's own file, to run this build as a child.
std::string SelfPath();

// What another pelvaro-cli can do, from its --help and bench --help.
struct ChildAbilities {
    bool canPin = false;   // bench --pin-cpu: it pins its engine's thread when asked
    bool worker = false;   // the worker command: it can stay resident and take turns
};
// False with the reason (naming path) when path cannot run or is not a
// pelvaro-cli with bench --json.
bool InspectChildBuild(const std::string& path, ChildAbilities* abilities, std::string* error);

// One run of path as a process of its own: bench --json with the scene's
// options, pinned to cpu when cpu >= 0. False with the reason (naming path,
// the scene and the child's first line of error) when it fails.
bool RunBenchProcess(const std::string& path, const std::string& name, const SceneOptions& scene,
                     const MeasureOptions& measure, const ContextOptions& context, int cpu, RunFigures* run,
                     std::string* error);

// The one run of a bench --json document (of any schema this build reads). False with the reason.
bool ReadBenchRun(const std::string& text, RunFigures* run, std::string* error);
// A run's figures as bench --json's runs[] and the worker's turns give them
// (schema 2 keys); figures absent stay as they are.
void ReadRunFigures(const nlohmann::json& run, RunFigures* figures);

// A worker of another build, resident from Start to Quit (or destruction,
// which ends it).
class WorkerProcess {
public:
    WorkerProcess() = default;
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;
    ~WorkerProcess();

    // Starts path's worker with the context options, pinned to cpu when >= 0.
    bool Start(const std::string& path, const ContextOptions& context, int cpu, std::string* error);
    // Sets the scene up as id; *msPerFrame: its warm-up's median frame time.
    bool SetUp(const std::string& id, const std::string& name, const SceneOptions& scene, const MeasureOptions& measure,
               double* msPerFrame, std::string* error);
    // The scene's next frames; round, cpu, start and probe are left to the caller.
    bool Turn(const std::string& id, const std::string& name, int frames, RunFigures* run, std::string* error);
    // quit, then waits for the worker's end; false when it did not end well.
    bool Quit(std::string* error);

private:
    bool Ask(const std::string& line, nlohmann::json* answer, std::string* error);
    bool Failed(const std::string& what, std::string* error);   // ends the worker, names it and what failed
    void End();

    std::string path_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;   // its standard input, output and error
    std::string outText_, errText_;       // read and not yet taken
};

// The line of a worker command: words, with an argument that holds spaces in
// double quotes. False with the reason for an argument a line cannot carry (a
// double quote, a backquote or a line break).
bool WorkerCommandLine(const std::vector<std::string>& words, std::string* line, std::string* error);

// Results: the figures of measured scenes and the result files that bench
// --json and suite --out write and --compare reads. A file carries "schema"
// (3; --compare also reads schemas 1 and 2), the command that made it, the machine,
// the options and a "scenes" list; a suite file also carries its "score".
// Every key has one meaning; docs/result-file.md has the table of keys.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "stats/FrameStats.h"
#include "stats/MachineDrift.h"
#include "results/SceneOptions.h"

constexpr int ResultSchema = 3;

// The six stages in the order of the window's "CPU Usage" column, then what a
// frame spends outside them (completing the picture, the loop), so that the
// seven shares add up to the whole frame.
enum StageLine {
    StageTransform,
    StageCull,
    StageClip,
    StageSort,
    StageShade,
    StageRaster,
    StageOutside,
    StageLineCount
};
extern const char* const StageLineNames[StageLineCount];   // "Transforms", ..., "outside the stages"
extern const char* const StageLineKeys[StageLineCount];    // "transform", ..., "outside"

struct StageFigures {
    double meanMs = 0.0;   // per frame
    double p95Ms = 0.0;
    double sharePercent = 0.0;   // of the mean whole frame
};

// One run of a scene: when and where it ran and what it measured.
struct RunFigures {
    int round = 0;                 // 1-based
    int cpu = -1;                  // the CPU the engine's thread was pinned to; -1: not pinned
    double startSeconds = 0.0;     // since the command started
    int frames = 0;                // measured frames
    int32_t elapsedMs = 0;         // program clock, as the window's rate uses it
    double windowRateFps = -1.0;   // the window's rate at the run's end; < 0: no millisecond passed
    uint32_t lastFaces = 0;
    double facesPerFrame = 0.0;
    double medianMs = 0.0;   // the median frame time: the run's figure
    double probeMs = 0.0;    // the machine probe just before the run, on its CPU; 0: not measured
    int block = 0;           // worker turns: the pair of worker processes that took it (1-based); 0: none
};

// One scene over its runs (this build's; a --baseline build's runs are kept
// beside them in the result). The frame and stage figures are of the median
// run, when its frames were recorded in this process.
struct SceneFigures {
    std::string name;   // the scene's description, the key --compare matches on
    SceneOptions settings;
    int warmup = 0;
    std::vector<RunFigures> runs;           // in the order they ran
    std::vector<RunFigures> baselineRuns;   // the --baseline build's, in the same rounds
    RunSpread spread;                       // of the runs' medians
    double headlineMs = 0.0;                // HeadlineMs of the runs
    bool hasFrames = false;                 // the median run's frames were recorded here
    SeriesSummary frameMs;                  // the median run's frame times
    StageFigures stages[StageLineCount];
    double enginePercent = 0.0;   // share of the six stages together
};

// The headline fps: the median run's.
double HeadlineFps(const SceneFigures& scene);
const RunFigures* MedianRun(const SceneFigures& scene);   // the lower middle of an even count; null: no runs
std::vector<double> RunMediansMs(const std::vector<RunFigures>& runs);

// The geometric mean of the scenes' headline fps.
struct ScoreFigures {
    double score = 0.0;
};
ScoreFigures ScoreOf(const std::vector<SceneFigures>& scenes);

// The scene as it stands in a result file.
nlohmann::ordered_json SceneJson(const SceneFigures& scene);
nlohmann::ordered_json ScoreJson(const ScoreFigures& score);
nlohmann::ordered_json RunJson(const RunFigures& run);

// What --compare and report read of a result file: each scene's runs and
// figures, and what the result says of itself and its machine.
struct ComparedScene {
    std::string name;
    std::vector<double> runMs;   // every run's median frame time
    std::vector<int> runRounds;       // the round of each run (0 where the file does not say)
    std::vector<int> runCpus;         // the CPU of each run (-1 where the file does not say)
    std::vector<double> runProbeMs;   // the probe before each run (0 where the file does not say)
    // The headline fps with the slowest and fastest run's (schema 1: the
    // median run's fps with its fps_low and fps_high).
    double fps = 0.0, fpsSlowest = 0.0, fpsFastest = 0.0;
};
// The machine as a result names it; empty (0) where the file does not say.
struct ResultMachine {
    std::string cpuModel;
    int cores = 0;
    std::string glRenderer, glVersion, buildType;
};
struct ResultFile {
    int schema = ResultSchema;
    std::string command;                // "bench" or "suite"
    std::string label, version, date;   // empty where the file has none
    ResultMachine machine;
    std::vector<ComparedScene> scenes;
};

// The file's scene of that name; null when it has none.
const ComparedScene* FindScene(const ResultFile& file, const std::string& name);

// How far the machine moved while a result was made (MachineDrift.h): of
// this measurement's scenes, and of a result file's.
MachineDrift DriftOf(const std::vector<SceneFigures>& scenes);
MachineDrift DriftOf(const ResultFile& file);
// What the machine probe saw beside the runs (this build's runs alone).
ProbeSummary ProbesOf(const std::vector<SceneFigures>& scenes);
ProbeSummary ProbesOf(const ResultFile& file);

// False with one line naming the file and what is wrong with it in *error: a
// file that cannot be read, is not JSON, is of an unknown schema or of another
// command, or lacks a scene's figures.
bool ReadResultFile(const std::string& path, ResultFile* result, std::string* error);
// The same from a document at hand; name stands for the file in *error.
bool ReadResultJson(const nlohmann::json& doc, const std::string& name, ResultFile* result, std::string* error);

// The document written checked, two-space indented; false with one line in *error.
bool WriteJsonFile(const std::string& path, const nlohmann::ordered_json& doc, std::string* error);


// Results: the figures of one measured scene, and the result files that bench
// --json and suite --out write and --compare reads. Every file carries
// "schema": 1, the command that made it, and a "scenes" list; a suite file
// also carries its "score".
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "figures/FrameStats.h"

constexpr int ResultSchema = 1;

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

// One scene measured over one or more runs. Frame figures are of the median
// run (the run whose median frame time is the median of the runs' medians).
struct SceneFigures {
    std::string name;   // the scene's description, the key --compare matches on
    int runs = 0;
    int framesPerRun = 0;
    int warmup = 0;
    SeriesSummary frameMs;             // the median run's frame times
    std::vector<double> runMedianMs;   // every run's median frame time, in run order
    RunSpread spread;                  // of runMedianMs
    double fpsMedian = 0.0;            // from the median of the runs' medians
    FpsInterval fps;                   // the interval --compare judges by
    double windowRateFps = 0.0;        // the window's rate over the median run (frames x 1000 / whole ms)
    double facesPerFrame = 0.0;
    StageFigures stages[StageLineCount];
    double enginePercent = 0.0;   // share of the six stages together
};

nlohmann::ordered_json SceneJson(const SceneFigures& scene);

// The geometric mean of the scenes' fps, and of their interval ends.
struct ScoreFigures {
    double score = 0.0;
    FpsInterval interval;
};
ScoreFigures ScoreOf(const std::vector<SceneFigures>& scenes);
nlohmann::ordered_json ScoreJson(const ScoreFigures& score);

// What --compare reads of a result file.
struct ComparedFigure {
    std::string name;
    double fps = 0.0;
    FpsInterval interval;
};
struct ResultFile {
    std::string command;   // "bench" or "suite"
    std::vector<ComparedFigure> scenes;
    bool hasScore = false;
    ComparedFigure score;
};

// False with one line naming the file and what is wrong with it in *error: a
// file that cannot be read, is not JSON, is of another schema or of another
// command, or lacks a scene's figures.
bool ReadResultFile(const std::string& path, ResultFile* result, std::string* error);

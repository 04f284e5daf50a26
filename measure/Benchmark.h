// Benchmark: what bench and suite share from their scenes to their result.
// The scenes measured in a session, their figures, the score, the noise
// lines, the comparison with an earlier result or with a baseline build, and
// the result document.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "results/Compare.h"
#include "measure/Session.h"

struct BenchmarkOptions {
    std::string command;   // "bench" or "suite"
    std::string label;     // --label; empty: none
    SessionOptions session;
    std::string compare;   // an earlier result file; empty: none
    double minimumEffect = DefaultMinimumEffect;   // --min-effect, as a share
    bool noDraw = false;
    nlohmann::ordered_json options;   // the command's options, as stored in the result
};

struct BenchmarkOutcome {
    std::vector<SceneFigures> scenes;
    ScoreFigures score;
    bool compared = false;   // with a file or a baseline
    Comparison comparison;
    std::vector<std::string> noise;   // "scene: the N runs disagree by ..."
    std::vector<std::string> notes;   // pinning refused and the like
    SessionResult session;
    std::string date;
};

// Reads the file to compare with first (a bad file ends the work before any
// run), runs the session, and makes the figures. False with one line in
// *error.
bool RunBenchmark(const std::vector<SessionScene>& scenes, const BenchmarkOptions& options, SessionProgress* progress,
                  BenchmarkOutcome* outcome, std::string* error);

// How far the machine moved while the measurement ran: unknown for turns
// against a baseline, which draw different stretches of the camera path, so
// that their spread is not the machine's alone.
MachineDrift DriftOf(const BenchmarkOutcome& outcome);
// "the N runs disagree by ..." of one scene of the outcome; empty when its
// runs agree, or when they were turns against a baseline, which draw
// different stretches of the camera path by design.
std::string SceneNoise(const BenchmarkOutcome& outcome, const SceneFigures& scene);
// The "machine:" line: the drift, or why it is not known, and the probe.
std::string MachineLine(const BenchmarkOutcome& outcome);

// The result file's document (schema ResultSchema).
nlohmann::ordered_json ResultDocument(const BenchmarkOptions& options, const BenchmarkOutcome& outcome);

// "the headline figure: the median of the runs' median frame times", for
// tables and the result file.
extern const char* const HeadlineDefinition;

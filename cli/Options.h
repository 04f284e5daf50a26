// Options: the command-line options that several commands share: the scene,
// how the faces are handed to OpenGL, the headless context, plot file names.
#pragma once
#include <cstdint>
#include <string>

#include "engine/FaceSubmission.h"
#include "measure/Benchmark.h"
#include "measure/Measurement.h"
#include "measure/PanelContext.h"
#include "measure/Scene.h"
#include "stats/Verdict.h"

namespace CLI {
class App;
class Option;
class Validator;
}   // namespace CLI

void AddSceneOptions(CLI::App* command, SceneOptions* options);

// --draw per-face|batched|arrays: how the finished face buffer is handed to
// OpenGL. per-face (the default) is Draw, the window's own path; the others
// give the same picture from one packing of the buffer.
void AddDrawOption(CLI::App* command, DrawSubmission* submission);

// --egl-platform, --egl-device.
void AddContextOptions(CLI::App* command, ContextOptions* options);

// How each run measures, as bench takes it: --frames, --seconds, --warmup,
// --no-draw, --draw, --complete.
void AddMeasureOptions(CLI::App* command, MeasureOptions* options);

// --min-effect PCT: the smallest change a verdict calls faster or slower,
// stored as a share (default DefaultMinimumEffect).
void AddMinimumEffectOption(CLI::App* command, double* share);
// --seed N: the seed of the rounds' order; 0 when not given.
void AddSeedOption(CLI::App* command, uint64_t* seed);

// What bench and suite do with their result, and how it is judged.
struct ResultOptions {
    std::string label;            // --label
    std::string exportMarkdown;   // --export-markdown FILE
    std::string plot;             // --plot FILE
    std::string compare;          // --compare OLD.json
    double minimumEffect = DefaultMinimumEffect;   // --min-effect, as a share
    double failIfSlower = -1.0;   // --fail-if-slower PCT; < 0: not asked
    CLI::Option* plotOption = nullptr;   // the options as added, for their counts and exclusions
    CLI::Option* compareOption = nullptr;
    CLI::Option* baselineOption = nullptr;
};
// The words of those options' help that differ between the commands.
struct ResultHelp {
    const char* fpsOf;     // whose fps --export-markdown writes: "the scene's"
    const char* plot;      // what --plot draws
    const char* compare;   // the results --compare reads
    const char* slower;    // what --fail-if-slower finds slower: "the scene"
};
// --label, --export-markdown, --plot, --compare, --baseline (into *baseline,
// where the session reads it), --min-effect and --fail-if-slower, in that order.
void AddResultOptions(CLI::App* command, ResultOptions* options, std::string* baseline, const ResultHelp& help);
// In the command's callback: the usage error of --fail-if-slower without
// --compare or --baseline.
void CheckFailIfSlower(const ResultOptions& options);
// The label, the file to compare with and the minimum effect, as the session takes them.
void ApplyResultOptions(const ResultOptions& options, BenchmarkOptions* benchmark);
// Once the figures are out and the files before it written: --export-markdown,
// then --fail-if-slower. The command's exit status.
int ExportAndJudge(const char* command, const ResultOptions& options, const BenchmarkOptions& benchmark,
                   const BenchmarkOutcome& outcome);

// How verdicts are made, for the commands' help: the rule with its figures
// taken from the constants.
std::string VerdictHelp();
// What the "machine:" line says (the drift and the probe), for the help.
std::string MachineHelp();

// --plot's check: a name ending in .png, .svg or .pdf (a usage error otherwise).
const CLI::Validator& PlotFileName();

// Options: the command-line options that several commands share: the scene,
// how the faces are handed to OpenGL, the headless context, plot file names.
#pragma once
#include <string>

#include "engine/FaceSubmission.h"
#include "measure/Measurement.h"
#include "measure/PanelContext.h"
#include "measure/Scene.h"

namespace CLI {
class App;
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
// How verdicts are made, for the commands' help: the rule with its figures
// taken from the constants.
std::string VerdictHelp();
// What the "machine:" line says (the drift and the probe), for the help.
std::string MachineHelp();

// --plot's check: a name ending in .png, .svg or .pdf (a usage error otherwise).
const CLI::Validator& PlotFileName();

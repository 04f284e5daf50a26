// ResultOutput: what bench and suite write beside their tables: the machine
// the figures were measured on, result files, plots and comparisons. Every
// file goes through CheckedFile.
#pragma once
#include <nlohmann/json.hpp>

#include <string>

#include "figures/Compare.h"
#include "figures/Plot.h"
#include "figures/Results.h"

namespace CLI {
class Validator;
}

extern const char* const PelvaroVersion;   // git describe at build time

// CPU model, cores, memory, kernel, load, governor, the GL renderer and
// version of the current context ("none" with noDraw), the environment that
// steers Mesa, the build type.
nlohmann::ordered_json MachineJson(bool noDraw);
// One line for titles: "Intel Xeon ... x 2 cores, 8 GiB, llvmpipe (LLVM 15, 256 bits)".
std::string MachineLine(bool noDraw);
// "LP_NUM_THREADS=1 ..." for each variable that changes what Mesa does and
// that the user set; empty when none is set.
std::string SetMesaVariables();

// --plot's check: a name ending in .png, .svg or .pdf (a usage error otherwise).
const CLI::Validator& PlotFileName();

// The document written checked; false with one line in *error.
bool WriteJsonFile(const std::string& path, const nlohmann::ordered_json& doc, std::string* error);
bool WritePlotFile(const std::string& path, const FramePlot& plot, std::string* error);
bool WritePlotFile(const std::string& path, const SuitePlot& plot, std::string* error);

// Exit status of --fail-if-slower: 3 when a scene or the score is slower by more than the given percent.
constexpr int ExitSlower = 3;

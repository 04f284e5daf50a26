// Machine: what the figures were measured on and with. The one description
// of the machine, the build and the context that every output uses.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

extern const char* const PelvaroVersion;   // git describe at build time

// "RelWithDebInfo", "Debug", ...; "unknown" for a build without a type.
const char* BuildType();

// The current time as "2026-12-17T15:25:49Z".
std::string UtcDate();

// The CPUs this process may run on (sched_getaffinity), ascending; empty when
// the kernel does not say.
std::vector<int> AllowedCpus();

// CPU model, cores, memory, kernel, load, governor, the GL renderer and
// version of the current context (null with noDraw), the EGL platform and
// device, the environment that steers Mesa, the build type.
nlohmann::ordered_json MachineJson(bool noDraw);
// One line for titles: "Intel Xeon ... x 2 cores, 8 GiB, llvmpipe (LLVM 15, 256 bits)".
std::string MachineLine(bool noDraw);
// "LP_NUM_THREADS=1 ..." for each variable that changes what Mesa does and
// that the user set; empty when none is set.
std::string SetMesaVariables();
// The load average over the last minute, and a note when it exceeds the
// cores ("the load average is 3.1 on 2 cores now"); empty otherwise.
std::string LoadNote();

// Machine: the machine, build and context descriptions.
#include "measure/Machine.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "measure/PanelContext.h"

#ifndef PELVARO_BUILD_TYPE
// Used when the build passes no type of its own, so that BuildType() and the JSON still have a
// value.
#define PELVARO_BUILD_TYPE "unknown"
#endif

using Json = nlohmann::ordered_json;

namespace {

// The value after "key" and a colon on the first line of file that starts with key.
std::string FieldOf(const char* file, const std::string& key)
{
    // The match is on the start of the line, so a longer field name that begins with key matches
    // too, and the first hit wins. With key "MemTotal" the line "MemTotal:  8388608 kB" gives
    // "8388608 kB". A file that cannot be opened yields no lines and so an empty string.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const size_t start = line.find_first_not_of(" \t", colon + 1);
            // A field with nothing after its colon gives npos here, and substr(npos) would throw.
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    return std::string();
}

std::string FirstLine(const char* file)
{
    // A missing or empty file leaves line empty, which callers can turn into null with Nullable.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string Kernel()
{
    struct utsname u;
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

long MemoryMiB()
{
    // atol stops at the space before the unit: "8388608 kB" becomes 8388608 / 1024 = 8192. When
    // the field is not found the text is empty and the result is 0.
    return std::atol(FieldOf("/proc/meminfo", "MemTotal").c_str()) / 1024;   // the field is in kB
}

// The variables that change what Mesa does; the program reads them, never sets them.
const char* const MesaVariables[] = {"LP_NUM_THREADS",        "GALLIUM_DRIVER",
                                     "LIBGL_ALWAYS_SOFTWARE", "MESA_LOADER_DRIVER_OVERRIDE",
                                     "vblank_mode",           "EGL_PLATFORM"};

Json Environment()
{
    Json env = Json::object();
    for (const char* name : MesaVariables) {
        const char* value = std::getenv(name);
        // An unset variable is stored as null and one set to nothing as "", so the two stay
        // distinct; Nullable would merge them.
        env[name] = value != nullptr ? Json(value) : Json(nullptr);
    }
    return env;
}

Json Nullable(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

}   // namespace

const char* BuildType() { return PELVARO_BUILD_TYPE; }

std::string UtcDate()
{
    const std::time_t now = std::time(nullptr);
    char text[32];
    // gmtime gives UTC, which the literal Z in the format states; the text takes 20 characters and
    // its terminator.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    return text;
}

std::vector<int> AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // Pid 0 means the calling thread, so on a thread that a ThreadPin holds the list has just that
    // one CPU.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

Json MachineJson(bool noDraw)
{
    const std::string governor = FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    // With noDraw no GL call is made, and the empty description turns the six GL and EGL fields
    // below into null.
    const ContextDescription gl = noDraw ? ContextDescription{} : DescribePanelContext();
    return Json{{"cpu_model", FieldOf("/proc/cpuinfo", "model name")},
                {"cores", sysconf(_SC_NPROCESSORS_ONLN)},
                {"allowed_cpus", AllowedCpus()},
                {"memory_mib", MemoryMiB()},
                {"kernel", Kernel()},
                {"load_average", FirstLine("/proc/loadavg")},
                {"cpu_governor", Nullable(governor)},
                {"gl_renderer", Nullable(gl.renderer)},
                {"gl_version", Nullable(gl.version)},
                {"gl_vendor", Nullable(gl.vendor)},
                {"egl_platform", Nullable(gl.platform)},
                {"egl_device", Nullable(gl.device)},
                {"gl_target", Nullable(gl.target)},
                {"environment", Environment()},
                {"build_type", BuildType()}};
}

std::string SetMesaVariables()
{
    std::string text;
    for (const char* name : MesaVariables) {
        const char* value = std::getenv(name);
        // The separator goes before each entry but the first, as in "LP_NUM_THREADS=1
        // vblank_mode=0", so the text never ends in a space.
        if (value != nullptr) text += (text.empty() ? "" : " ") + std::string(name) + "=" + value;
    }
    return text;
}

std::string MachineLine(bool noDraw)
{
    // The division is between integers and rounds down: 8192 MiB prints as 8 GiB, 8100 MiB as 7.
    std::string line = FieldOf("/proc/cpuinfo", "model name") + " x " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
                       " cores, " + std::to_string(MemoryMiB() / 1024) + " GiB, " +
                       (noDraw ? std::string("no drawing")
                               : DescribePanelContext().renderer + " (EGL " + DescribePanelContext().platform + ")");
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (threads != nullptr) line += ", LP_NUM_THREADS=" + std::string(threads);
    return line + ", pelvaro " + PelvaroVersion;
}

std::string LoadNote()
{
    double load = 0.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        // The first number in the file is the one-minute average. If it cannot be read, load stays
        // 0 and no note follows.
        if (std::fscanf(f, "%lf", &load) != 1) load = 0.0;
        std::fclose(f);
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when it fails, hence the check on cores. A load equal to the cores is not
    // yet worth a note: 2.0 on 2 is silent, 3.1 on 2 is reported.
    if (cores <= 0 || load <= double(cores)) return std::string();
    char text[128];
    std::snprintf(text, sizeof text, "the load average is %.1f on %ld cores now", load, cores);
    return text;
}

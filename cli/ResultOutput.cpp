// ResultOutput: machine description, checked result and plot files.
#include "cli/ResultOutput.h"

#include <CLI/CLI.hpp>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "cli/CheckedOutput.h"
#include "cli/SceneSetup.h"

#ifndef PELVARO_BUILD_TYPE
// Used when the build passes no type of its own, so that the file still compiles and build_type
// reads "unknown".
#define PELVARO_BUILD_TYPE "unknown"
#endif

namespace {

// The value after "key" and a colon on the first line of file that starts with key.
std::string FieldOf(const char* file, const std::string& key)
{
    // A file that cannot be opened makes the first getline fail, so the result is the same empty
    // string as for a missing key.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0) {
            // The key is compared as a prefix, so the blanks or tabs before the colon do not
            // matter. For "model name\t: X" the search stops at the first colon, skips the space
            // and returns "X"; later colons stay part of the value. In /proc/cpuinfo the first
            // processor's entry wins.
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const size_t start = line.find_first_not_of(" \t", colon + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    return std::string();
}

// Gives an empty string when the file is missing or empty. MachineJson relies on this to write
// null for the governor on machines without cpufreq.
std::string FirstLine(const char* file)
{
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

// For "MemTotal: 8388608 kB" FieldOf returns "8388608 kB", atol stops at the space, and the
// division gives 8192. An empty field gives 0.
long MemoryMiB()
{
    return std::atol(FieldOf("/proc/meminfo", "MemTotal").c_str()) / 1024;   // the field is in kB
}

// The variables that change what Mesa does; the program reads them, never sets them.
const char* const MesaVariables[] = {"LP_NUM_THREADS",        "GALLIUM_DRIVER",
                                     "LIBGL_ALWAYS_SOFTWARE", "MESA_LOADER_DRIVER_OVERRIDE",
                                     "vblank_mode",           "EGL_PLATFORM"};

// Those variables as the user set them (null when unset).
nlohmann::ordered_json Environment()
{
    nlohmann::ordered_json env = nlohmann::ordered_json::object();
    for (const char* name : MesaVariables) {
        const char* value = std::getenv(name);
        // An unset variable is stored as null and one set to nothing as "", so the two stay
        // distinct in the result file. Each name gets an entry either way.
        env[name] = value != nullptr ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
    }
    return env;
}

// Shared by both WritePlotFile overloads, which differ in the plot type and the drawing function.
// The picture is drawn into memory first, so a drawing that fails leaves an existing file at path
// as it was. The drawing's reason is kept behind the path in *error; a failed write reports in
// WriteWholeFile's own words.
template <typename Plot, typename Draw>
bool WritePlot(const std::string& path, const Plot& plot, Draw draw, std::string* error)
{
    std::string bytes;
    if (!draw(PlotFormatOf(path), plot, &bytes, error)) {
        *error = "cannot write \"" + path + "\": " + *error;
        return false;
    }
    return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}

}   // namespace

nlohmann::ordered_json MachineJson(bool noDraw)
{
    const std::string governor = FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    // With noDraw there need be no current context, so OpenGL is not asked. The description then
    // stays empty, and the vendor, platform, device and target below become null through nullable,
    // while renderer and version get a fixed text.
    const ContextDescription gl = noDraw ? ContextDescription{} : DescribePanelContext();
    auto nullable = [](const std::string& text) {
        return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
    };
    // A braced list of pairs that each start with a string becomes a JSON object, and ordered_json
    // keeps the keys in the order written here.
    return nlohmann::ordered_json{
        {"cpu_model", FieldOf("/proc/cpuinfo", "model name")},
        {"cores", sysconf(_SC_NPROCESSORS_ONLN)},
        {"memory_mib", MemoryMiB()},
        {"kernel", Kernel()},
        {"load_average", FirstLine("/proc/loadavg")},
        {"cpu_governor", governor.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(governor)},
        {"gl_renderer", noDraw ? std::string("none (--no-draw)") : gl.renderer},
        {"gl_version", noDraw ? std::string("none") : gl.version},
        {"gl_vendor", nullable(gl.vendor)},
        {"egl_platform", nullable(gl.platform)},
        {"egl_device", nullable(gl.device)},
        {"gl_target", nullable(gl.target)},
        {"environment", Environment()},
        {"build_type", PELVARO_BUILD_TYPE}};
}

// Joins the set variables with single spaces, the separator going before each entry but the first.
// A variable set to nothing still appears, as "NAME=".
std::string SetMesaVariables()
{
    std::string text;
    for (const char* name : MesaVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr) text += (text.empty() ? "" : " ") + std::string(name) + "=" + value;
    }
    return text;
}

// Unless noDraw is set, a context made by CreatePanelContext must be current, since the renderer
// is asked of OpenGL here. The GiB figure is a whole-number division, so 7950 MiB shows as 7.
std::string MachineLine(bool noDraw)
{
    std::string line =
        FieldOf("/proc/cpuinfo", "model name") + " x " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " +
        std::to_string(MemoryMiB() / 1024) + " GiB, " +
        (noDraw ? std::string("no drawing") : GLRenderer() + " (EGL " + DescribePanelContext().platform + ")");
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (threads != nullptr) line += ", LP_NUM_THREADS=" + std::string(threads);
    return line + ", pelvaro " + PelvaroVersion;
}

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation, and the reference stays valid afterwards.
const CLI::Validator& PlotFileName()
{
    static const CLI::Validator check(
        [](std::string& path) {
            return PlotFormatOf(path) != PlotFormat::Unknown
                       ? std::string()
                       : "the plot's name must end in .png, .svg or .pdf: " + path;
        },
        "FILE.png|.svg|.pdf");
    return check;
}

// The document becomes text in memory before the file is touched, indented by two spaces and ended
// with a newline.
bool WriteJsonFile(const std::string& path, const nlohmann::ordered_json& doc, std::string* error)
{
    const std::string text = doc.dump(2) + "\n";
    return WriteWholeFile(path, text.data(), text.size(), error);
}

bool WritePlotFile(const std::string& path, const FramePlot& plot, std::string* error)
{
    return WritePlot(path, plot, DrawFramePlot, error);
}

bool WritePlotFile(const std::string& path, const SuitePlot& plot, std::string* error)
{
    return WritePlot(path, plot, DrawSuitePlot, error);
}

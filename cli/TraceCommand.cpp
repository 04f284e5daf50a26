// pelvaro-cli trace: reads a .3ds file as Load Model does and writes the
// reader's trace to standard output.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "results/CheckedOutput.h"
#include "cli/Commands.h"
#include "import3ds/T3dsreader.h"

namespace {

// Registers a subcommand that loads one .3ds file into a throwaway mesh, for the trace the reader
// prints on the way. The parser fills the options and then the callback hands them to RunTrace,
// which takes the reader's counters once loading is over. Notices and the summary go to standard
// error, so standard output carries the trace alone.
struct TraceOptions {
    std::string File;
    bool Summary = false;
};

int RunTrace(const TraceOptions& options)
{
    T3DObject mesh;
    T3DSReader reader;
    // A nonzero status is an errno value, which is why strerror can word it.
    const int status = reader.Load(options.File.c_str(), &mesh);
    // Flushed before anything goes to standard error, so that on a shared terminal or log the
    // trace comes ahead of the messages about it.
    FlushStandardOutput();
    if (status != 0) return CommandError("trace", "cannot open \"" + options.File + "\": " + std::strerror(status));
    const T3DSStats& stats = reader.Stats;
    // Only a notice: a trace cut short still exits with 0, like any file that could be opened.
    if (stats.ReadBoundReached)
        std::fprintf(stderr,
                     "pelvaro-cli trace: \"%s\": reading stopped after %llu bytes, more than %llu times the "
                     "file's size plus 1 MiB (its lists read on through each other); the trace is cut short\n",
                     options.File.c_str(), (unsigned long long)stats.BytesRead, (unsigned long long)ReadBoundFactor);
    if (options.Summary) {
        const T3DSStats& s = reader.Stats;
        std::fprintf(stderr,
                     "%s: objects %u, meshes %u, vertices %u, faces %u, faces dropped %u, vertices dropped %u\n",
                     options.File.c_str(), s.Objects, s.Meshes, s.Vertices, s.Faces, s.FacesDropped, s.VerticesDropped);
    }
    return 0;
}

void AddTraceCommand(CLI::App& app, int* exitStatus)
{
    // Shared with the callback, which runs during parsing, after this function has returned; a
    // local struct would be gone by then.
    auto options = std::make_shared<TraceOptions>();
    CLI::App* trace = app.add_subcommand("trace",
                                         "Read a .3ds file the way Load Model does and print the trace of every chunk\n"
                                         "kind the reader knows on standard output: chunk offsets and sizes, object\n"
                                         "names, vertices, faces, materials, lights, cameras, keyframer tracks.\n"
                                         "Exit status: 0 when the file was read (a damaged file is read as far as it\n"
                                         "goes), 1 when it cannot be opened, 2 for a usage error.");
    trace->add_option("FILE", options->File, "the .3ds file to read")->required();
    trace->add_flag("--summary", options->Summary,
                    "also print one line on standard error:\n"
                    "FILE: objects N, meshes N, vertices N, faces N, faces dropped N,\n"
                    "vertices dropped N (a face naming a vertex outside its object is\n"
                    "traced, not added; so are entries beyond what the file's size can hold)");
    trace->callback([options, exitStatus] { *exitStatus = RunTrace(*options); });
}

const CommandRegistration Registered{"trace", AddTraceCommand};

}   // namespace

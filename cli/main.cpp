// pelvaro-cli: the engine without a window. Commands register themselves.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>

#include "results/CheckedOutput.h"
#include "measure/Machine.h"
#include "cli/Commands.h"

std::map<std::string, AddCommandFn>& CommandRegistry()
{
    static std::map<std::string, AddCommandFn> registry;
    return registry;
}

int CommandError(const char* command, const std::string& message, int status)
{
    std::fprintf(stderr, "pelvaro-cli %s: %s\n", command, message.c_str());
    return status;
}

namespace {

// What the commands printed on standard output counts only once it arrived:
// a command that succeeded fails when it did not.
int CheckStandardOutput(const CLI::App& app, int status)
{
    std::string error;
    if (CloseStandardOutput(&error) || status != 0) return status;
    const std::vector<CLI::App*> ran = app.get_subcommands();
    const std::string name = ran.empty() ? "pelvaro-cli" : "pelvaro-cli " + ran.front()->get_name();
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return 1;
}

// "pelvaro-cli 1.0.0 (git 4625e86)": the release, and the commit built from
// when the build knew it.
std::string VersionLine()
{
    std::string line = std::string("pelvaro-cli ") + PELVARO_RELEASE;
    if (std::string(PelvaroVersion).rfind("unknown", 0) != 0) line += std::string(" (git ") + PelvaroVersion + ")";
    return line;
}

}   // namespace

int main(int argc, char** argv)
{
    // Into a file or pipe, room for any help text or table: a write that fails
    // then fails in the final flush, where its reason is known, not inside the
    // parser's stream. A terminal keeps its line buffering.
    static char outputBuffer[1 << 16];
    if (isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    const std::string version = VersionLine();
    CLI::App app{version + ": the Pelvaro software 3D engine without a window"};
    app.set_version_flag("--version", version, "Print the version and exit");
    app.require_subcommand(1);
    int exitStatus = 0;
    for (auto& [name, add] : CommandRegistry()) add(app, &exitStatus);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", version.c_str());   // through stdio, so that a failed write keeps its reason
        return CheckStandardOutput(app, 0);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return CheckStandardOutput(app, status == 0 ? 0 : 2);   // usage errors exit with 2
    }
    return CheckStandardOutput(app, exitStatus);
}

// pelvaro-cli: the engine without a window. Commands register themselves.
#include <CLI/CLI.hpp>

#include "cli/Commands.h"

std::map<std::string, AddCommandFn>& CommandRegistry()
{
    static std::map<std::string, AddCommandFn> registry;
    return registry;
}

int main(int argc, char** argv)
{
    CLI::App app{"pelvaro-cli: the Pelvaro software 3D engine without a window"};
    app.require_subcommand(1);
    int exitStatus = 0;
    for (auto& [name, add] : CommandRegistry()) add(app, &exitStatus);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : 2;   // usage errors exit with 2
    }
    return exitStatus;
}

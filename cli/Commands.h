// pelvaro-cli's commands. Each command's file defines one registration:
//   static const CommandRegistration Registered{"trace", AddTraceCommand};
// and main() adds every registered command to the parser, in name order.
#pragma once
#include <functional>
#include <map>
#include <string>

namespace CLI {
class App;
}

// Adds the command's subcommand and options to app; the callback set on the
// subcommand runs it and stores its exit status in *exitStatus.
using AddCommandFn = std::function<void(CLI::App& app, int* exitStatus)>;

std::map<std::string, AddCommandFn>& CommandRegistry();

struct CommandRegistration {
    CommandRegistration(const std::string& name, AddCommandFn add) { CommandRegistry()[name] = std::move(add); }
};

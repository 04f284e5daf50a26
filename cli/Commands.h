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
// Exit statuses of every command; usage errors (2) come from the parser.
// 3: --fail-if-slower found a scene (or the score) judged slower by more than asked.
enum CommandStatus : int { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitSlower = 3 };

// Prints "pelvaro-cli COMMAND: message" on standard error and returns status,
// so a command ends with `return CommandError("bench", why);`.
int CommandError(const char* command, const std::string& message, int status = ExitFailed);

using AddCommandFn = std::function<void(CLI::App& app, int* exitStatus)>;

std::map<std::string, AddCommandFn>& CommandRegistry();

struct CommandRegistration {
    CommandRegistration(const std::string& name, AddCommandFn add) { CommandRegistry()[name] = std::move(add); }
};

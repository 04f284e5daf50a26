// Runs pelvaro-cli as a user runs it, for the tests of its commands: the real
// program (PELVARO_CLI, defined by the test's target) on a shell line, its
// standard output and error and its exit status.
#pragma once
#include <cstdio>
#include <string>

#include "tests/support/Files.h"

struct RunResult {
    int status = -1;
    std::string out, err;
};

// args go on the shell line as they stand. Standard output is returned in
// out, or goes to stdoutPath when one is given (out stays empty). ctest may
// run these tests side by side, so standard error goes through a file of this
// process's own.
inline RunResult RunCli(const std::string& args, const std::string& stdoutPath = "")
{
    const std::string errFile = TempPath("pelvaro-cli-stderr.txt");
    std::string command = std::string("'") + PELVARO_CLI + "' " + args + " 2>'" + errFile + "'";
    if (!stdoutPath.empty()) command += " >'" + stdoutPath + "'";
    RunResult result;
    result.out = CommandOutput(command, &result.status);
    result.err = ReadFile(errFile);
    std::remove(errFile.c_str());
    return result;
}

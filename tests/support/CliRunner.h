// Runs pelvaro-cli as a user runs it, for the tests of its commands: the real
// program (PELVARO_CLI, defined by the test's target) on a shell line, its
// standard output and error and its exit status.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

struct RunResult {
    int status = -1;
    std::string out, err;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// args go on the shell line as they stand. ctest may run these tests side by
// side, so standard error goes through a file of this process's own.
inline RunResult RunCli(const std::string& args)
{
    const std::string errFile = ::testing::TempDir() + "pelvaro-cli-stderr-" + std::to_string(getpid()) + ".txt";
    const std::string command = std::string("'") + PELVARO_CLI + "' " + args + " 2>'" + errFile + "'";
    RunResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.err = ReadFile(errFile);
    std::remove(errFile.c_str());
    return result;
}

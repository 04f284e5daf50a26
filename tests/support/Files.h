// Files and commands as the tests meet them: a whole file read into a string
// or written from one, a command's standard output and exit status, and
// paths and folders of this process's own in the temporary folder.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the file with bytes; false when it could not be written whole.
inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out.flush());
}

// Runs command through the shell and returns its standard output; *status,
// when asked for, is its exit status, or -1 when it did not exit normally or
// could not start.
inline std::string CommandOutput(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (status != nullptr) *status = -1;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// name in the test's temporary folder, made this process's own: ctest runs
// test programs side by side.
inline std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + "pelvaro-" + std::to_string(getpid()) + "-" + name;
}

// A folder of the running test's own (its name and this process's id in the
// temporary folder), made with the object and removed with everything in it
// when the object goes.
class TestFolder {
public:
    TestFolder() : path_(TempPath(TestName()))
    {
        std::error_code ignored;
        std::filesystem::create_directories(path_, ignored);
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    // Parameterised tests' names hold '/'.
    static std::string TestName()
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    }

    std::string path_;
};

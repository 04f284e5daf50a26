// OutputFile: a file that is either written completely or reported as not
// written. Every write, the flush and the close are checked; the first failure
// is kept with its reason, so that a full disk is an error and not a success.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();                                   // closes without a report if Close was not called
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with "cannot write "path": reason" in *error.
    bool Open(const std::string& path, std::string* error);
    // False once any write has failed; later writes do nothing.
    bool Write(const void* data, size_t size);
    // Flushes and closes; false with the first failure's reason in *error.
    bool Close(std::string* error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int errno_ = 0;                                  // first failure's errno, 0 while all went well
};

// The whole text into path, checked through to the close.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

// Flushes standard output and checks it (a closed pipe or /dev/full is a
// failure); false with "cannot write standard output: reason" in *error.
bool FinishStdout(std::string* error);

// "cannot write "path": reason" for errno value err.
std::string CannotWrite(const std::string& path, int err);

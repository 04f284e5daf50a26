// CheckedOutput: every file and stream pelvaro-cli writes is checked through
// to its close. A failed write makes the command exit 1 with one line on
// standard error naming the file (or "standard output") and the reason, and
// nothing after it claims success.
//
// Standard output asks nothing of a command: print with printf as usual;
// main() calls CloseStandardOutput() once the command has run. A file goes
// through CheckedFile (or WriteWholeFile when the bytes are at hand):
//
//   CheckedFile out;
//   std::string error;
//   if (!out.Open(path, &error)) { report error; return ExitFailed; }
//   out.Write(bytes.data(), bytes.size());
//   if (!out.Close(&error)) { report error; return ExitFailed; }
//
// where "report" is one line: fprintf(stderr, "pelvaro-cli <command>: %s\n", error.c_str()).
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

class CheckedFile {
public:
    CheckedFile() = default;
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile();   // closes a file never closed, unchecked (an earlier failure already reported)

    // Creates or truncates fileName. False with "cannot write "<file>": <reason>" in *error.
    bool Open(const std::string& fileName, std::string* error);
    // A failure is kept (with its reason) for Close to report.
    void Write(const void* data, size_t size);
    // Flushes and closes. False with "cannot write "<file>": <reason>" in *error
    // when this or any earlier write failed.
    bool Close(std::string* error);

private:
    std::FILE* file_ = nullptr;
    std::string name_;
    int firstErrno_ = 0;
};

// Open, Write and Close in one call.
bool WriteWholeFile(const std::string& fileName, const void* data, size_t size, std::string* error);

// Flushes standard output where a command wants what it printed out before
// it goes on (fflush(stdout) forgets a failure's reason; this keeps it for
// CloseStandardOutput).
void FlushStandardOutput();

// Flushes and closes standard output (once, as the program ends) and reports
// whether everything written to it arrived. False with "cannot write standard output: <reason>" in *error.
bool CloseStandardOutput(std::string* error);

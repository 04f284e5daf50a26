#include "results/CheckedOutput.h"

#include <cerrno>
#include <cstring>

namespace {

// The reason of a stream that failed: the errno of the call that failed, or
// of the flush that retries what the stream still holds.
std::string FailureReason(int savedErrno)
{
    if (savedErrno != 0) return std::strerror(savedErrno);
    return "a write failed";
}

// The reason of standard output's first failed flush.
int StandardOutputErrno = 0;

}   // namespace

CheckedFile::~CheckedFile()
{
    if (file_ != nullptr) std::fclose(file_);
}

bool CheckedFile::Open(const std::string& fileName, std::string* error)
{
    name_ = fileName;
    firstErrno_ = 0;
    errno = 0;
    file_ = std::fopen(fileName.c_str(), "wb");
    if (file_ != nullptr) return true;
    *error = "cannot write \"" + fileName + "\": " + FailureReason(errno);
    return false;
}

void CheckedFile::Write(const void* data, size_t size)
{
    if (file_ == nullptr || size == 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size && firstErrno_ == 0) firstErrno_ = errno != 0 ? errno : EIO;
}

bool CheckedFile::Close(std::string* error)
{
    if (file_ == nullptr) {
        *error = "cannot write \"" + name_ + "\": it was not opened";
        return false;
    }
    std::FILE* file = file_;
    file_ = nullptr;
    const bool hadError = std::ferror(file) != 0;
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    int reason = firstErrno_ != 0 ? firstErrno_ : (flushed ? 0 : errno);
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (reason == 0 && !closed) reason = errno;
    if (flushed && closed && !hadError && firstErrno_ == 0) return true;
    *error = "cannot write \"" + name_ + "\": " + FailureReason(reason);
    return false;
}

bool WriteWholeFile(const std::string& fileName, const void* data, size_t size, std::string* error)
{
    CheckedFile out;
    if (!out.Open(fileName, error)) return false;
    out.Write(data, size);
    return out.Close(error);
}

void FlushStandardOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && StandardOutputErrno == 0) StandardOutputErrno = errno;
}

bool CloseStandardOutput(std::string* error)
{
    const bool hadError = std::ferror(stdout) != 0;
    // A stream whose writes failed still holds what it could not write: the
    // first flush retries it and names the reason.
    FlushStandardOutput();
    const bool flushed = StandardOutputErrno == 0;
    int reason = StandardOutputErrno;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (reason == 0 && !closed) reason = errno;
    if (flushed && closed && !hadError) return true;
    *error = std::string("cannot write standard output: ") + FailureReason(reason);
    return false;
}

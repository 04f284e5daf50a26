// OutputFile: checked writes through to the close.
#include "figures/OutputFile.h"

#include <cerrno>
#include <cstring>

std::string CannotWrite(const std::string& path, int err)
{
    return "cannot write \"" + path + "\": " + std::strerror(err != 0 ? err : EIO);
}

OutputFile::~OutputFile()
{
    if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::Open(const std::string& path, std::string* error)
{
    path_ = path;
    errno_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        *error = CannotWrite(path, errno);
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* data, size_t size)
{
    if (file_ == nullptr || errno_ != 0) return false;
    // An empty write skips fwrite, whose return of 0 says nothing then. EIO stands in when errno
    // is 0, because errno_ must be nonzero to mark a failure.
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) errno_ = errno != 0 ? errno : EIO;
    return errno_ == 0;
}

bool OutputFile::Close(std::string* error)
{
    if (file_ == nullptr) {
        *error = CannotWrite(path_, EBADF);
        return false;
    }
    // fwrite may only have filled the stream's buffer, so a full disk can first show at this
    // flush. An earlier failure skips it and keeps its own reason.
    if (errno_ == 0 && (std::fflush(file_) != 0 || std::ferror(file_) != 0)) errno_ = errno != 0 ? errno : EIO;
    // Runs even after a failure, since fclose is what releases the stream.
    if (std::fclose(file_) != 0 && errno_ == 0) errno_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (errno_ == 0) return true;
    *error = CannotWrite(path_, errno_);
    return false;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error)
{
    OutputFile out;
    if (!out.Open(path, error)) return false;
    // The result can be ignored: a failed write stays in errno_ and Close reports it.
    out.Write(text.data(), text.size());
    return out.Close(error);
}

bool FinishStdout(std::string* error)
{
    // Cleared so that an error left by an earlier call is not given as the reason.
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    *error = std::string("cannot write standard output: ") + std::strerror(errno != 0 ? errno : EIO);
    return false;
}

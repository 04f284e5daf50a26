// XvfbServer: a private X server for one test program. Xvfb picks a free
// display number itself (-displayfd), listens on no TCP port, and is stopped
// when the object goes. DISPLAY is pointed at it.
#pragma once
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
    // depth: "24" for the usual TrueColor screen, "8" for a PseudoColor one
    // (which has no GLX at all).
    explicit XvfbServer(const char* depth = "24")
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::string("1024x768x") + depth;
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        display_ = ReadDisplayNumber(fds[0]);
        close(fds[0]);
        if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XvfbServer()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Ok() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;

    // Xvfb writes the number it chose, then a newline, once it accepts clients.
    static std::string ReadDisplayNumber(int fd)
    {
        std::string number;
        pollfd p{fd, POLLIN, 0};
        char c;
        while (poll(&p, 1, 15000) > 0 && read(fd, &c, 1) == 1 && c != '\n') number += c;
        return number.empty() ? std::string() : ":" + number;
    }
};

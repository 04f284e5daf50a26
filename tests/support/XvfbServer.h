// Servers that a test program starts for itself: a private Xvfb, and the
// child-process plumbing it shares with the other test servers (cupsd). A
// server is stopped when its object goes, and dies with the test program if
// that crashes first, so nothing is left running.
#pragma once
#include <string>
#include <vector>

#include <sys/types.h>

// Runs argv (argv[0] looked up on PATH) with stdin and stdout on /dev/null
// and stderr into logFile (or /dev/null). Only keepFd stays open in the
// child; it gets SIGTERM when the calling thread ends.
pid_t SpawnServer(const std::vector<std::string>& argv, const std::string& logFile, int keepFd = -1);
// SIGTERM, then waits for the child; pid becomes -1. Nothing when pid <= 0.
void StopServer(pid_t& pid);

// Xvfb with one 1024 x 768 screen of the given depth: 24 for the usual
// TrueColor screen with GLX, 16, or 8 for a PseudoColor one (no GLX at all).
// Xvfb picks a free display number itself, listens on no TCP port, and
// DISPLAY is pointed at it once it accepts clients.
class XvfbServer {
public:
    explicit XvfbServer(int depth = 24);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Ok() const { return !display_.empty(); }
    const std::string& Error() const { return error_; }       // why it did not start
    const std::string& Display() const { return display_; }   // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

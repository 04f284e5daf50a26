// Test servers: child processes that die with the test, and a private Xvfb.
#include "tests/support/XvfbServer.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t SpawnServer(const std::vector<std::string>& argv, const std::string& logFile, int keepFd)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);    // a test that dies leaves no server behind
    if (getppid() != parent) _exit(1);   // it died before the line above
    const int null = open("/dev/null", O_RDWR);
    const int log = logFile.empty() ? null : open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(log, 2);
    for (int fd = 3; fd < 1024; fd++)
        if (fd != keepFd) close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void StopServer(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

namespace {

// Xvfb writes the number it chose, then a newline, once it accepts clients.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 30000) == 1 && read(fd, &c, 1) == 1 && c != '\n') number += c;
    return number;
}

}   // namespace

XvfbServer::XvfbServer(int depth)
{
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "Xvfb: pipe failed";
        return;
    }
    const std::string screen = "1024x768x" + std::to_string(depth);
    // -displayfd: Xvfb picks a free display number and writes it once it
    // listens. The abstract-namespace socket must stay on (no "-nolisten
    // local"): its bind is what makes two servers starting at once choose
    // different numbers (the socket file alone is unlinked and taken over).
    // -noreset: no server reset between the test's short-lived connections.
    pid_ = SpawnServer(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, "",
        fds[1]);
    close(fds[1]);
    const std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb (depth " + std::to_string(depth) + ") did not start: is the xvfb package installed?";
        StopServer(pid_);
        return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer() { StopServer(pid_); }

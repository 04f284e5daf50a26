// A private cupsd for the print tests; see CupsServer.h.
#include "tests/support/CupsServer.h"
#include "tests/support/Files.h"
#include "tests/support/XvfbServer.h"

#include <cups/cups.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Start checks both paths before it creates anything; the PPD is also what lpadmin gets for the
// queue.
const char* const PdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const char* const PdfBackend = "/usr/lib/cups/backend/cups-pdf";

// Connects once and hangs up. A socket file on disk is not enough: connect succeeds when a process
// is listening on it.
bool SocketAnswers(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Instance files of test runs that were killed before they could remove
// their own (cups-pdf-pelvaro<pid>.conf whose process is gone).
void RemoveStaleInstances()
{
    std::error_code ignored;
    // With the error_code overload an unreadable or absent folder gives an empty loop instead of
    // an exception.
    for (const fs::directory_entry& e : fs::directory_iterator("/etc/cups", ignored)) {
        const std::string name = e.path().filename().string(), prefix = "cups-pdf-pelvaro";
        if (name.rfind(prefix, 0) != 0) continue;
        // atol stops at the first non-digit: cups-pdf-pelvaro1234.conf gives 1234, and a name
        // without digits gives 0, which the pid > 0 test below rejects.
        const pid_t pid = pid_t(std::atol(name.c_str() + prefix.size()));
        // Signal 0 delivers nothing and just tests for the process. ESRCH means it is gone;
        // another error, such as EPERM, leaves the file alone, since its owner may still be
        // running.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) fs::remove(e.path(), ignored);
    }
}

}   // namespace

CupsServer::~CupsServer()
{
    // The server goes first, because it keeps its spool, logs and socket in the folder removed
    // below.
    StopServer(pid_);
    if (!instanceConf_.empty()) std::remove(instanceConf_.c_str());
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

// *skip stays true through the checks of the machine and turns false before the first change to
// it, so a later error counts as a test failure.
bool CupsServer::Start(std::string* error, bool* skip)
{
    *skip = true;
    if (geteuid() != 0) {
        *error = "a private cupsd with the cups-pdf backend needs root";
        return false;
    }
    if (!fs::exists(PdfBackend) || !fs::exists(PdfPpd)) {
        *error = "cups-pdf is not installed (package printer-driver-cups-pdf)";
        return false;
    }
    *skip = false;
    RemoveStaleInstances();
    // mkdtemp overwrites the X's in place, so this must be a writable array. It creates the folder
    // with mode 0700, hence the wider permissions below.
    char dir[] = "/tmp/pelvaro-cups-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        *error = "mkdtemp failed";
        return false;
    }
    // Stored at once, so that the destructor removes the folder even when a later step fails.
    root_ = dir;
    // Filters run as the lp user: they must reach the spool, the PPD and the
    // temporary folder below this one.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"etc", "spool/tmp", "cache", "state", "log", "pdf"})
        fs::create_directories(root_ + "/" + sub);
    // Mode 1777, as on /tmp: every user may create files here, but not remove those of others.
    fs::permissions(root_ + "/pdf", fs::perms::all | fs::perms::sticky_bit);
    const std::string socket = root_ + "/cups.sock";
    const std::string instance = "pelvaro" + std::to_string(getpid());
    // The process id in the name is what RemoveStaleInstances reads back. The member is set before
    // the file is written, so a partial file is removed too.
    instanceConf_ = "/etc/cups/cups-pdf-" + instance + ".conf";
    const bool written =
        WriteFile(root_ + "/etc/cupsd.conf",
                  "Listen " + socket +
                      "\nBrowsing No\nWebInterface No\nLogLevel info\n"
                      "<Location />\n  Order allow,deny\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n") &&
        WriteFile(root_ + "/etc/cups-files.conf",
                  "SystemGroup root lpadmin\nServerRoot " + root_ + "/etc\nRequestRoot " + root_ + "/spool\nTempDir " +
                      root_ + "/spool/tmp\nCacheDir " + root_ + "/cache\nStateDir " + root_ + "/state\nAccessLog " +
                      root_ + "/log/access_log\nErrorLog " + root_ + "/log/error_log\nPageLog " + root_ +
                      "/log/page_log\nPrintcap " + root_ + "/printcap\n") &&
        WriteFile(instanceConf_, "Out " + root_ + "/pdf\nAnonDirName " + root_ + "/pdf\nSpool " + root_ +
                                     "/cups-pdf-spool\nGrp lpadmin\nDecodeHexStrings 1\n");
    if (!written) {
        *error = "cannot write the configuration (" + instanceConf_ + " or " + root_ + "/etc)";
        return false;
    }
    // With -f cupsd stays in the foreground, so pid_ remains the process the destructor has to
    // stop.
    pid_ = SpawnServer({"cupsd", "-f", "-c", root_ + "/etc/cupsd.conf", "-s", root_ + "/etc/cups-files.conf"},
                       root_ + "/log/cupsd.out");
    // At most 300 tries 50 ms apart, about 15 s. Running out is not reported here; the lpadmin
    // calls below then decide the result.
    for (int i = 0; i < 300 && !SocketAnswers(socket); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The variable reaches child processes such as lpadmin; cupsSetServer covers libcups calls
    // made in this process.
    setenv("CUPS_SERVER", socket.c_str(), 1);
    cupsSetServer(socket.c_str());
    const bool queued =
        Run(std::string("lpadmin -p PDF -E -v cups-pdf:/") + instance + " -P " + PdfPpd) && Run("lpadmin -d PDF");
    if (!queued) *error = "cupsd did not take the PDF queue; see " + root_ + "/log";
    return queued;
}

bool CupsServer::Run(const std::string& command) const
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool CupsServer::WaitForJob(int job, std::string* error) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        cups_job_t* jobs = nullptr;
        // Asks for all users' jobs (0) in every state: a finished job would drop out of a list of
        // active ones.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "PDF", 0, CUPS_WHICHJOBS_ALL);
        // A job that is not in the list, or a failed query, leaves this at pending, so the loop
        // asks again until the deadline.
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        for (int i = 0; i < count; i++)
            if (jobs[i].id == job) state = jobs[i].state;
        cupsFreeJobs(count, jobs);
        // IPP orders its states so that canceled, aborted and completed come last. A stopped job
        // sorts before them and is waited for.
        if (state >= IPP_JSTATE_CANCELED) {
            if (state != IPP_JSTATE_COMPLETED)
                *error = "job " + std::to_string(job) + " ended in state " + std::to_string(int(state));
            return state == IPP_JSTATE_COMPLETED;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *error = "job " + std::to_string(job) + " did not finish within two minutes";
    return false;
}

std::string CupsServer::OutputOf(int job) const
{
    // cups-pdf names the file <title>-job_<id>.pdf, with more in the middle for
    // some clients: match the job part.
    const std::string mark = "job_" + std::to_string(job);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_ + "/pdf")) {
        const std::string name = e.path().filename().string();
        const size_t at = name.find(mark);
        // The next character must not be a digit, or job 1 would match job_12. At the end of the
        // name the index yields the terminating null, which passes.
        const bool whole = at != std::string::npos && !std::isdigit(uint8_t(name[at + mark.size()]));
        if (whole && e.path().extension() == ".pdf") return e.path().string();
    }
    return "";
}

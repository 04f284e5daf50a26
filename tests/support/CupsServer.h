// The print tests' own CUPS server: a private cupsd with a cups-pdf queue as
// the default destination, stopped with everything it started when it goes
// out of scope. It starts its children through XvfbServer.h's plumbing.
#pragma once
#include <string>
#include <sys/types.h>

#include <gtest/gtest.h>

// A throwaway CUPS scheduler on a unix socket in a temporary folder, with one
// queue "PDF" (cups-pdf, the PDF driver) as the default. CUPS_SERVER points at
// it, so libcups and the lp tools talk to it alone.
//
// The cups-pdf backend reads its settings only from /etc/cups. Rather than
// edit the system's cups-pdf.conf, the queue uses a named instance
// (cups-pdf:/<instance> reads /etc/cups/cups-pdf-<instance>.conf): the server
// writes that file, sending the PDFs to its own folder, and removes it again.
class CupsServer {
public:
    ~CupsServer();
    // False with the reason in *error; *skip is set when this machine cannot
    // run one (not root, cups-pdf missing).
    bool Start(std::string* error, bool* skip);
    // Waits until the job has left the queue; true when it completed.
    bool WaitForJob(int job, std::string* error) const;
    // The PDF that cups-pdf wrote for the job, empty when there is none.
    std::string OutputOf(int job) const;
    // Runs an lp tool (lpadmin, cupsreject, ...) against this server.
    bool Run(const std::string& command) const;

private:
    pid_t pid_ = -1;
    std::string root_;
    std::string instanceConf_;
};

// Starts server (a CupsServer) or leaves the test: skipped where this machine
// cannot run a private server (not root, cups-pdf missing), failed otherwise.
#define START_CUPS_SERVER(server)                                                     \
    do {                                                                              \
        std::string cupsError_;                                                       \
        bool cupsSkip_ = false;                                                       \
        if (!(server).Start(&cupsError_, &cupsSkip_)) {                               \
            if (cupsSkip_) GTEST_SKIP() << "no private print server: " << cupsError_; \
            GTEST_FAIL() << cupsError_;                                               \
        }                                                                             \
    } while (0)

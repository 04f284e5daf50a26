// ProgressLine: the one line of progress a command shows on standard error
// while it works, rewritten in place; only when standard error is a terminal,
// so that scripts and logs get the results alone.
#pragma once
#include <chrono>
#include <string>

#include "measure/Session.h"

class ProgressLine : public SessionProgress {
public:
    ProgressLine();
    ~ProgressLine() override { Clear(); }
    // Shows text; at most four times a second unless now is set.
    void Show(const std::string& text, bool now = false);
    void Clear();

    // A session's runs: "run 3 of 26: 1000 Objects, ..., frame 120, 53.2 fps, about 40 s left".
    void Run(int round, size_t done, size_t planned, const std::string& scene, bool baseline) override;
    void Frame(int frame, float rate) override;

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    bool dirty_ = false;
    Clock::time_point start_ = Clock::now(), last_;
    std::string run_;   // the run's part of the line
};

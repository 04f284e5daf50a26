// ProgressLine: progress on standard error when it is a terminal.
#include "cli/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

#include "app/AppModel.h"

// Keeps one status line on standard error, and prints nothing when that is not a terminal. Run
// stores the text naming the current run, and Frame appends its figures to it, so Run comes first.
// Show limits how often the line is redrawn.
ProgressLine::ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Show(const std::string& text, bool now)
{
    if (!shown_) return;
    const Clock::time_point t = Clock::now();
    if (!now && t - last_ < std::chrono::milliseconds(250)) return;
    last_ = t;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    dirty_ = true;
}

void ProgressLine::Clear()
{
    if (shown_ && dirty_) std::fprintf(stderr, "\r\033[K");
    dirty_ = false;
}

void ProgressLine::Run(int round, size_t done, size_t planned, const std::string& scene, bool baseline)
{
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string left;
    // The estimate assumes equal runs: 2 of 10 done after 20 s gives 20 / 2 * 8 = 80 s left. The
    // first run has none, which also avoids dividing by zero.
    if (done > 0 && planned > done)
        left = ", about " + std::to_string(int(elapsed / double(done) * double(planned - done) + 0.5)) + " s left";
    run_ = "round " + std::to_string(round) + ", run " + std::to_string(done + 1) + " of " +
           std::to_string(std::max(planned, done + 1)) + ": " + scene + (baseline ? " (baseline)" : "") + left;
    Show(run_, true);
}

void ProgressLine::Frame(int frame, float rate)
{
    if (!shown_) return;
    char text[AppModel::RateTextSize];
    AppModel::FormatRate(rate, text);
    Show(run_ + ", frame " + std::to_string(frame) + ", " + text + " fps");
}

// ProgramClock: the steady clock in whole and in fine milliseconds, each
// replaceable for tests.
#include "engine/ProgramClock.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

// Function-local statics: objects built during static initialisation in other
// units (the scene, the light) may read the clock before this unit's globals exist.
Clock::time_point StartUp()
{
    static const Clock::time_point start = Clock::now();
    return start;
}

std::function<int32_t()>& Replacement()
{
    static std::function<int32_t()> source;
    return source;
}

std::function<double()>& StageReplacement()
{
    static std::function<double()> source;
    return source;
}

// Fixes the start at load time even when nothing reads the clock until later.
const Clock::time_point StartUpAtLoad = StartUp();
}   // namespace

int32_t ProgramClockMs()
{
    if (Replacement()) return Replacement()();
    auto elapsed = Clock::now() - StartUp();
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SetProgramClock(std::function<int32_t()> source) { Replacement() = std::move(source); }

double StageClockMs()
{
    if (StageReplacement()) return StageReplacement()();
    return std::chrono::duration<double, std::milli>(Clock::now() - StartUp()).count();
}

void SetStageClock(std::function<double()> source) { StageReplacement() = std::move(source); }

// ProgramClock: steady clock in whole milliseconds, replaceable for tests.
#include "engine/ProgramClock.h"

#include <chrono>

namespace {
const std::chrono::steady_clock::time_point StartUp = std::chrono::steady_clock::now();
std::function<int32_t()> Replacement;
}

int32_t ProgramClockMs()
{
    if (Replacement) return Replacement();
    auto elapsed = std::chrono::steady_clock::now() - StartUp;
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SetProgramClock(std::function<int32_t()> source)
{
    Replacement = std::move(source);
}

// ProgramClock: elapsed real time in whole milliseconds since start-up.
// Tests replace the source to get exact, stepping readings.
#pragma once
#include <cstdint>
#include <functional>

// Whole milliseconds since the program started (steady clock), or the
// replacement source's reading.
int32_t ProgramClockMs();

// Replaces the clock's source; an empty function restores the real clock.
void SetProgramClock(std::function<int32_t()> source);

// ProgramClock: elapsed real time since start-up, in whole milliseconds for
// rates and as fine double milliseconds for stage times. Tests replace either
// source to get exact, stepping readings.
#pragma once
#include <cstdint>
#include <functional>

// Whole milliseconds since the program started (steady clock), or the
// replacement source's reading.
int32_t ProgramClockMs();

// Replaces the clock's source; an empty function restores the real clock.
void SetProgramClock(std::function<int32_t()> source);

// Milliseconds since the program started with the steady clock's full
// resolution (sub-microsecond), or the replacement source's reading. A stage
// time is the difference of two readings taken in double before it is stored
// as float, so it keeps its precision however long the program has run.
double StageClockMs();

// Replaces the stage clock's source; an empty function restores the real clock.
void SetStageClock(std::function<double()> source);

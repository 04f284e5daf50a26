// Probe: a short, fixed measurement of the machine's state beside each run. A
// dependent random walk over a buffer larger than the caches below the last
// level, so that it slows when other work contends for the memory system, as
// the engine's runs do. Its figure is the median of short pieces, so that a
// piece cut by another process's time slice does not move it.
#pragma once

// Changes whenever the walk, its buffer or its pieces change: figures of two
// versions are not comparable. Stored in every result file.
constexpr int ProbeVersion = 1;

constexpr int ProbePieces = 9;              // timed pieces; the figure is their median
constexpr int ProbeStepsPerPiece = 2048;    // dependent loads per piece (about 0.25 ms here)
constexpr int ProbeBufferBytes = 8 << 20;   // the walk's buffer, built once per process

// The probe on the calling thread's CPU: the median piece in milliseconds.
// The first call builds the buffer (from a fixed seed, the same walk on every
// build); later calls allocate nothing. Each call walks on from where the last
// one ended, so that its lines are seldom still cached from the call before.
// One thread at a time.
double ProbeMachineMs();

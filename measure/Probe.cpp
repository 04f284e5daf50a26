// Probe: the median of short pieces of a pointer chase over 8 MB.
#include "measure/Probe.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "stats/SplitMix.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t WalkSeed = 0x5eed0f9a11e7ULL;   // fixed: the walk is part of the probe's version
constexpr size_t LineBytes = 64;                   // one step per cache line
constexpr size_t Lines = size_t(ProbeBufferBytes) / LineBytes;

// The buffer just built sits in the caches, while later calls find the lines
// they walk long gone (the runs between them evict them): flushed once, the
// first call reads as they do instead of several times faster.
void FlushFromCaches(const uint32_t* words, size_t bytes)
{
#if defined(__SSE2__)
    const char* p = reinterpret_cast<const char*>(words);
    for (size_t at = 0; at < bytes; at += LineBytes) _mm_clflush(p + at);
    _mm_mfence();
#else
    (void)words, (void)bytes;   // without the instruction the first call reads low
#endif
}

// Each cache line holds, in its first word, the index of the next line: one
// cycle through every line in a random order (Sattolo's shuffle), so that
// each load depends on the last and no prefetcher can guess the next.
struct Walk {
    std::vector<uint32_t> words;   // Lines x 16 words; only the first of each line is read

    Walk() : words(Lines * (LineBytes / sizeof(uint32_t)))
    {
        std::vector<uint32_t> order(Lines);
        for (size_t i = 0; i < Lines; i++) order[i] = uint32_t(i);
        SplitMix rng(WalkSeed);
        for (size_t i = Lines - 1; i > 0; i--) std::swap(order[i], order[rng.Below(i)]);   // j < i: one cycle
        for (size_t i = 0; i < Lines; i++)
            words[size_t(order[i]) * (LineBytes / sizeof(uint32_t))] = order[(i + 1) % Lines];
        FlushFromCaches(words.data(), words.size() * sizeof(uint32_t));
    }
};

uint32_t WalkAt = 0;   // where the last call ended

}   // namespace

double ProbeMachineMs()
{
    static const Walk walk;   // built on the first call, once per process
    const uint32_t* words = walk.words.data();
    constexpr size_t Stride = LineBytes / sizeof(uint32_t);
    double pieces[ProbePieces];
    uint32_t line = WalkAt;
    for (double& ms : pieces) {
        const Clock::time_point start = Clock::now();
        for (int step = 0; step < ProbeStepsPerPiece; step++) line = words[size_t(line) * Stride];
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    WalkAt = line;   // stored, so that no load can be left out
    std::nth_element(pieces, pieces + ProbePieces / 2, pieces + ProbePieces);
    return pieces[ProbePieces / 2];
}

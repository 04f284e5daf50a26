// TsceneLanes: the vector types and the build switch shared by the pipeline's
// passes (GCC/Clang vector extensions), and their cache-line requests. Every
// lane rounds exactly as the scalar IEEE operation would, so the passes give
// the same bits as scalar code.
#pragma once

#include <cstdint>

typedef double Lanes4 __attribute__((vector_size(32)));
typedef float Floats4 __attribute__((vector_size(16)));
typedef int Ints4 __attribute__((vector_size(16)));

// The hottest loops are built three times where the compiler can: for AVX2,
// for AVX (one register per four-lane double sum, 32-byte moves) and for the
// baseline, one chosen at load time. All run the same IEEE operations, so the
// results are the same bits. PELVARO_NO_VECTOR_CLONES (CMake option
// PELVARO_VECTOR_CLONES=OFF) builds the baseline alone; PELVARO_VECTOR_TARGET
// (CMake cache variable of that name, "avx" or "avx2") builds the loops for
// that one target alone, as its clone is compiled, with no load-time choice.
// Either lets the tests and validate run a path the machine would not pick
// (make test-vector-paths).
#if defined(PELVARO_VECTOR_TARGET)
#define PIPELINE_LOOP __attribute__((target(PELVARO_VECTOR_TARGET)))
#elif defined(__x86_64__) && defined(__has_attribute) && !defined(PELVARO_NO_VECTOR_CLONES)
#if __has_attribute(target_clones)
#define PIPELINE_LOOP __attribute__((target_clones("avx2", "avx", "default")))
#endif
#endif
#ifndef PIPELINE_LOOP
#define PIPELINE_LOOP
#endif

// The bit patterns of four double lanes, and the lane masks their compares give.
typedef long long Longs4 __attribute__((vector_size(32)));

// Eight lanes of floats and of doubles: the transform widens four floats to
// double through these (Widen4 in TscenePipeline.cpp).
typedef double Lanes8 __attribute__((vector_size(64)));
typedef float Floats8 __attribute__((vector_size(32)));

// Two doubles: also the bits of two float pairs, moved as one lane each.
typedef double Lanes2 __attribute__((vector_size(16)));

// Asks for every cache line holding a byte from `first` to `last` (both
// included), for data the passes read at addresses the hardware's stream
// fetching cannot guess. Only addresses are formed: nothing is read. Kept
// inline: GCC drops a call to a function whose only effect is a prefetch.
__attribute__((always_inline)) inline void PrefetchLines(const void* first, const void* last)
{
    const uintptr_t end = reinterpret_cast<uintptr_t>(last);
    for (uintptr_t line = reinterpret_cast<uintptr_t>(first) & ~uintptr_t(63); line <= end; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

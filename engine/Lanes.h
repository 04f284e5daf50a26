// Lanes: the vector types of the frame's passes (GCC/Clang vector extensions),
// named by element and width, and the few operations on them that the passes
// share. Every lane rounds exactly as the scalar IEEE operation would, so a
// pass built on these gives the same bits as the one-record steps
// (FrameSteps.h) it reproduces.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/Matrixunit.h"
#include "engine/T3dobject.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The hottest loops are built three times where the compiler can: for AVX2,
// for AVX (one register per four-lane double sum, 32-byte moves) and for the
// baseline, one chosen at load time. All run the same IEEE operations, so the
// results are the same bits. The CMake options choose otherwise for testing:
// PELVARO_VECTOR_CLONES=OFF (PELVARO_NO_VECTOR_CLONES) builds the baseline
// alone, and PELVARO_VECTOR_TARGET (avx or avx2) builds that one clone alone,
// so that a machine which would pick another can still run it.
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

typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef double Doubles2 __attribute__((vector_size(16)));   // also the bits of two float pairs
typedef double Doubles4 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));
typedef int32_t Int32s4 __attribute__((vector_size(16)));   // also the lane masks of Floats4 compares
typedef int64_t Int64s4 __attribute__((vector_size(32)));   // also the lane masks of Doubles4 compares

// The three floats of a group and the float after it, in one load; lane 3 is
// not the group's.
inline Floats4 LoadFloats4(const Vec3& at)
{
    Floats4 r;
    std::memcpy(&r, &at, sizeof r);
    return r;
}

// Two floats at `at` from the bits of one double lane.
inline void StoreFloatPair(float& at, double bits) { std::memcpy(&at, &bits, sizeof bits); }

// Four floats widened to double in one step. The conversion is written
// through an eight-lane vector whose upper half is left open because GCC
// lowers a four-lane float-to-double conversion as two two-lane ones and a
// join; this way both GCC and Clang emit one widening move where the target
// has it. (An out parameter: a 32-byte vector returned by value would take
// another calling convention in the AVX clones than in the baseline.)
inline void WidenFloats4(Doubles4& out, const Floats4& f)
{
    const Floats8 open = __builtin_shufflevector(f, f, 0, 1, 2, 3, -1, -1, -1, -1);
    const Doubles8 wide = __builtin_convertvector(open, Doubles8);
    out = __builtin_shufflevector(wide, wide, 0, 1, 2, 3);
}

// Rows a, b, c, d in, columns out: a becomes (a0, b0, c0, d0) and so on.
inline void TransposeFloats4(Floats4& a, Floats4& b, Floats4& c, Floats4& d)
{
    const Floats4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Floats4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Floats4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Floats4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

// The lanes of a four-lane float comparison as bits 0-3.
inline unsigned MaskBits4(const Int32s4& test)
{
#if defined(__SSE__)
    return unsigned(__builtin_ia32_movmskps(Floats4(test)));
#else
    return unsigned(test[0] & 1) | unsigned(test[1] & 2) | unsigned(test[2] & 4) | unsigned(test[3] & 8);
#endif
}

// The quotients of four lanes where they are finite, else 0. A quotient q is
// finite exactly when q - q is 0.
inline Floats4 FiniteQuotients4(const Floats4& numerator, const Floats4& divisor)
{
    const Floats4 q = numerator / divisor;
    return Floats4(Int32s4(q) & ((q - q) == Floats4{0, 0, 0, 0}));
}

// float(std::sqrt(x)) of four double lanes: each root correctly rounded as
// std::sqrt rounds it, then rounded to float. On x86-64 two SSE2 instructions
// (part of every target the pipeline's loops are built for, so each clone
// takes the same two), with no check for a negative argument: std::sqrt's
// test for one (to set errno) is a compare, a branch and a call per lane,
// which inside a clone also forces its live vectors to be saved around the
// call. Callers pass sums of squares, never negative.
inline Floats4 FloatRoots4(const Doubles4& x)
{
#if defined(__SSE2__)
    const __m128 low = _mm_cvtpd_ps(_mm_sqrt_pd(__m128d{x[0], x[1]}));
    const __m128 high = _mm_cvtpd_ps(_mm_sqrt_pd(__m128d{x[2], x[3]}));
    return Floats4(_mm_movelh_ps(low, high));
#else
    return Floats4{float(std::sqrt(x[0])), float(std::sqrt(x[1])), float(std::sqrt(x[2])), float(std::sqrt(x[3]))};
#endif
}

// A Matrix4x4 widened to double once per object or frame, column by column.
// A float element times a float coordinate is exact in double, so widening
// first changes no result; every lane forms its sum in MatrixTimesVector's
// order and is rounded to float once. The transforms built on it therefore
// give exactly what MatrixTimesVector gives, without a 64-byte matrix copy
// and a call per vertex.
struct WideMatrix {
    Doubles4 Column[4];
};

inline WideMatrix Widen(const Matrix4x4& m)
{
    WideMatrix w;
    for (int c = 0; c < 4; c++) w.Column[c] = Doubles4{m.e[4 * c], m.e[4 * c + 1], m.e[4 * c + 2], m.e[4 * c + 3]};
    return w;
}

// M * (x, y, z, 1) for the first three lanes of p, all four rows, rounded to
// float: the w term is column 3 itself.
inline Floats4 TimesPoint(const WideMatrix& M, const Floats4& p)
{
    const Doubles4 d = __builtin_convertvector(p, Doubles4);
    const Doubles4 sum = ((d[0] * M.Column[0] + d[1] * M.Column[1]) + d[2] * M.Column[2]) + M.Column[3];
    return __builtin_convertvector(sum, Floats4);
}

// M * p for all four lanes of p, rounded to float.
inline Floats4 TimesVector(const WideMatrix& M, const Floats4& p)
{
    const Doubles4 d = __builtin_convertvector(p, Doubles4);
    const Doubles4 sum = ((d[0] * M.Column[0] + d[1] * M.Column[1]) + d[2] * M.Column[2]) + d[3] * M.Column[3];
    return __builtin_convertvector(sum, Floats4);
}

// Four groups side by side, widened: lane k of a row holds group k's value.
struct DoubleRows4 {
    Doubles4 x, y, z;
};

inline DoubleRows4 WidenRows4(const Floats4& x, const Floats4& y, const Floats4& z)
{
    DoubleRows4 d;
    WidenFloats4(d.x, x);
    WidenFloats4(d.y, y);
    WidenFloats4(d.z, z);
    return d;
}

// Four groups of three floats (vertices, vertex normals or face normals) as
// widened x, y and z rows.
__attribute__((always_inline)) inline DoubleRows4 LoadRows4(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& e)
{
    Floats4 x = LoadFloats4(a), y = LoadFloats4(b), z = LoadFloats4(c);
    Floats4 w = LoadFloats4(e);   // its lane 3 (the float after the group) is not used
    TransposeFloats4(x, y, z, w);
    return WidenRows4(x, y, z);
}

// Row r of M times four groups side by side, lane by lane the sum
// MatrixTimesVector forms in component r for (x, y, z, 1): ((x * m[r][0] +
// y * m[r][1]) + z * m[r][2]) + m[r][3], rounded to float. The last term is
// added even where it is zero: it makes a -0 sum +0, as the scalar sum does.
inline Floats4 RowTimes4(const WideMatrix& M, int r, const DoubleRows4& d)
{
    const Doubles4 sum = ((d.x * M.Column[0][r] + d.y * M.Column[1][r]) + d.z * M.Column[2][r]) + M.Column[3][r];
    return __builtin_convertvector(sum, Floats4);
}

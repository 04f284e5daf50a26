// T3dsInternal: what the reader's own files share: little-endian reads, the
// trace stream and the state of the load in progress. Not for callers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "import3ds/T3dsreader.h"

// Every read is checked; a decoder returns at its first failed one.
// Every byte read is counted against the load's read bound (see LoadState).
inline void CountRead(uint64_t bytes);

inline bool ReadU8(std::FILE* f, uint8_t* out)
{
    const int c = getc_unlocked(f);
    if (c == EOF) return false;
    CountRead(1);
    *out = uint8_t(c);
    return true;
}

inline bool ReadU16(std::FILE* f, uint16_t* out)
{
    uint8_t b[2];
    if (fread_unlocked(b, 1, 2, f) != 2) return false;
    CountRead(2);
    *out = uint16_t(b[0] | (b[1] << 8));
    return true;
}

inline bool ReadU32(std::FILE* f, uint32_t* out)
{
    uint8_t b[4];
    if (fread_unlocked(b, 1, 4, f) != 4) return false;
    CountRead(4);
    *out = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

inline bool ReadI32(std::FILE* f, int32_t* out)
{
    uint32_t u;
    if (!ReadU32(f, &u)) return false;
    std::memcpy(out, &u, 4);
    return true;
}

inline bool ReadF32(std::FILE* f, float* out)
{
    uint32_t u;
    if (!ReadU32(f, &u)) return false;
    std::memcpy(out, &u, 4);
    return true;
}

// count floats in file order; all or nothing.
inline bool ReadF32s(std::FILE* f, float* out, int count)
{
    for (int i = 0; i < count; i++)
        if (!ReadF32(f, &out[i])) return false;
    return true;
}

// The load in progress: the vertex base of the current Object Block (its face
// indices count from its own first vertex), the room the file's size leaves
// for vertices and faces, the read bound, and the counts for T3DSStats.
struct LoadState {
    uint32_t VertexBase = 0;
    uint64_t VertexRoom = UINT64_MAX;   // a vertex takes 12 bytes of the file
    uint64_t FaceRoom = UINT64_MAX;     // a face takes 8
    uint64_t ReadBound = UINT64_MAX;    // bytes the walk may read before it stops
    T3DSStats Stats{};
};
extern LoadState CurrentLoad;

inline void CountRead(uint64_t bytes) { CurrentLoad.Stats.BytesRead += bytes; }

// T3dsInternal: what the reader's own files share: little-endian reads, the
// trace stream and the state of the load in progress. Not for callers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "import3ds/T3dsTraceLine.h"
#include "import3ds/T3dsreader.h"

// The file as the decoders read it: the stream through a buffer of the
// reader's own, so that the many 2- and 4-byte reads of a list cost a copy,
// not a call into stdio each. Positions, reads and seeks behave as the
// stream's own would: a read that finds fewer bytes than it asks for fails
// and leaves the position at the end of the file, and a seek past the end is
// allowed (reads there fail).
class ChunkInput {
public:
    explicit ChunkInput(std::FILE* f) : file_(f) {}
    ChunkInput(const ChunkInput&) = delete;
    ChunkInput& operator=(const ChunkInput&) = delete;

    // All n bytes, or false.
    bool Read(void* out, size_t n)
    {
        if (n <= length_ - at_) {
            std::memcpy(out, window_ + at_, n);
            at_ += n;
            return true;
        }
        return ReadSlow(out, n);
    }
    // The next byte, or EOF.
    int Get()
    {
        if (at_ < length_) return window_[at_++];
        uint8_t c;
        return ReadSlow(&c, 1) ? c : EOF;
    }
    long Tell() const { return start_ + long(at_); }
    bool Seek(long offset);   // false when the stream cannot seek there
    bool Failed() const { return std::ferror(file_) != 0; }

private:
    bool ReadSlow(void* out, size_t n);
    std::FILE* file_;
    long start_ = 0;      // file offset of window_[0]; the stream stands at start_ + length_
    size_t length_ = 0;   // bytes in window_
    size_t at_ = 0;       // the read position in window_
    uint8_t window_[1 << 16];
};

// Every read is checked; a decoder returns at its first failed one.
// Every byte read is counted against the load's read bound (see LoadState).
inline void CountRead(uint64_t bytes);

inline bool ReadU8(ChunkInput& f, uint8_t* out)
{
    if (!f.Read(out, 1)) return false;
    CountRead(1);
    return true;
}

inline bool ReadU16(ChunkInput& f, uint16_t* out)
{
    uint8_t b[2];
    if (!f.Read(b, 2)) return false;
    CountRead(2);
    *out = uint16_t(b[0] | (b[1] << 8));
    return true;
}

inline bool ReadU32(ChunkInput& f, uint32_t* out)
{
    uint8_t b[4];
    if (!f.Read(b, 4)) return false;
    CountRead(4);
    *out = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

inline bool ReadI32(ChunkInput& f, int32_t* out)
{
    uint32_t u;
    if (!ReadU32(f, &u)) return false;
    std::memcpy(out, &u, 4);
    return true;
}

inline bool ReadF32(ChunkInput& f, float* out)
{
    uint32_t u;
    if (!ReadU32(f, &u)) return false;
    std::memcpy(out, &u, 4);
    return true;
}

// count floats in file order; all or nothing.
inline bool ReadF32s(ChunkInput& f, float* out, int count)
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

// The trace of the load in progress: Load points it at TraceStream() and
// writes what it holds when the load ends.
extern TraceWriter LoadTrace;
// A trace line's start: indent spaces ("%*s" with "").
inline TraceWriter& TraceAt(int indent) { return LoadTrace.Spaces(indent); }
// A point's three floats after `lead` (which ends in "X: "): "LEADx, Y: y, Z: z";
// the caller goes on with the line or ends it.
template <size_t N>
inline TraceWriter& TracePoint(int indent, const char (&lead)[N], const float* p)
{
    return TraceAt(indent).Text(lead).Fixed(p[0]).Text(", Y: ").Fixed(p[1]).Text(", Z: ").Fixed(p[2]);
}

// LookAhead: every request the frame makes for cache lines before it reads
// them, how far ahead each one looks, and why.
//
// A frame of "1000 Objects" touches several megabytes of object arrays and
// face records, more than a core's L2, so most passes wait on memory. The
// hardware fetches ahead of a sequential stream by itself, so asking for
// such lines early gains nothing (the records the cull emits, the faces
// set-up reads, the next Gouraud run's normals). A request pays only where
// the hardware cannot guess the next address: the links of the object list,
// an array read at indices from another array, a scattered write, and the
// first lines of a short array. Those are the requests below; each was
// measured side by side against the code without it, and the distances in
// flat ranges where halving or doubling them moved nothing (the figures, and
// what was tried and not kept: docs/engine-profile.md). A change of distance
// therefore needs a new reason, not a retry.
//
//   pass         asks for                             how far ahead     why there
//   object pass  the object record on the trail       TrailObjects      each object's fields wait on the link in the
//                (the list as the last frame                            one before: the walk is a chain of misses
//                walked it)
//   transform    the next object's vertex lines,      next object,      a mesh's arrays are a few lines each, too
//                then its normal lines                TransformLines    short a stream for the hardware; asked for
//                                                     per group of 4    all at once they fill the miss buffers, so
//                                                                       they are spread over the groups
//   cull         the next visible object's vertex     next object,      the depth keys read Clip.z at vertex indices,
//                lines                                CullLines per     and the object pass transformed the later
//                                                     group of 4 faces  objects first, so theirs have left the L2
//   cull         the visible object's record          CullObjects       so that its array's address is at hand when
//                                                     (in the list)     the object before asks for the array's lines
//   set-up       the next run's corners (its          next run          the records read them by vertex index, a
//                owner's Clip of every vertex)                          mesh's few lines in no order the hardware
//                                                                       can follow
//   set-up       the owner record two runs on         two runs          its array address, for the request above
//   shade        the next run's owner record          next run          read at the run's start, through a pointer
//   sort         both ends of the destination slot    SortRecords       a slot can be anywhere in the destination
//                of the record that far on
#pragma once

#include <cstddef>
#include <cstdint>

namespace LookAhead {

constexpr uint32_t TrailObjects = 8;   // object records ahead on the trail
constexpr int TransformLines = 4;      // lines of the next array per group of four vertices or normals
constexpr int CullLines = 2;           // lines of the next object's vertices per group of four faces
constexpr uint32_t CullObjects = 2;    // visible objects ahead whose record is asked for
constexpr uint32_t SortRecords = 16;   // records ahead whose destination slot is asked for

}   // namespace LookAhead

// One request for the line holding `at`, to read or to write. Only the
// address is formed: nothing is read, so it may name memory since freed.
__attribute__((always_inline)) inline void AskForLine(const void* at) { __builtin_prefetch(at); }
__attribute__((always_inline)) inline void AskForLineToWrite(const void* at) { __builtin_prefetch(at, 1); }

// Every line holding a byte from `first` to `last`, both included. Kept
// inline, like the others: GCC drops a call to a function whose only effect
// is a prefetch.
__attribute__((always_inline)) inline void AskForLines(const void* first, const void* last)
{
    const uintptr_t end = reinterpret_cast<uintptr_t>(last);
    for (uintptr_t line = reinterpret_cast<uintptr_t>(first) & ~uintptr_t(63); line <= end; line += 64)
        AskForLine(reinterpret_cast<const void*>(line));
}

// Every line of one record.
template <typename Record>
__attribute__((always_inline)) inline void AskForRecord(const Record* at)
{
    AskForLines(at, reinterpret_cast<const char*>(at) + sizeof(Record) - 1);
}

// Both lines a record of up to 64 bytes past its first line can touch, to
// write: no loop, for the sort's hottest loop (a 72-byte record at an 8-byte
// boundary never spans three lines).
template <typename Record>
__attribute__((always_inline)) inline void AskForRecordToWrite(const Record* at)
{
    static_assert(sizeof(Record) <= 72 && alignof(Record) >= 8, "two lines cover the record");
    AskForLineToWrite(at);
    AskForLineToWrite(reinterpret_cast<const char*>(at) + sizeof(Record) - 1);
}

// The array a pass meets after the one in hand: its bytes, or none.
struct NextArray {
    const char* First = nullptr;
    const char* End = nullptr;
};

template <typename Record>
NextArray NextArrayOf(const Record* records, uint32_t count)
{
    if (records == nullptr) return NextArray{};
    const char* first = reinterpret_cast<const char*>(records);
    return NextArray{first, first + size_t(count) * sizeof(Record)};
}

// The lines of a NextArray handed out a few at a time as the pass's own
// groups go by, so that the requests overlap its arithmetic instead of
// filling the core's miss buffers at once; Rest asks for what the groups did
// not cover.
class LineStream {
public:
    explicit LineStream(const NextArray& next) : At_(next.First), End_(next.End) {}

    __attribute__((always_inline)) inline void Step(int lines)
    {
        for (int k = 0; k < lines && At_ < End_; k++, At_ += 64) AskForLine(At_);
    }
    __attribute__((always_inline)) inline void Rest()
    {
        if (At_ < End_) AskForLines(At_, End_ - 1);
        At_ = End_;
    }

private:
    const char* At_;
    const char* End_;
};

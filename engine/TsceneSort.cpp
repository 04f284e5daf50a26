// TsceneSort: the depth sort. Records in descending order of the low 16 bits
// of their Key (back to front: a larger clip z is farther away), stable, so
// records of equal key keep the order Render emitted them in. Whole records
// move.
//
// A frame's keys usually span a few hundred values (the depth range of the
// scene), so the sort counts every record into a table of all 65,536 key
// values and, when the keys met span at most CountingSpan values, moves each
// record once: a counting sort into SortBuffer, after which the two buffers
// trade places. Wider spans, or a table that cannot be had, take the two-pass
// least-significant-digit radix sort on the key's two bytes, 256 buckets a
// pass. Both give the same order: the one stable descending order.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/FrameSteps.h"
#include "engine/Lanes.h"
#include "engine/LookAhead.h"
#include "engine/Tscene.h"

namespace {

constexpr uint32_t KeyValues = 65536;
constexpr uint32_t Buckets = 256;

// The widest span of key values the single pass takes: beyond it, turning the
// counts into slots costs more than the second move of every record saves.
constexpr uint32_t CountingSpan = 2048;

// 32-bit counters: a frame may hold more than 65535 records.
using Counts = uint32_t[Buckets];

using Step::SortKey;

// One count per record in the table of key values, and the smallest and the
// largest key met. n >= 1.
void CountKeys(const SceneFace* records, uint32_t n, uint32_t* counts, uint32_t& lowest, uint32_t& highest)
{
    uint32_t low = SortKey(records[0].Key), high = low;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t key = SortKey(records[i].Key);
        counts[key]++;
        low = key < low ? key : low;
        high = key > high ? key : high;
    }
    lowest = low;
    highest = high;
}

// Turns counts[first..last] into the first slot of each value with the
// largest value first, so a forward scatter leaves the records in descending
// order of that value.
void DescendingStarts(uint32_t* counts, uint32_t first, uint32_t last)
{
    uint32_t slot = 0;
    for (uint32_t value = last + 1; value-- > first;) {
        const uint32_t size = counts[value];
        counts[value] = slot;
        slot += size;
    }
}

// The histograms of the key's low and second byte, from the table's span.
void ByteCounts(const uint32_t* counts, uint32_t lowest, uint32_t highest, Counts low, Counts second)
{
    std::memset(low, 0, sizeof(Counts));
    std::memset(second, 0, sizeof(Counts));
    for (uint32_t key = lowest; key <= highest; key++) {
        low[key & 0xFFu] += counts[key];
        second[key >> 8] += counts[key];
    }
}

// Both byte histograms in one read of the keys (the sort without its table).
void CountBytes(const SceneFace* records, uint32_t n, Counts low, Counts second)
{
    std::memset(low, 0, sizeof(Counts));
    std::memset(second, 0, sizeof(Counts));
    for (uint32_t i = 0; i < n; i++) {
        low[SortKey(records[i].Key) & 0xFFu]++;
        second[SortKey(records[i].Key) >> 8]++;
    }
}

// Forward scatter by the key's bits selected by shift and mask: records of
// one value keep their relative order (stable). Whole 72-byte records move,
// in 32-byte moves where the AVX build runs. A record's slot may be anywhere
// in the destination, where the hardware's own fetching (which follows
// streams) cannot guess it, so the slot of the record LookAhead::SortRecords
// on is asked for before it is written. The pass waits on its own requests,
// at the limit of the misses a core keeps in flight; the records it moves are
// public 72-byte layouts (docs/engine-profile.md).
PIPELINE_LOOP void Scatter(const SceneFace* from, SceneFace* to, uint32_t n, uint32_t* starts, unsigned shift,
                           uint32_t mask)
{
    constexpr uint32_t ahead = LookAhead::SortRecords;
    uint32_t i = 0;
    for (; i + ahead < n; i++) {
        AskForRecordToWrite(to + starts[(uint32_t(from[i + ahead].Key) >> shift) & mask]);
        to[starts[(uint32_t(from[i].Key) >> shift) & mask]++] = from[i];
    }
    for (; i < n; i++) to[starts[(uint32_t(from[i].Key) >> shift) & mask]++] = from[i];
}

// Two stable passes, low byte first, then the second byte, which therefore
// decides before the low one. The records end in FaceBuffer.
void RadixSort(SceneFace* records, SceneFace* scratch, uint32_t n, Counts low, Counts second)
{
    DescendingStarts(low, 0, Buckets - 1);
    DescendingStarts(second, 0, Buckets - 1);
    Scatter(records, scratch, n, low, 0, 0xFFu);
    Scatter(scratch, records, n, second, 8, 0xFFu);
}

}   // namespace

// Records 0 to n-1 of FaceBuffer in descending order of their low 16 key
// bits; SortBuffer is scratch. Afterwards FaceBuffer holds the sorted records
// (the two buffers may have traded blocks; both keep the same capacity).
int32_t TScene::SortFaces(uint32_t n)
{
    if (n < 2) return StatusOk;
    Counts low, second;
    if (KeyCounts_ == nullptr) KeyCounts_ = static_cast<uint32_t*>(std::calloc(KeyValues, sizeof(uint32_t)));
    if (KeyCounts_ == nullptr) {   // no table: the two-pass sort needs none
        CountBytes(FaceBuffer, n, low, second);
        RadixSort(FaceBuffer, SortBuffer, n, low, second);
        return StatusOk;
    }
    uint32_t lowest, highest;
    CountKeys(FaceBuffer, n, KeyCounts_, lowest, highest);
    if (highest - lowest < CountingSpan) {
        DescendingStarts(KeyCounts_, lowest, highest);
        Scatter(FaceBuffer, SortBuffer, n, KeyCounts_, 0, 0xFFFFu);
        std::swap(FaceBuffer, SortBuffer);
    } else {
        ByteCounts(KeyCounts_, lowest, highest, low, second);
        RadixSort(FaceBuffer, SortBuffer, n, low, second);
    }
    std::memset(KeyCounts_ + lowest, 0,
                size_t(highest - lowest + 1) * sizeof(uint32_t));   // all zero for the next frame
    return StatusOk;
}

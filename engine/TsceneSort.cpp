// TsceneSort: the depth sort. A two-pass least-significant-digit radix sort on
// the low 16 bits of each record's Key, 256 buckets a pass, whole records moved.
// The result is descending (back to front: a larger clip z is farther away)
// and stable, so records of equal key keep the order Render emitted them in.
#include <cstring>

#include "engine/Tscene.h"
#include "engine/TsceneLanes.h"

namespace {

constexpr int Buckets = 256;

// 32-bit counters: a frame may hold more than 65535 records.
using Counts = uint32_t[Buckets];

inline unsigned LowByte(int32_t key)
{
    return uint32_t(key) & 0xFFu;
}

inline unsigned SecondByte(int32_t key)
{
    return (uint32_t(key) & 0xFF00u) >> 8;
}

// Both byte histograms in one read of the keys.
void CountBytes(const SceneFace* records, uint32_t n, Counts low, Counts second)
{
    std::memset(low, 0, sizeof(Counts));
    std::memset(second, 0, sizeof(Counts));
    for (uint32_t i = 0; i < n; i++) {
        low[LowByte(records[i].Key)]++;
        second[SecondByte(records[i].Key)]++;
    }
}

// Turns counts into the first slot of each bucket with the largest byte first,
// so a forward scatter leaves the records in descending order of that byte.
void DescendingStarts(Counts counts)
{
    uint32_t slot = 0;
    for (int b = Buckets - 1; b >= 0; b--) {
        const uint32_t size = counts[b];
        counts[b] = slot;
        slot += size;
    }
}

// Forward scatter by the key's byte at `shift`: records of one bucket keep
// their relative order (stable). Whole 72-byte records move, in 32-byte moves
// where the AVX build runs.
PIPELINE_LOOP void Scatter(const SceneFace* from, SceneFace* to, uint32_t n, Counts starts, unsigned shift)
{
    for (uint32_t i = 0; i < n; i++) to[starts[(uint32_t(from[i].Key) >> shift) & 0xFFu]++] = from[i];
}

}  // namespace

// Records 0 to n-1 of FaceBuffer in descending order of their low 16 key bits;
// SortBuffer is scratch. Two stable passes, low byte first, then the second
// byte, which therefore decides before the low one.
int32_t TScene::SortFaces(uint32_t n)
{
    if (n < 2) return StatusOk;
    Counts low, second;
    CountBytes(FaceBuffer, n, low, second);
    DescendingStarts(low);
    DescendingStarts(second);
    Scatter(FaceBuffer, SortBuffer, n, low, 0);
    Scatter(SortBuffer, FaceBuffer, n, second, 8);
    return StatusOk;
}

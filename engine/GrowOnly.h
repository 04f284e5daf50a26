// GrowOnly: an owned malloc'd block of records that only ever grows, for
// scratch that lives as long as its owner and keeps its largest size.
#pragma once
#include <cstddef>
#include <cstdlib>

// Room for needed records in block; false (the block and its capacity kept)
// when realloc cannot give it.
template <typename Record, typename Count>
bool GrowOnly(Record*& block, Count& capacity, Count needed)
{
    if (needed <= capacity) return true;
    void* grown = std::realloc(block, size_t(needed) * sizeof(Record));
    if (grown == nullptr) return false;
    block = static_cast<Record*>(grown);
    capacity = needed;
    return true;
}

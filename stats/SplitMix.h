// SplitMix: splitmix64, a small, fast generator whose sequence is the same
// on every build, so that the rounds' order replays from its seed and a
// verdict is reproducible from its runs; and the Fisher-Yates shuffle over it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return size_t(Next() % n); }

private:
    uint64_t state_;
};

template <typename T>
void Shuffle(std::vector<T>& values, SplitMix& rng)
{
    for (size_t i = values.size(); i > 1; i--) std::swap(values[i - 1], values[rng.Below(i)]);
}

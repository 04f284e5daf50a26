// libFuzzer target for the bitmap decoder: DecodeBMPTexture is what
// LoadBMPTexture runs on a file's whole bytes. Built by run-bmp-fuzzer.sh with
// clang++ -fsanitize=fuzzer,address,undefined; the same file, linked with
// replay_inputs.cpp, replays tests/fuzz/bmp_corpus under the sanitizers in
// the test suite.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "glpanel/BmpTexture.h"

namespace {

// Pictures the header claims, for skipping inputs that would only measure
// the allocator: the decoder accepts up to 2^31 bytes of texels, and a few
// bytes of run-length codes may claim that many.
uint64_t ClaimedPixels(const uint8_t* d, size_t size)
{
    if (size < 26) return 0;
    const uint32_t header = uint32_t(d[14]) | uint32_t(d[15]) << 8 | uint32_t(d[16]) << 16 | uint32_t(d[17]) << 24;
    if (header == 12) return uint64_t(d[18] | d[19] << 8) * uint64_t(d[20] | d[21] << 8);
    auto s32 = [&](size_t at) {
        const int64_t v =
            int32_t(uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24);
        return uint64_t(v < 0 ? -v : v);
    };
    return s32(18) * s32(22);
}

// Where each input's texel sum goes, so that the reads are not optimised away.
volatile unsigned TexelSum = 0;

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ClaimedPixels(data, size) > (uint64_t(1) << 18)) return 0;
    for (bool alpha : {false, true}) {
        std::unique_ptr<BMPTexture> t = DecodeBMPTexture(data, size, alpha);
        if (t == nullptr) continue;
        const int32_t n = alpha ? 4 : 3;
        if (t->Width <= 0 || t->Height <= 0 || t->Components != n || t->Data == nullptr) std::abort();
        // Every texel is read, so that the sanitizers see any byte left unwritten or out of bounds.
        unsigned sum = 0;
        const size_t texels = size_t(t->Width) * size_t(t->Height);
        for (size_t i = 0; i < texels; i++) {
            const uint8_t* p = t->Data + i * size_t(n);
            sum += p[0] + p[1] + p[2];
            if (alpha && p[3] != 255) std::abort();
        }
        TexelSum = sum;
    }
    return 0;
}

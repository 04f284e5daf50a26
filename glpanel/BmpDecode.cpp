// BmpDecode: a bitmap file's bytes to texture texels. Every variant common
// writers produce: core (OS/2), info, V4 and V5 headers; 1, 4 and 8 bits
// through a palette (which may be shorter than 2^bits); RLE8 and RLE4 with
// end-of-line, delta and end-of-bitmap codes; 16 and 32 bits with the default
// channels or BI_BITFIELDS masks of any order and width; 24 bits; rows
// bottom-up or top-down. No library calls: it is fuzzed on its own.
#include "glpanel/BmpTexture.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

enum : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };
enum : uint32_t { GlRgb = 0x1907, GlRgba = 0x1908, GlUnsignedByte = 0x1401 };
enum : size_t { FileHeaderSize = 14, CoreHeaderSize = 12, InfoHeaderSize = 40 };

// One colour channel of a 16- or 32-bit pixel: its mask, the mask's lowest
// bit and its width. A channel is widened to 8 bits by a shift (5 bits of 31
// give 248) and narrowed to its top 8 bits.
struct Channel {
    uint32_t Mask = 0;
    int Shift = 0, Bits = 0;

    explicit Channel(uint32_t mask = 0) : Mask(mask)
    {
        if (mask == 0) return;
        while ((mask >> Shift & 1) == 0) Shift++;
        for (uint32_t rest = mask >> Shift; rest != 0; rest >>= 1) Bits++;
    }
    uint8_t Of(uint32_t pixel) const
    {
        const uint32_t v = (pixel & Mask) >> Shift;
        return uint8_t(Bits >= 8 ? v >> (Bits - 8) : v << (8 - Bits));
    }
};

// What the headers say. Offsets are into the file's bytes.
struct Layout {
    int64_t Width = 0, Height = 0;   // Height made positive
    bool TopDown = false;            // a negative height in the file
    uint32_t BitsPerPixel = 0, Compression = BiRgb, ImageSize = 0, PixelOffset = 0;
    Channel Red, Green, Blue;       // 16 and 32 bits
    uint8_t Palette[256][3] = {};   // R, G, B; entries the file does not give stay black
};

bool ReadLayout(const uint8_t* d, size_t size, Layout& L)
{
    if (size < FileHeaderSize + CoreHeaderSize || d[0] != 'B' || d[1] != 'M') return false;
    L.PixelOffset = U32(d + 10);
    const uint32_t headerSize = U32(d + 14);
    uint32_t colours = 0;
    size_t paletteEntry = 4;
    if (headerSize == CoreHeaderSize) {   // OS/2: 16-bit sizes, 3-byte palette entries
        L.Width = U16(d + 18);
        L.Height = U16(d + 20);
        L.BitsPerPixel = U16(d + 24);
        paletteEntry = 3;
    } else if (headerSize >= InfoHeaderSize && size >= FileHeaderSize + InfoHeaderSize) {
        L.Width = int32_t(U32(d + 18));
        L.Height = int32_t(U32(d + 22));
        L.BitsPerPixel = U16(d + 28);
        L.Compression = U32(d + 30);
        L.ImageSize = U32(d + 34);
        colours = U32(d + 46);
    } else {
        return false;
    }
    if (L.Height < 0) {
        L.TopDown = true;
        L.Height = -L.Height;
    }
    if (L.Width <= 0 || L.Height <= 0 || L.Width * L.Height * 4 > std::numeric_limits<int32_t>::max()) return false;

    // The masks sit in the header from V2 on, and right after an info header.
    size_t after = FileHeaderSize + headerSize;
    const uint32_t b = L.BitsPerPixel;
    switch (L.Compression) {
    case BiBitfields:
    case BiAlphaBitfields: {
        const size_t masks = FileHeaderSize + InfoHeaderSize;
        if ((b != 16 && b != 32) || size < masks + 12) return false;
        L.Red = Channel(U32(d + masks));
        L.Green = Channel(U32(d + masks + 4));
        L.Blue = Channel(U32(d + masks + 8));
        if (headerSize == InfoHeaderSize) after += L.Compression == BiBitfields ? 12 : 16;
        break;
    }
    case BiRgb:
        if (b == 16) L.Red = Channel(0x7C00), L.Green = Channel(0x03E0), L.Blue = Channel(0x001F);   // 5-5-5
        else if (b == 32) L.Red = Channel(0xFF0000), L.Green = Channel(0xFF00), L.Blue = Channel(0xFF);
        else if (b != 1 && b != 4 && b != 8 && b != 24) return false;
        break;
    case BiRle8:
        if (b != 8) return false;
        break;
    case BiRle4:
        if (b != 4) return false;
        break;
    default: return false;   // JPEG, PNG, Huffman and the like
    }

    if (b <= 8) {
        // As many entries as the header says (all 2^bits when it says 0 or
        // more), no more than fit before the pixels, every one inside the file.
        uint32_t entries = colours == 0 || colours > (1u << b) ? 1u << b : colours;
        if (L.PixelOffset > after)
            entries = uint32_t(std::min<size_t>(entries, (L.PixelOffset - after) / paletteEntry));
        if (after + entries * paletteEntry > size) return false;
        for (uint32_t i = 0; i < entries; i++) {
            const uint8_t* e = d + after + i * paletteEntry;   // B, G, R (, reserved)
            L.Palette[i][0] = e[2];
            L.Palette[i][1] = e[1];
            L.Palette[i][2] = e[0];
        }
    }
    return true;
}

// A file that ends before its pixels do is refused, never filled in.
bool PixelsArePresent(const Layout& L, size_t size)
{
    const int64_t available = int64_t(size) - int64_t(L.PixelOffset);
    if (L.Compression == BiRle8 || L.Compression == BiRle4)
        return L.ImageSize > 0 ? available >= int64_t(L.ImageSize) : available > 0;
    const int64_t rowBytes = (L.Width * L.BitsPerPixel + 31) / 32 * 4;   // rows pad to 4 bytes
    return available >= rowBytes * L.Height;
}

// Texels of one picture: row r of the file lands on texel row r when the file
// runs bottom-up, on Height - 1 - r when it runs top-down.
class TexelWriter {
public:
    TexelWriter(const Layout& L, BMPTexture& t) : layout_(L), t_(t) {}
    void Put(int64_t x, int64_t fileRow, uint8_t r, uint8_t g, uint8_t b)
    {
        const int64_t row = layout_.TopDown ? layout_.Height - 1 - fileRow : fileRow;
        uint8_t* out = t_.Data + (size_t(row) * size_t(t_.Width) + size_t(x)) * size_t(t_.Components);
        out[0] = r;
        out[1] = g;
        out[2] = b;
        if (t_.Components == 4) out[3] = 255;
    }
    void PutIndex(int64_t x, int64_t fileRow, uint8_t index)
    {
        const uint8_t* c = layout_.Palette[index];
        Put(x, fileRow, c[0], c[1], c[2]);
    }

private:
    const Layout& layout_;
    BMPTexture& t_;
};

void DecodeUncompressed(const uint8_t* d, const Layout& L, TexelWriter& out)
{
    const size_t rowBytes = size_t((L.Width * L.BitsPerPixel + 31) / 32 * 4);
    const uint32_t bits = L.BitsPerPixel;
    for (int64_t y = 0; y < L.Height; y++) {
        const uint8_t* row = d + L.PixelOffset + size_t(y) * rowBytes;
        for (int64_t x = 0; x < L.Width; x++) {
            if (bits <= 8) {   // leftmost pixel in the highest bits
                const size_t bit = size_t(x) * bits;
                const uint32_t index = uint32_t(row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                out.PutIndex(x, y, uint8_t(index));
            } else if (bits == 24) {
                const uint8_t* p = row + size_t(x) * 3;
                out.Put(x, y, p[2], p[1], p[0]);
            } else {
                const uint32_t p = bits == 16 ? U16(row + size_t(x) * 2) : U32(row + size_t(x) * 4);
                out.Put(x, y, L.Red.Of(p), L.Green.Of(p), L.Blue.Of(p));
            }
        }
    }
}

// Run-length pixels: pairs of (count, index) runs, and after a zero count
// 0 end of line, 1 end of bitmap, 2 a delta (right, up), n >= 3 n literal
// indices padded to a 16-bit boundary. Pixels the file never sets take index
// 0; pixels beyond a row's width are dropped (writers pad rows that way).
// False when the bytes run out before the end-of-bitmap code and before the
// last row is finished: the file is cut short.
bool DecodeRunLength(const uint8_t* d, size_t size, const Layout& L, TexelWriter& out)
{
    const bool four = L.Compression == BiRle4;
    std::vector<uint8_t> indices(size_t(L.Width) * size_t(L.Height), 0);
    int64_t x = 0, y = 0;
    auto put = [&](int64_t at, uint8_t index) {
        if (at < L.Width) indices[size_t(y) * size_t(L.Width) + size_t(at)] = index;
    };
    size_t p = L.PixelOffset;
    bool ended = false;
    while (!ended && y < L.Height) {
        if (p > size || size - p < 2) return false;
        const uint8_t count = d[p], code = d[p + 1];
        p += 2;
        if (count > 0) {   // a run; RLE4 alternates the two nibbles
            for (int k = 0; k < count && x + k < L.Width; k++)
                put(x + k, four ? uint8_t(k % 2 == 0 ? code >> 4 : code & 15) : code);
            x += count;
            continue;
        }
        switch (code) {
        case 0:
            x = 0;
            y++;
            break;
        case 1: ended = true; break;
        case 2:
            if (size - p < 2) return false;
            x += d[p];
            y += d[p + 1];
            p += 2;
            break;
        default: {   // code literal indices
            const size_t bytes = four ? (code + 1u) / 2 : code;
            if (size - p < bytes) return false;
            for (int k = 0; k < code && x + k < L.Width; k++) {
                const uint8_t b = d[p + size_t(k) / (four ? 2 : 1)];
                put(x + k, four ? uint8_t(k % 2 == 0 ? b >> 4 : b & 15) : b);
            }
            x += code;
            p += (bytes + 1) & ~size_t(1);
            if (p > size) p = size;
            break;
        }
        }
    }
    for (int64_t row = 0; row < L.Height; row++)
        for (int64_t col = 0; col < L.Width; col++)
            out.PutIndex(col, row, indices[size_t(row) * size_t(L.Width) + size_t(col)]);
    return true;
}

}   // namespace

std::unique_ptr<BMPTexture> DecodeBMPTexture(const uint8_t* bytes, size_t size, bool withAlpha)
{
    auto L = std::make_unique<Layout>();
    if (bytes == nullptr || !ReadLayout(bytes, size, *L) || !PixelsArePresent(*L, size)) return nullptr;
    try {
        auto texture = std::make_unique<BMPTexture>();
        texture->Components = withAlpha ? 4 : 3;
        texture->Width = int32_t(L->Width);
        texture->Height = int32_t(L->Height);
        texture->Format = withAlpha ? GlRgba : GlRgb;
        texture->Type = GlUnsignedByte;
        texture->Data = new uint8_t[size_t(texture->Width) * size_t(texture->Height) * size_t(texture->Components)];
        TexelWriter out(*L, *texture);
        if (L->Compression == BiRle8 || L->Compression == BiRle4) {
            if (!DecodeRunLength(bytes, size, *L, out)) return nullptr;
        } else {
            DecodeUncompressed(bytes, *L, out);
        }
        return texture;
    } catch (const std::bad_alloc&) {
        return nullptr;   // the record and Data free themselves
    }
}

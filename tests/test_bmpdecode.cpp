// Bitmaps as other programs write them: every variant ImageMagick writes,
// made at test time and compared texel for texel with ImageMagick's own
// decoding of the same file; and small hand-made files for what ImageMagick
// never writes (RLE4, delta codes, early end-of-line and end-of-bitmap,
// bit-field masks in other orders and widths, V4 headers, top-down rows).
#include "glpanel/BmpTexture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/Files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Get16(const Bytes& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++) b[at + k] = uint8_t(v >> (8 * k));
}

// What a file's headers say, read independently of the decoder.
struct Header {
    uint32_t size = 0, bpp = 0, compression = 0, masks[3] = {};
};

Header ReadHeader(const Bytes& f)
{
    Header h;
    h.size = Get32(f, 14);
    h.bpp = h.size == 12 ? Get16(f, 24) : Get16(f, 28);
    h.compression = h.size == 12 ? 0 : Get32(f, 30);
    if (h.compression == 3)
        for (int k = 0; k < 3; k++) h.masks[k] = Get32(f, 54 + 4 * k);
    return h;
}

// Bits a channel keeps in the file: 8, or the width of its mask when narrower.
int ChannelBits(uint32_t mask)
{
    if (mask == 0) return 8;
    while ((mask & 1) == 0) mask >>= 1;
    int bits = 0;
    for (; mask != 0; mask >>= 1) bits++;
    return bits < 8 ? bits : 8;
}

class BitmapVariants : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::is_directory(folder_.Path())) << folder_.Path(); }

    std::string Path(const std::string& name) const { return folder_.Path(name); }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end()))) << path;
        return path;
    }
    static Bytes Read(const std::string& path)
    {
        const std::string bytes = ReadFile(path);
        return Bytes(bytes.begin(), bytes.end());
    }

    // ImageMagick's decoding: RGB bytes, rows top-down.
    Bytes MagickRgb(const std::string& bmp)
    {
        const std::string out = Path("magick.rgb");
        const std::string command = "convert '" + bmp + "' -depth 8 'rgb:" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Read(out);
    }

    // Compares the decoder's texels (with and without alpha) with ImageMagick's
    // decoding, each channel at the precision the file keeps it: ImageMagick
    // widens a 5- or 6-bit channel by repeating its bits, the decoder by a shift.
    void ExpectAsMagick(const std::string& bmp, int w, int h)
    {
        const Bytes magick = MagickRgb(bmp);
        ASSERT_EQ(magick.size(), size_t(w) * h * 3);
        const Header header = ReadHeader(Read(bmp));
        int keep[3] = {8, 8, 8};
        if (header.compression == 3)
            for (int k = 0; k < 3; k++) keep[k] = ChannelBits(header.masks[k]);
        else if (header.bpp == 16) keep[0] = keep[1] = keep[2] = 5;
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
            std::unique_ptr<BMPTexture> t = LoadBMPTexture(bmp.c_str(), alpha);
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(t->Width, w);
            ASSERT_EQ(t->Height, h);
            const int n = alpha ? 4 : 3;
            int mismatches = 0;
            for (int r = 0; r < h; r++)
                for (int c = 0; c < w; c++) {
                    const uint8_t* ours = t->Data + (size_t(r) * w + c) * n;   // rows bottom-up
                    const uint8_t* theirs = magick.data() + (size_t(h - 1 - r) * w + c) * 3;
                    for (int k = 0; k < 3; k++) {
                        const uint8_t mask = uint8_t(0xFF << (8 - keep[k]));
                        if ((ours[k] & mask) != (theirs[k] & mask) && mismatches++ < 5)
                            ADD_FAILURE() << "texel row " << r << " column " << c << " channel " << k << ": "
                                          << int(ours[k]) << ", ImageMagick " << int(theirs[k]);
                    }
                    if (alpha) {
                        EXPECT_EQ(ours[3], 255);
                    }
                }
            EXPECT_EQ(mismatches, 0);
        }
    }

    TestFolder folder_;
};

// A picture of w x h random colours as a binary PPM, for ImageMagick to convert.
void WritePpm(const std::string& path, int w, int h, unsigned seed)
{
    std::string ppm = "P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
    for (int i = 0; i < w * h * 3; i++) {
        seed = seed * 1103515245u + 12345u;
        ppm += char(seed >> 16);
    }
    EXPECT_TRUE(WriteFile(path, ppm)) << path;
}

// Uncompressed rows in the opposite order and a negative height: the same
// picture, stored top-down.
Bytes TopDown(const Bytes& f)
{
    const Header h = ReadHeader(f);
    const int32_t width = int32_t(Get32(f, 18)), height = int32_t(Get32(f, 22));
    const size_t rowBytes = (size_t(width) * h.bpp + 31) / 32 * 4, at = Get32(f, 10);
    Bytes out(f.begin(), f.begin() + at);
    for (int32_t r = height - 1; r >= 0; r--)
        out.insert(out.end(), f.begin() + at + r * rowBytes, f.begin() + at + (r + 1) * rowBytes);
    Set32(out, 22, uint32_t(-height));
    return out;
}

TEST_F(BitmapVariants, EveryVariantImageMagickWritesReadsAsImageMagickReadsIt)
{
    struct Variant {
        const char* format;
        const char* options;
        uint32_t header, bpp, compression;
    };
    const Variant variants[] = {
        {"BMP3", "-colors 2 -compress none", 40, 1, 0},
        {"BMP3", "-colors 16 -compress none", 40, 4, 0},
        {"BMP3", "-colors 200 -compress none", 40, 8, 0},
        {"BMP3", "-colors 200 -compress RLE", 40, 8, 1},
        {"BMP3", "-colors 7 -compress RLE", 40, 8, 1},
        {"BMP3", "-type TrueColor", 40, 24, 0},
        {"BMP", "-colors 2 -compress none", 124, 1, 0},
        {"BMP", "-colors 16 -compress none", 124, 4, 0},
        {"BMP", "-colors 200 -compress none", 124, 8, 0},
        {"BMP", "-colors 200 -compress RLE", 124, 8, 1},
        {"BMP", "-type TrueColor", 124, 24, 0},
        {"BMP", "-alpha set -channel A -evaluate set 50% +channel", 124, 32, 3},
        {"BMP", "-define bmp:subtype=RGB565", 124, 16, 3},
        {"BMP", "-define bmp:subtype=RGB555", 124, 16, 3},
        {"BMP2", "-colors 2", 12, 1, 0},
        {"BMP2", "-colors 16", 12, 4, 0},
        {"BMP2", "-colors 200", 12, 8, 0},
        {"BMP2", "-type TrueColor", 12, 24, 0},
    };
    // Odd widths, so that rows pad and run-length rows end off a byte boundary.
    const struct {
        int w, h;
    } sizes[] = {{13, 7}, {5, 3}, {1, 2}};
    for (const auto& size : sizes) {
        const std::string ppm = Path("in.ppm");
        WritePpm(ppm, size.w, size.h, unsigned(size.w * 31 + size.h));
        for (const Variant& v : variants) {
            const std::string bmp = Path("out.bmp");
            SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + ", " + v.format + " " + v.options);
            const std::string command =
                std::string("convert '") + ppm + "' " + v.options + " " + v.format + ":'" + bmp + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command << " failed (ImageMagick is in install-deps)";
            const Header header = ReadHeader(Read(bmp));
            ASSERT_EQ(header.size, v.header);
            if (v.bpp > 8) ASSERT_EQ(header.bpp, v.bpp);
            else ASSERT_LE(header.bpp, v.bpp);   // fewer bits when a small picture has fewer colours
            ASSERT_EQ(header.compression, v.compression);
            ExpectAsMagick(bmp, size.w, size.h);
            if (v.compression == 1 || v.header == 12) continue;   // run-length and core files run bottom-up only
            SCOPED_TRACE("rows top-down");
            ExpectAsMagick(Write("top-down.bmp", TopDown(Read(bmp))), size.w, size.h);
        }
    }
}

// A picture as 0xRRGGBB values, rows top-down.
struct Picture {
    int w, h;
    std::vector<uint32_t> px;
};

std::vector<uint8_t> ExpectedTexels(const Picture& p)
{
    std::vector<uint8_t> t;
    for (int r = 0; r < p.h; r++)
        for (int c = 0; c < p.w; c++) {
            const uint32_t rgb = p.px[(p.h - 1 - r) * p.w + c];
            t.insert(t.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
        }
    return t;
}

// A bitmap file with the given header size (12, 40, 108 or 124), an optional
// palette of 0xRRGGBB entries, masks (written after an info header or inside
// a larger one) and the pixel bytes as they stand.
Bytes MakeBmp(uint32_t headerSize, int32_t w, int32_t h, uint32_t bpp, uint32_t compression,
              const std::vector<uint32_t>& palette, const std::vector<uint32_t>& masks, const Bytes& pixels)
{
    Bytes info;
    Put32(info, headerSize);
    if (headerSize == 12) {
        Put16(info, uint32_t(w));
        Put16(info, uint32_t(h));
        Put16(info, 1);
        Put16(info, bpp);
    } else {
        Put32(info, uint32_t(w));
        Put32(info, uint32_t(h));
        Put16(info, 1);
        Put16(info, bpp);
        for (uint32_t v : {compression, uint32_t(pixels.size()), 2835u, 2835u, uint32_t(palette.size()), 0u})
            Put32(info, v);
        for (uint32_t m : masks) Put32(info, m);
        if (headerSize > 40) info.resize(headerSize, 0);
    }
    for (uint32_t c : palette) {
        info.insert(info.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        if (headerSize != 12) info.push_back(0);
    }
    Bytes f = {'B', 'M'};
    Put32(f, uint32_t(14 + info.size() + pixels.size()));
    Put32(f, 0);
    Put32(f, uint32_t(14 + info.size()));
    f.insert(f.end(), info.begin(), info.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

const std::vector<uint32_t> Palette3 = {0x000000, 0xFF0000, 0x00FF00};   // shorter than any 2^bits

// Run-length files with the codes ImageMagick never writes. Pixels the file
// leaves unset show palette entry 0 (black here), as ImageMagick shows them;
// ImageMagick refuses a stream that ends (end of bitmap, or a delta past the
// last row) before its last row, so those are checked against the picture only.
TEST_F(BitmapVariants, RunLengthCodesGiveTheRightPixels)
{
    const uint32_t K = 0x000000, R = 0xFF0000, G = 0x00FF00;
    // clang-format off
    struct Case { const char* name; uint32_t compression; Bytes stream; Picture expected; bool magickReads; };
    const Case cases[] = {
        {"RLE8 delta", 1,
         {2, 1, 0, 2, 1, 1, 1, 2, 0, 0,     // file row 0: R R; right 1 and up 1; G; end of line
          0, 3, 2, 1, 2, 0, 0, 1},           // row 2: literal G R G (padded to even); end of bitmap
         {5, 3, {G, R, G, K, K,
                 K, K, K, G, K,
                 R, R, K, K, K}}, false},
        {"RLE8 early end of line", 1,
         {2, 2, 0, 0, 5, 1, 0, 1},
         {5, 2, {R, R, R, R, R,
                 G, G, K, K, K}}, true},
        {"RLE8 end of bitmap before the last row", 1,
         {3, 1, 0, 0, 1, 2, 0, 1},
         {3, 3, {K, K, K,
                 G, K, K,
                 R, R, R}}, false},
        {"RLE8 delta past the last row ends the picture", 1,
         {2, 1, 0, 2, 0, 5},
         {2, 2, {K, K,
                 R, R}}, false},
        {"RLE4 runs alternate nibbles; odd literal padded", 2,
         {5, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 0, 0, 1},
         {5, 2, {G, R, G, K, K,
                 R, G, R, G, R}}, true},
        {"RLE4 literal of five", 2,
         {0, 5, 0x12, 0x01, 0x20, 0x00, 0, 1},
         {5, 1, {R, G, K, R, G}}, true},
        {"RLE4 delta, run past the row's end dropped", 2,
         {0, 2, 2, 1, 4, 0x22, 0, 1},
         {4, 2, {K, K, G, G,
                 K, K, K, K}}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture& p = c.expected;
        const std::string path =
            Write("rle.bmp", MakeBmp(40, p.w, p.h, c.compression == 1 ? 8 : 4, c.compression, Palette3, {}, c.stream));
        std::unique_ptr<BMPTexture> t = LoadBMPTexture(path.c_str(), false);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->Width, p.w);
        ASSERT_EQ(t->Height, p.h);
        EXPECT_EQ(Bytes(t->Data, t->Data + size_t(p.w) * p.h * 3), ExpectedTexels(p));
        if (c.magickReads) ExpectAsMagick(path, p.w, p.h);
    }
    // Streams that run out before their end-of-bitmap code and their last row.
    const Bytes cutShort[] = {{3, 1, 0, 0}, {3, 1, 0, 5, 1, 1}, {3, 1, 0, 2, 1}, {3}};
    for (const Bytes& stream : cutShort) {
        SCOPED_TRACE(::testing::PrintToString(stream));
        const std::string path = Write("short.bmp", MakeBmp(40, 3, 3, 8, 1, Palette3, {}, stream));
        EXPECT_EQ(LoadBMPTexture(path.c_str(), false), nullptr);
    }
}

// One channel value as a mask of any width keeps it: narrower widths keep its
// top bits, wider ones repeat its bits below.
uint32_t PackChannel(uint8_t value, uint32_t mask)
{
    int shift = 0, bits = 0;
    while ((mask >> shift & 1) == 0) shift++;
    for (uint32_t rest = mask >> shift; rest != 0; rest >>= 1) bits++;
    const uint32_t v = bits <= 8 ? uint32_t(value) >> (8 - bits) : uint32_t(value) << (bits - 8) | value >> (16 - bits);
    return v << shift;
}

TEST_F(BitmapVariants, BitFieldsOfAnyOrderAndWidth)
{
    const Picture colours{3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x0AC81E, 0x804020, 0xFFFFFF}};
    struct Case {
        const char* name;
        uint32_t header, bpp, compression;
        std::vector<uint32_t> masks;
    };
    const Case cases[] = {
        {"32 bits, info header, masks in R, G, B, A order", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000}},
        {"32 bits, info header, alpha bit fields", 40, 32, 6, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {"32 bits, V4 header, R, G, B, A order", 108, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {"32 bits, V4 header, x, R, G, B order", 108, 32, 3, {0xFF00, 0xFF0000, 0xFF000000}},
        {"32 bits, V5 header, 10-10-10", 124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {"16 bits, info header, 5-6-5", 40, 16, 3, {0xF800, 0x07E0, 0x001F}},
        {"16 bits, V4 header, 4-4-4", 108, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"16 bits, V5 header, 5-5-5 as B, G, R", 124, 16, 3, {0x001F, 0x03E0, 0x7C00}},
        {"16 bits, V5 header, 5-6-5", 124, 16, 3, {0xF800, 0x07E0, 0x001F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels;
        for (int r = colours.h - 1; r >= 0; r--) {   // file rows bottom-up
            for (int x = 0; x < colours.w; x++) {
                const uint32_t rgb = colours.px[r * colours.w + x];
                uint32_t v = 0;
                for (int k = 0; k < 3; k++) v |= PackChannel(uint8_t(rgb >> (16 - 8 * k)), c.masks[k]);
                if (c.bpp == 16) Put16(pixels, v);
                else Put32(pixels, v);
            }
            while (pixels.size() % 4 != 0) pixels.push_back(0);
        }
        const std::string path =
            Write("fields.bmp", MakeBmp(c.header, colours.w, colours.h, c.bpp, c.compression, {}, c.masks, pixels));
        Picture expected = colours;
        for (uint32_t& rgb : expected.px) {
            uint32_t kept = 0;
            for (int k = 0; k < 3; k++) {
                const int bits = ChannelBits(c.masks[k]);
                kept |= (rgb >> (16 - 8 * k) & (0xFFu << (8 - bits)) & 0xFF) << (16 - 8 * k);
            }
            rgb = kept;
        }
        std::unique_ptr<BMPTexture> t = LoadBMPTexture(path.c_str(), false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Bytes(t->Data, t->Data + 3 * 3 * 2), ExpectedTexels(expected));
    }
}

}   // namespace

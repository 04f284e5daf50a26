// Bitmap files in and out: LoadBMPTexture on files of every common depth, and
// SaveBMPFile read back through the same reader.
#include "glpanel/BmpTexture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "tests/support/Files.h"

namespace fs = std::filesystem;

namespace {

// A picture as 0xRRGGBB values, rows top-down.
struct Picture {
    int w, h;
    std::vector<uint32_t> px;
};

void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The bits of one pixel in a file row of the given depth.
uint32_t PixelBits(uint32_t rgb, int bpp, const std::map<uint32_t, uint32_t>& index)
{
    if (bpp <= 8) return index.at(rgb);
    if (bpp == 16) return (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);   // X1R5G5B5
    return rgb;                                                                               // BGR(X) little-endian
}

// An uncompressed bitmap file of 1, 4, 8, 16, 24 or 32 bits per pixel; a
// palette of the picture's colours below 16 bits. topDown stores a negative height.
std::vector<uint8_t> EncodeBmp(const Picture& p, int bpp, bool topDown = false)
{
    std::map<uint32_t, uint32_t> index;
    std::vector<uint32_t> palette;
    for (uint32_t c : p.px)
        if (bpp <= 8 && index.emplace(c, uint32_t(palette.size())).second) palette.push_back(c);
    const uint32_t rowBytes = (p.w * bpp + 31) / 32 * 4;
    const uint32_t offset = 54 + 4 * uint32_t(palette.size());
    std::vector<uint8_t> f = {'B', 'M'};
    Put32(f, offset + rowBytes * p.h);
    Put32(f, 0);
    Put32(f, offset);
    Put32(f, 40);
    Put32(f, p.w);
    Put32(f, uint32_t(topDown ? -p.h : p.h));
    Put16(f, 1);
    Put16(f, bpp);
    for (uint32_t v : {0u, rowBytes * p.h, 2835u, 2835u, uint32_t(palette.size()), 0u}) Put32(f, v);
    for (uint32_t c : palette) Put32(f, c);   // B, G, R, 0
    for (int i = 0; i < p.h; i++) {
        const int y = topDown ? i : p.h - 1 - i;
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < p.w; x++) {
            const uint32_t bits = PixelBits(p.px[y * p.w + x], bpp, index);
            const int at = x * bpp;   // bit position, MSB first
            if (bpp < 8) row[at / 8] |= uint8_t(bits << (8 - bpp - at % 8));
            else
                for (int k = 0; k < bpp / 8; k++) row[at / 8 + k] = uint8_t(bits >> (8 * k));
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    return f;
}

// The texels LoadBMPTexture must give: picture rows bottom-up, R, G, B (, 255).
std::vector<uint8_t> ExpectedTexels(const Picture& p, bool alpha)
{
    std::vector<uint8_t> t;
    for (int r = 0; r < p.h; r++)
        for (int c = 0; c < p.w; c++) {
            const uint32_t rgb = p.px[(p.h - 1 - r) * p.w + c];
            t.insert(t.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
            if (alpha) t.push_back(255);
        }
    return t;
}

std::vector<uint8_t> Texels(const BMPTexture& t)
{
    return std::vector<uint8_t>(t.Data, t.Data + size_t(t.Width) * t.Height * t.Components);
}

class BitmapFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::is_directory(folder_.Path())) << folder_.Path(); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end()))) << path;
        return path;
    }
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    // Loads with and without alpha and checks every field and texel.
    void ExpectLoads(const std::string& path, const Picture& p)
    {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
            std::unique_ptr<BMPTexture> t = LoadBMPTexture(path.c_str(), alpha);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->Tag, 0u);
            EXPECT_EQ(t->Components, alpha ? 4 : 3);
            EXPECT_EQ(t->Width, p.w);
            EXPECT_EQ(t->Height, p.h);
            EXPECT_EQ(t->Format, alpha ? 0x1908u : 0x1907u);
            EXPECT_EQ(t->Type, 0x1401u);
            EXPECT_EQ(Texels(*t), ExpectedTexels(p, alpha));
        }
    }

    TestFolder folder_;
};

// Five columns so that every depth needs row padding; three rows to see the flip.
// clang-format off
const Picture FourColours{5, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFF0000,
                                 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                 0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF}};
// 16-bit files hold five bits a channel, which the reader widens by a shift:
// channels of 0 and 0xF8 come back exactly.
const Picture FourColours16{5, 3, {0xF80000, 0x00F800, 0x0000F8, 0xF8F8F8, 0xF80000,
                                   0x000000, 0xF80000, 0x00F800, 0x0000F8, 0xF8F8F8,
                                   0xF8F8F8, 0x000000, 0xF80000, 0x00F800, 0x0000F8}};
// Eight columns: ImageMagick codes a narrower run-length row with the padding
// as extra pixels (narrower pictures are in test_bmpdecode.cpp).
const Picture EightColumns{8, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF0000, 0xFF0000, 0x00FF00,
                                  0x000000, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x0000FF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF}};
const Picture TwoColours{5, 3, {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF,
                                0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000,
                                0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}};
// clang-format on

TEST_F(BitmapFiles, SmallExamplesGiveExactTexels)
{
    struct Case {
        Picture pic;
        bool alpha;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {{2, 1, {0xFF0000, 0x0000FF}}, false, {255, 0, 0, 0, 0, 255}},
        {{2, 1, {0xFF0000, 0x0000FF}}, true, {255, 0, 0, 255, 0, 0, 255, 255}},
        {{1, 2, {0xFFFFFF, 0x000000}}, false, {0, 0, 0, 255, 255, 255}},   // bottom row first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.data));
        const std::string path = Write("small.bmp", EncodeBmp(c.pic, 24));
        std::unique_ptr<BMPTexture> t = LoadBMPTexture(path.c_str(), c.alpha);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Texels(*t), c.data);
        EXPECT_EQ(t->Format, c.alpha ? 0x1908u : 0x1907u);
    }
}

TEST_F(BitmapFiles, EveryDepthGivesTheSameTexels)
{
    struct Case {
        int bpp;
        bool topDown;
        const Picture* pic;
    };
    const Case cases[] = {{1, false, &TwoColours},     {4, false, &FourColours},  {8, false, &FourColours},
                          {16, false, &FourColours16}, {24, false, &FourColours}, {32, false, &FourColours},
                          {24, true, &FourColours},    {8, true, &FourColours}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + " bpp" + (c.topDown ? ", rows top-down" : ""));
        ExpectLoads(Write("depth.bmp", EncodeBmp(*c.pic, c.bpp, c.topDown)), *c.pic);
    }
}

// Run-length files as another program writes them.
TEST_F(BitmapFiles, RunLengthEncodedFileFromImageMagick)
{
    std::string ppm = "P6 8 3 255\n";
    for (uint32_t rgb : EightColumns.px) ppm += {char(rgb >> 16), char(rgb >> 8), char(rgb)};
    Write("in.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
    const std::string bmp = Path("rle.bmp");
    const std::string command = "convert '" + Path("in.ppm") + "' -type Palette -compress RLE 'BMP3:" + bmp + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " failed (ImageMagick is in install-deps)";
    std::ifstream in(bmp, std::ios::binary);
    std::vector<char> header(34);
    in.read(header.data(), header.size());
    ASSERT_TRUE(header[30] == 1 || header[30] == 2) << "ImageMagick wrote no RLE file";   // RLE8 or RLE4
    ExpectLoads(bmp, EightColumns);
}

TEST_F(BitmapFiles, UnreadableFilesGiveNone)
{
    const std::vector<uint8_t> whole = EncodeBmp(FourColours, 24);
    std::vector<uint8_t> huge = whole;
    huge[19] = 0x40;   // width 16389: far more pixels than the file holds
    const std::vector<uint8_t> junk = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a bitmap", junk},
        {"headers only", std::vector<uint8_t>(whole.begin(), whole.begin() + 54)},
        {"last row cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 5)},
        {"size larger than the file", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("bad.bmp", c.bytes);
        EXPECT_EQ(LoadBMPTexture(path.c_str(), false), nullptr);
        EXPECT_EQ(LoadBMPTexture(path.c_str(), true), nullptr);
    }
    EXPECT_EQ(LoadBMPTexture(Path("missing.bmp").c_str(), false), nullptr);
    EXPECT_EQ(LoadBMPTexture(folder_.Path().c_str(), false), nullptr);   // a folder
}

TEST_F(BitmapFiles, SavedFileReadsBackWithTheSamePixels)
{
    std::vector<uint8_t> rgb;   // FourColours as bytes, rows top-down
    for (uint32_t c : FourColours.px) rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    const std::string path = Path("saved.bmp");
    SaveBMPFile(path, FourColours.w, FourColours.h, rgb.data());
    EXPECT_EQ(fs::file_size(path), 54u + 3 * 16u);   // 15 bytes a row, padded to 16
    ExpectLoads(path, FourColours);
}

TEST_F(BitmapFiles, SaveFailureNamesTheFileAndTheReason)
{
    const uint8_t rgb[3] = {1, 2, 3};
    struct Case {
        std::string file;
        int error;
    };
    const Case cases[] = {{Path("no-such-folder/out.bmp"), ENOENT},
                          {"/dev/full", ENOSPC}};   // a full disk shows only at the flush
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            SaveBMPFile(c.file, 1, 1, rgb);
            ADD_FAILURE() << "no exception";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::strerror(c.error)), std::string::npos) << e.what();
        }
    }
}

}   // namespace

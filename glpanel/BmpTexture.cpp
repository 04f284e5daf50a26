// BmpTexture: bitmap files read through FLTK's reader into texture records, and
// pictures written as 24-bit bitmap files by a short writer of our own that
// checks every write.
#include "glpanel/BmpTexture.h"

#include <FL/Fl_BMP_Image.H>
#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

namespace {

uint32_t ReadU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t ReadU32(const uint8_t* p) { return ReadU16(p) | ReadU16(p + 2) << 16; }
int32_t ReadS32(const uint8_t* p) { return int32_t(ReadU32(p)); }

enum : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

// What the headers say about the pixel array. Sizes in bytes.
struct BitmapLayout {
    uint32_t PixelOffset = 0;
    int64_t Width = 0, Height = 0;      // Height made positive (top-down files are negative)
    uint32_t BitsPerPixel = 0, Compression = BiRgb, ImageSize = 0;
};

bool ReadLayout(const uint8_t* h, size_t got, BitmapLayout& out)
{
    if (got < 26 || h[0] != 'B' || h[1] != 'M')
        return false;
    out.PixelOffset = ReadU32(h + 10);
    if (ReadU32(h + 14) == 12) {                     // OS/2 core header: 16-bit sizes
        out.Width = ReadU16(h + 18);
        out.Height = ReadU16(h + 20);
        out.BitsPerPixel = ReadU16(h + 24);
        return true;
    }
    if (got < 38)
        return false;
    out.Width = ReadS32(h + 18);
    out.Height = ReadS32(h + 22);
    if (out.Height < 0) out.Height = -out.Height;
    out.BitsPerPixel = ReadU16(h + 28);
    out.Compression = ReadU32(h + 30);
    out.ImageSize = ReadU32(h + 34);
    return true;
}

// FLTK's reader fills a short file's missing pixels with 0xFF instead of
// failing, so a file that ends before its pixel array does is refused here.
// Sizes that would not fit the record's 32-bit fields are refused too.
bool PixelArrayIsComplete(const char* fileName)
{
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f)
        return false;
    uint8_t header[38] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    const bool sized = std::fseek(f, 0, SEEK_END) == 0;
    const long fileSize = sized ? std::ftell(f) : -1;
    std::fclose(f);
    BitmapLayout b;
    if (fileSize < 0 || !ReadLayout(header, got, b))
        return false;
    if (b.Width * b.Height * 4 > std::numeric_limits<int32_t>::max())
        return false;
    const int64_t available = int64_t(fileSize) - b.PixelOffset;
    switch (b.Compression) {
    case BiRgb: case BiBitfields: case BiAlphaBitfields: {
        const int64_t rowBytes = (b.Width * b.BitsPerPixel + 31) / 32 * 4;   // rows pad to 4 bytes
        return available >= rowBytes * b.Height;
    }
    case BiRle8: case BiRle4:
        return b.ImageSize > 0 ? available >= int64_t(b.ImageSize) : available > 0;
    default:
        return true;                                 // FLTK refuses what it cannot decode
    }
}

// Texel row r is the picture's row Height - 1 - r: FLTK's rows run top-down.
void CopyTexelsBottomUp(const Fl_RGB_Image& bitmap, BMPTexture& t)
{
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(bitmap.data()[0]);
    const int depth = bitmap.d();
    const size_t stride = bitmap.ld() ? size_t(bitmap.ld()) : size_t(t.Width) * depth;
    uint8_t* out = t.Data;
    for (int r = 0; r < t.Height; r++) {
        const uint8_t* in = pixels + size_t(t.Height - 1 - r) * stride;
        for (int c = 0; c < t.Width; c++, in += depth, out += t.Components) {
            const bool grey = depth < 3;             // FLTK's grey images: one luminance byte
            out[0] = in[0];
            out[1] = grey ? in[0] : in[1];
            out[2] = grey ? in[0] : in[2];
            if (t.Components == 4) out[3] = 255;
        }
    }
}

void PutU16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { PutU16(b, at, v & 0xFFFF); PutU16(b, at + 2, v >> 16); }

std::vector<uint8_t> BmpHeaders(int width, int height, uint32_t imageBytes)
{
    std::vector<uint8_t> h(54, 0);
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h, 2, 54 + imageBytes);     // file size
    PutU32(h, 10, 54);                 // pixels follow the two headers
    PutU32(h, 14, 40);                 // BITMAPINFOHEADER
    PutU32(h, 18, uint32_t(width));
    PutU32(h, 22, uint32_t(height));   // positive: rows bottom-up
    PutU16(h, 26, 1);                  // planes
    PutU16(h, 28, 24);                 // bits per pixel
    PutU32(h, 34, imageBytes);
    PutU32(h, 38, 3780);               // 96 dots per inch, in dots per metre
    PutU32(h, 42, 3780);
    return h;
}

[[noreturn]] void ThrowSaveError(const std::string& fileName, int error)
{
    throw std::system_error(error, std::generic_category(),
                            "Cannot save the bitmap file \"" + fileName + "\"");
}

}  // namespace

std::unique_ptr<BMPTexture> LoadBMPTexture(const char* fileName, bool withAlpha)
{
    if (fileName == nullptr || !PixelArrayIsComplete(fileName))
        return nullptr;
    try {
        Fl_BMP_Image bitmap(fileName);
        if (bitmap.fail() || bitmap.w() <= 0 || bitmap.h() <= 0 || bitmap.d() < 1)
            return nullptr;
        auto texture = std::make_unique<BMPTexture>();
        texture->Components = withAlpha ? 4 : 3;
        texture->Width = bitmap.w();
        texture->Height = bitmap.h();
        texture->Format = withAlpha ? GL_RGBA : GL_RGB;
        texture->Type = GL_UNSIGNED_BYTE;
        texture->Data = new uint8_t[size_t(texture->Width) * texture->Height * texture->Components];
        CopyTexelsBottomUp(bitmap, *texture);
        return texture;
    } catch (const std::bad_alloc&) {
        return nullptr;                                  // the record and Data free themselves
    }
}

void SaveBMPFile(const std::string& fileName, int width, int height, const uint8_t* rgb)
{
    if (width <= 0 || height <= 0 || rgb == nullptr)
        ThrowSaveError(fileName, EINVAL);                // no picture to write
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> pixels(rowBytes * height, 0);
    for (int y = 0; y < height; y++) {                   // file rows bottom-up, BGR
        const uint8_t* in = rgb + size_t(height - 1 - y) * width * 3;
        uint8_t* out = pixels.data() + y * rowBytes;
        for (int x = 0; x < width; x++, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    const std::vector<uint8_t> headers = BmpHeaders(width, height, uint32_t(pixels.size()));
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f)
        ThrowSaveError(fileName, errno);
    errno = 0;
    const bool written = std::fwrite(headers.data(), 1, headers.size(), f) == headers.size() &&
                         std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size() &&
                         std::fflush(f) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(f) == 0;            // a full disk may only show here
    if (!written || !closed)
        ThrowSaveError(fileName, writeError != 0 ? writeError : (errno != 0 ? errno : EIO));
}

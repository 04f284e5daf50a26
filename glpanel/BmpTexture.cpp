// BmpTexture: bitmap files read whole and decoded (BmpDecode.cpp) into
// texture records, and pictures written as 24-bit bitmap files by a short
// writer of our own that checks every write.
#include "glpanel/BmpTexture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>
#include <vector>

namespace {

void PutU16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    PutU16(b, at, v & 0xFFFF);
    PutU16(b, at + 2, v >> 16);
}

std::vector<uint8_t> BmpHeaders(int width, int height, uint32_t imageBytes)
{
    std::vector<uint8_t> h(54, 0);
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h, 2, 54 + imageBytes);   // file size
    PutU32(h, 10, 54);               // pixels follow the two headers
    PutU32(h, 14, 40);               // BITMAPINFOHEADER
    PutU32(h, 18, uint32_t(width));
    PutU32(h, 22, uint32_t(height));   // positive: rows bottom-up
    PutU16(h, 26, 1);                  // planes
    PutU16(h, 28, 24);                 // bits per pixel
    PutU32(h, 34, imageBytes);
    PutU32(h, 38, 3780);   // 96 dots per inch, in dots per metre
    PutU32(h, 42, 3780);
    return h;
}

// False when the file cannot be opened or read, is no regular file (a folder
// "sizes" to LONG_MAX), or memory runs out.
bool ReadWholeFile(const char* fileName, std::vector<uint8_t>* bytes)
{
    std::FILE* f = std::fopen(fileName, "rb");
    if (f == nullptr) return false;
    struct stat info {};
    bool read = false;
    if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
        try {
            bytes->resize(size_t(info.st_size));
            read = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
        } catch (const std::bad_alloc&) {
            read = false;
        }
    }
    std::fclose(f);
    return read;
}

[[noreturn]] void ThrowSaveError(const std::string& fileName, int error)
{
    throw std::system_error(error, std::generic_category(), "Cannot save the bitmap file \"" + fileName + "\"");
}

}   // namespace

std::unique_ptr<BMPTexture> LoadBMPTexture(const char* fileName, bool withAlpha)
{
    std::vector<uint8_t> bytes;
    if (fileName == nullptr || !ReadWholeFile(fileName, &bytes)) return nullptr;
    return DecodeBMPTexture(bytes.data(), bytes.size(), withAlpha);
}

void SaveBMPFile(const std::string& fileName, int width, int height, const uint8_t* rgb)
{
    if (width <= 0 || height <= 0 || rgb == nullptr) ThrowSaveError(fileName, EINVAL);   // no picture to write
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> pixels(rowBytes * height, 0);
    for (int y = 0; y < height; y++) {   // file rows bottom-up, BGR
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
    if (!f) ThrowSaveError(fileName, errno);
    errno = 0;
    const bool written = std::fwrite(headers.data(), 1, headers.size(), f) == headers.size() &&
                         std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size() && std::fflush(f) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(f) == 0;   // a full disk may only show here
    if (!written || !closed) ThrowSaveError(fileName, writeError != 0 ? writeError : (errno != 0 ? errno : EIO));
}

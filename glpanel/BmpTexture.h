// BmpTexture: Windows bitmap files in and out of the panel. LoadBMPTexture turns
// a bitmap file into texels ready for a 2D texture upload; SaveBMPFile writes a
// picture as a 24-bit bitmap file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Texels of one bitmap, shaped for glTexImage2D. The caller owns the record;
// destroying it releases Data.
struct BMPTexture {
    uint32_t Tag = 0;          // the caller's; the loader sets 0 and never reads it
    int32_t Components = 0;    // bytes per texel: 3, or 4 with alpha
    int32_t Width = 0;         // texels per row
    int32_t Height = 0;        // rows
    uint32_t Format = 0;       // GL_RGB (0x1907), or GL_RGBA (0x1908) with alpha
    uint32_t Type = 0;         // always GL_UNSIGNED_BYTE (0x1401)
    uint8_t* Data = nullptr;   // Width * Height * Components bytes, rows bottom-up

    BMPTexture() = default;
    ~BMPTexture() { delete[] Data; }
    BMPTexture(const BMPTexture&) = delete;
    BMPTexture& operator=(const BMPTexture&) = delete;
};

// Reads a bitmap file: core, info, V4 and V5 headers; 1, 4 and 8 bits through
// a palette, RLE8 and RLE4; 16 and 32 bits with default or BI_BITFIELDS
// channels (a channel narrower than 8 bits is widened by a shift); 24 bits;
// rows bottom-up or top-down. Texel row 0 is the bitmap's bottom row; each
// texel is red, green, blue and, with alpha, 255. Null when the file is
// missing, is not a bitmap or one of those variants, is cut short, holds more
// than 2^31 bytes of texels, or memory runs out; nothing is shown and nothing
// leaks.
std::unique_ptr<BMPTexture> LoadBMPTexture(const char* fileName, bool withAlpha);

// The same from a whole file's bytes in memory.
std::unique_ptr<BMPTexture> DecodeBMPTexture(const uint8_t* bytes, size_t size, bool withAlpha);

// Writes width x height RGB pixels (3 bytes each, rows top-down) to fileName
// as a 24-bit uncompressed bitmap file. Throws std::system_error whose what()
// names the file and the reason when the file cannot be created or written.
void SaveBMPFile(const std::string& fileName, int width, int height, const uint8_t* rgb);

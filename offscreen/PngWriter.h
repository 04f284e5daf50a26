// PngWriter: writes what a headless context read back (RGB bytes, rows top-down)
// as a PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// False with "cannot write <file>: <reason>" in *error (may be null).
bool WriteRGBToPNG(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgb,
                   std::string* error);

// PngWriter: encodes what a headless context read back (RGB bytes, rows
// top-down) as a PNG file's bytes, in memory: the caller writes them and
// checks the write (the encoder's own file output ignores write errors).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// False with the reason in *error (may be null) when there is no picture or
// the encoder fails.
bool EncodeRGBToPNG(int width, int height, const std::vector<uint8_t>& rgb, std::vector<uint8_t>* png,
                    std::string* error);

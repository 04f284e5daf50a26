// PngWriter: PNG output through stb_image_write (Debian's libstb ships it compiled).
#include "offscreen/PngWriter.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

bool WriteRGBToPNG(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgb,
                   std::string* error)
{
    std::string reason;
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        reason = "no picture to write";
    } else {
        errno = 0;
        if (stbi_write_png(fileName.c_str(), width, height, 3, rgb.data(), width * 3) != 0) return true;
        reason = errno != 0 ? std::strerror(errno) : "the PNG encoder failed";
    }
    if (error != nullptr) *error = "cannot write \"" + fileName + "\": " + reason;
    return false;
}

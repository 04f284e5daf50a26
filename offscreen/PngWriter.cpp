// PngWriter: PNG encoding through stb_image_write (Debian's libstb ships it compiled).
#include "offscreen/PngWriter.h"

#include <stb_image_write.h>

namespace {

// The encoder's write callback: context is the caller's vector, and each piece is added at its
// end, so output may arrive in several calls.
void AppendBytes(void* context, void* data, int size)
{
    auto* png = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    png->insert(png->end(), bytes, bytes + size);
}

}   // namespace

bool EncodeRGBToPNG(int width, int height, const std::vector<uint8_t>& rgb, std::vector<uint8_t>* png,
                    std::string* error)
{
    // AppendBytes only adds, so old contents would otherwise end up in front of the PNG.
    png->clear();
    const char* reason = nullptr;
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) reason = "no picture to write";
    else if (stbi_write_png_to_func(AppendBytes, png, width, height, 3, rgb.data(), width * 3) == 0 || png->empty())
        reason = "the PNG encoder failed";
    if (reason == nullptr) return true;
    // Drops whatever the encoder delivered before it failed, so a failure leaves *png empty.
    png->clear();
    if (error != nullptr) *error = reason;
    return false;
}

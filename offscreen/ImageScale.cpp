// ImageScale: resampling through stb_image_resize (Debian's libstb ships it compiled).
#include "offscreen/ImageScale.h"

#include <algorithm>
#include <cmath>

#include <stb_image_resize.h>

// A maxSide of zero or less means no limit. Both sides are shrunk by one factor taken from the
// longer side, which then comes out at maxSide.
void FittedSize(int width, int height, int maxSide, int* fittedWidth, int* fittedHeight)
{
    const int longest = std::max(width, height);
    if (maxSide <= 0 || longest <= maxSide) {
        *fittedWidth = width;
        *fittedHeight = height;
        return;
    }
    // Rounding can reach 0 for a very thin picture, so each side is held at 1 or more: 1000 x 3
    // into 100 gives 0.1, hence 100 and lround(0.3) = 0, raised to 1.
    const double scale = double(maxSide) / longest;
    *fittedWidth = std::max(1, int(std::lround(width * scale)));
    *fittedHeight = std::max(1, int(std::lround(height * scale)));
}

bool ScaleRGBToFit(int width, int height, const std::vector<uint8_t>& rgb, int maxSide, int* outWidth, int* outHeight,
                   std::vector<uint8_t>* out, std::string* error)
{
    // The factors are widened to size_t before they are multiplied, so a large picture cannot
    // overflow int.
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        if (error != nullptr) *error = "no picture to scale";
        return false;
    }
    FittedSize(width, height, maxSide, outWidth, outHeight);
    if (*outWidth == width && *outHeight == height) {
        *out = rgb;
        return true;
    }
    out->assign(size_t(*outWidth) * size_t(*outHeight) * 3, 0);
    // A stride of 0 tells stb that rows are packed without padding; a result of 0 means failure.
    if (stbir_resize_uint8_srgb(rgb.data(), width, height, 0, out->data(), *outWidth, *outHeight, 0, 3,
                                STBIR_ALPHA_CHANNEL_NONE, 0) == 0) {
        out->clear();
        if (error != nullptr) *error = "the picture could not be scaled";
        return false;
    }
    return true;
}

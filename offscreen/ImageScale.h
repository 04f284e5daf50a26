// ImageScale: a picture read back from a headless context, made smaller for
// a thumbnail.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The size a width x height picture takes to fit a square of side maxSide
// with its shape kept (640 x 480 into 128: 128 x 96). A picture that fits
// already keeps its size: it is never enlarged.
void FittedSize(int width, int height, int maxSide, int* fittedWidth, int* fittedHeight);

// rgb (RGB bytes, rows top-down) resampled to FittedSize, in *out with the
// new size; colours are averaged in linear light (sRGB decoded and encoded
// again), so thin bright edges keep their brightness. A picture that fits
// is copied as it is. False with the reason in *error when there is no
// picture or the resampler fails.
bool ScaleRGBToFit(int width, int height, const std::vector<uint8_t>& rgb, int maxSide, int* outWidth, int* outHeight,
                   std::vector<uint8_t>* out, std::string* error);

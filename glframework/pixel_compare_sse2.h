// Internal to the pixel comparison: the SSE2 kernels and the scalar loop
// they share for the pixels left over after the last whole block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "glframework/pixel_compare.h"

// Differing pixels among first_pixel, first_pixel + step, ... below end_pixel.
std::size_t countDifferingPixelsStepped(const std::uint8_t* frame, const std::uint8_t* reference,
                                        std::size_t first_pixel, std::size_t end_pixel,
                                        std::size_t step);

const PixelCompareKernels& pixelCompareSse2();

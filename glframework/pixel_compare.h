// Exact counting of differing RGB pixels between a frame and a reference
// frame: the measuring core of the artifact scanner.
//
// Both images are tightly packed 8-bit RGB: pixel i occupies bytes 3i, 3i + 1
// and 3i + 2. A pixel differs when any of its three bytes differs; there is no
// tolerance. The SSE2 kernels compare wide blocks and skip equal ones, so an
// unchanged frame costs little more than reading both images once.
#pragma once

#include <cstddef>
#include <cstdint>

struct PixelCompareKernels {
  const char* name;  // "sse2" or "scalar", for benchmark and log output
  // Differing pixels among pixels [first_pixel, end_pixel).
  std::size_t (*countRange)(const std::uint8_t* frame, const std::uint8_t* reference,
                            std::size_t first_pixel, std::size_t end_pixel);
  // Differing pixels among the even-indexed pixels 0, 2, 4, ... below pixel_count.
  std::size_t (*countEven)(const std::uint8_t* frame, const std::uint8_t* reference,
                           std::size_t pixel_count);
};

// Byte-by-byte kernels: the reference the wide ones are held to, and the
// fallback for processors without SSE2.
const PixelCompareKernels& pixelCompareScalar();

// The SSE2 kernels when has_sse2 is set, else the scalar ones. Callers pass
// cpuHasSse2(); tests pass both values.
const PixelCompareKernels& pixelCompareKernels(bool has_sse2);

// The kernels for this processor, chosen once.
const PixelCompareKernels& pixelCompareBest();

// CPUID leaf 1, EDX bit 26. Always true on x86_64.
bool cpuHasSse2();

#include "glframework/pixel_compare.h"

#include "glframework/pixel_compare_sse2.h"

#if defined(__i386__)
#include <cpuid.h>
#endif

std::size_t countDifferingPixelsStepped(const std::uint8_t* frame, const std::uint8_t* reference,
                                        std::size_t first_pixel, std::size_t end_pixel,
                                        std::size_t step) {
  std::size_t count = 0;
  for (std::size_t i = first_pixel; i < end_pixel; i += step) {
    const std::uint8_t* f = frame + 3 * i;
    const std::uint8_t* r = reference + 3 * i;
    count += (f[0] != r[0]) | (f[1] != r[1]) | (f[2] != r[2]);
  }
  return count;
}

namespace {

std::size_t countRangeScalar(const std::uint8_t* frame, const std::uint8_t* reference,
                             std::size_t first_pixel, std::size_t end_pixel) {
  return countDifferingPixelsStepped(frame, reference, first_pixel, end_pixel, 1);
}

std::size_t countEvenScalar(const std::uint8_t* frame, const std::uint8_t* reference,
                            std::size_t pixel_count) {
  return countDifferingPixelsStepped(frame, reference, 0, pixel_count, 2);
}

const PixelCompareKernels kScalarKernels = {"scalar", countRangeScalar, countEvenScalar};

}  // namespace

const PixelCompareKernels& pixelCompareScalar() { return kScalarKernels; }

const PixelCompareKernels& pixelCompareKernels(bool has_sse2) {
  return has_sse2 ? pixelCompareSse2() : kScalarKernels;
}

const PixelCompareKernels& pixelCompareBest() {
  static const PixelCompareKernels& best = pixelCompareKernels(cpuHasSse2());
  return best;
}

bool cpuHasSse2() {
#if defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & bit_SSE2) != 0;
#else
  return true;
#endif
}

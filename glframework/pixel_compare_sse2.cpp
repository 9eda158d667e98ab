// SSE2 kernels. Each function asks for SSE2 with a target attribute, so this
// file does not depend on the build's own instruction set, and
// pixelCompareBest() calls in only after CPUID said yes.
#include "glframework/pixel_compare_sse2.h"

#include <emmintrin.h>

#define KOVA_SSE2 __attribute__((target("sse2")))
// NOTE: 32-bit Windows only promises a 4-byte aligned stack (CreateThread
// entry points included), and spilled SSE registers need 16 bytes.
#define KOVA_SSE2_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))

namespace {

// A block is 16 pixels: 48 bytes, three vectors, one bit per byte in a mask.
constexpr std::size_t kBlockPixels = 16;
// Equal frames are skipped a run of four blocks (192 bytes) at a time.
constexpr std::size_t kRunPixels = 4 * kBlockPixels;
constexpr std::uint64_t kBlockByteBits = 0xFFFFFFFFFFFFull;
// Bit 3k of a block mask stands for pixel k of the block.
constexpr std::uint64_t kPixelLeadBits = 0x249249249249ull;
// Only the even pixels 0, 2, ..., 14 (blocks always start at an even pixel).
constexpr std::uint64_t kEvenPixelLeadBits = 0x041041041041ull;

inline unsigned popcount64(std::uint64_t v) {
  // NOTE: no POPCNT before SSE4.2, and the builtin becomes a library call.
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((v * 0x0101010101010101ull) >> 56);
}

KOVA_SSE2 inline __m128i equalBytes(const std::uint8_t* frame, const std::uint8_t* reference) {
  return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frame)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference)));
}

KOVA_SSE2 inline bool runIsEqual(const std::uint8_t* frame, const std::uint8_t* reference) {
  __m128i all = equalBytes(frame, reference);
  for (std::size_t offset = 16; offset < 3 * kRunPixels; offset += 16) {
    all = _mm_and_si128(all, equalBytes(frame + offset, reference + offset));
  }
  return _mm_movemask_epi8(all) == 0xFFFF;
}

// One bit per pixel lead position (3k) for every pixel of the block with a
// differing byte.
KOVA_SSE2 inline std::uint64_t differingPixelBits(const std::uint8_t* frame,
                                                  const std::uint8_t* reference) {
  const std::uint64_t equal =
      static_cast<std::uint64_t>(_mm_movemask_epi8(equalBytes(frame, reference))) |
      static_cast<std::uint64_t>(_mm_movemask_epi8(equalBytes(frame + 16, reference + 16))) << 16 |
      static_cast<std::uint64_t>(_mm_movemask_epi8(equalBytes(frame + 32, reference + 32))) << 32;
  const std::uint64_t differing = ~equal & kBlockByteBits;
  return (differing | differing >> 1 | differing >> 2) & kPixelLeadBits;
}

// Counts the whole blocks from the start of frame; *pixels_done tells where
// the scalar tail takes over.
KOVA_SSE2 std::size_t countBlocks(const std::uint8_t* frame, const std::uint8_t* reference,
                                  std::size_t pixel_count, std::uint64_t pixel_mask,
                                  std::size_t* pixels_done) {
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + kRunPixels <= pixel_count; i += kRunPixels) {
    const std::uint8_t* f = frame + 3 * i;
    const std::uint8_t* r = reference + 3 * i;
    if (runIsEqual(f, r)) continue;
    for (std::size_t offset = 0; offset < 3 * kRunPixels; offset += 3 * kBlockPixels) {
      count += popcount64(differingPixelBits(f + offset, r + offset) & pixel_mask);
    }
  }
  for (; i + kBlockPixels <= pixel_count; i += kBlockPixels) {
    count += popcount64(differingPixelBits(frame + 3 * i, reference + 3 * i) & pixel_mask);
  }
  *pixels_done = i;
  return count;
}

KOVA_SSE2_ENTRY std::size_t countRangeSse2(const std::uint8_t* frame,
                                           const std::uint8_t* reference,
                                           std::size_t first_pixel, std::size_t end_pixel) {
  if (end_pixel <= first_pixel) return 0;
  std::size_t done = 0;
  const std::size_t count = countBlocks(frame + 3 * first_pixel, reference + 3 * first_pixel,
                                        end_pixel - first_pixel, kPixelLeadBits, &done);
  return count + countDifferingPixelsStepped(frame, reference, first_pixel + done, end_pixel, 1);
}

KOVA_SSE2_ENTRY std::size_t countEvenSse2(const std::uint8_t* frame,
                                          const std::uint8_t* reference,
                                          std::size_t pixel_count) {
  std::size_t done = 0;
  const std::size_t count = countBlocks(frame, reference, pixel_count, kEvenPixelLeadBits, &done);
  return count + countDifferingPixelsStepped(frame, reference, done, pixel_count, 2);
}

const PixelCompareKernels kSse2Kernels = {"sse2", countRangeSse2, countEvenSse2};

}  // namespace

const PixelCompareKernels& pixelCompareSse2() { return kSse2Kernels; }

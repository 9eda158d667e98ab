#include "glframework/pixel_compare.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ByteChange {
  std::size_t pixel;
  int byte;  // 0, 1 or 2
};

// A reference frame of distinct-looking bytes and a frame that equals it
// except for the listed bytes.
struct FramePair {
  std::vector<std::uint8_t> frame, reference;

  FramePair(std::size_t pixel_count, const std::vector<ByteChange>& changes)
      : reference(3 * pixel_count) {
    for (std::size_t i = 0; i < reference.size(); ++i) {
      reference[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    frame = reference;
    for (const ByteChange& c : changes) frame[3 * c.pixel + c.byte] ^= 0x01;
  }
};

std::size_t naiveCount(const FramePair& p, std::size_t first, std::size_t end, std::size_t step) {
  std::size_t count = 0;
  for (std::size_t i = first; i < end; i += step) {
    bool differs = false;
    for (int b = 0; b < 3; ++b) differs |= p.frame[3 * i + b] != p.reference[3 * i + b];
    count += differs;
  }
  return count;
}

class PixelCompareTest : public ::testing::TestWithParam<bool> {
 protected:
  const PixelCompareKernels& kernels() const { return pixelCompareKernels(GetParam()); }
};

struct CountCase {
  const char* what;
  std::size_t pixel_count;
  std::vector<ByteChange> changes;
  std::size_t full;   // countRange over every pixel
  std::size_t even;   // countEven
};

// Sizes straddle the 16-pixel blocks and 64-pixel runs of the wide kernels.
const std::vector<CountCase> kCountCases = {
    {"identical frames", 1280 * 3, {}, 0, 0},
    {"empty image", 0, {}, 0, 0},
    {"third byte only, inside a run", 1280 * 3, {{100, 2}}, 1, 1},
    {"third byte only, in the scalar tail", 16 * 5 + 7, {{16 * 5 + 6, 2}}, 1, 1},
    {"first byte of the first pixel", 200, {{0, 0}}, 1, 1},
    {"last byte of the last pixel", 200, {{199, 2}}, 1, 0},
    {"three bytes of one pixel count once", 200, {{64, 0}, {64, 1}, {64, 2}}, 1, 1},
    {"pixels across a block edge", 200, {{15, 2}, {16, 0}, {63, 1}, {64, 0}}, 4, 2},
    {"only odd pixels differ", 129, {{1, 0}, {3, 1}, {17, 2}, {65, 0}, {127, 2}}, 5, 0},
    {"1 x 1 image", 1, {{0, 1}}, 1, 1},
    {"odd pixel count, last pixel even", 7, {{6, 0}}, 1, 1},
};

TEST_P(PixelCompareTest, CountsTable) {
  for (const CountCase& c : kCountCases) {
    SCOPED_TRACE(c.what);
    FramePair p(c.pixel_count, c.changes);
    EXPECT_EQ(kernels().countRange(p.frame.data(), p.reference.data(), 0, c.pixel_count), c.full);
    EXPECT_EQ(kernels().countEven(p.frame.data(), p.reference.data(), c.pixel_count), c.even);
  }
}

TEST_P(PixelCompareTest, EveryPixelDifferingIsCountedExactly) {
  const std::size_t n = 1920 * 3 + 5;
  FramePair p(n, {});
  for (auto& byte : p.frame) byte = static_cast<std::uint8_t>(~byte);
  EXPECT_EQ(kernels().countRange(p.frame.data(), p.reference.data(), 0, n), n);
  EXPECT_EQ(kernels().countEven(p.frame.data(), p.reference.data(), n), (n - 1) / 2 + 1);
}

TEST_P(PixelCompareTest, RangesSplitAtAnyPixelAddUpToTheWhole) {
  FramePair p(7, {{0, 0}, {2, 2}, {3, 1}, {6, 2}});
  const auto& k = kernels();
  EXPECT_EQ(k.countRange(p.frame.data(), p.reference.data(), 0, 3), 2u);
  EXPECT_EQ(k.countRange(p.frame.data(), p.reference.data(), 3, 7), 2u);
  EXPECT_EQ(k.countRange(p.frame.data(), p.reference.data(), 5, 5), 0u);
}

// Random frames against a byte-by-byte count: any block or tail bookkeeping
// error in the wide kernels shows up as a mismatch somewhere here.
TEST_P(PixelCompareTest, MatchesNaiveCountOnRandomFrames) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = rng() % 700;
    std::vector<ByteChange> changes;
    const int density = static_cast<int>(rng() % 4);  // none, sparse, dense, nearly all
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned roll = rng() % 100;
      const bool change = density == 1 ? roll < 3 : density == 2 ? roll < 40 : density == 3 && roll < 97;
      if (change) changes.push_back({i, static_cast<int>(rng() % 3)});
    }
    FramePair p(n, changes);
    const std::size_t first = n ? rng() % (n + 1) : 0;
    const std::size_t end = first + (n - first ? rng() % (n - first + 1) : 0);
    SCOPED_TRACE("n=" + std::to_string(n) + " range=[" + std::to_string(first) + "," +
                 std::to_string(end) + ")");
    EXPECT_EQ(kernels().countRange(p.frame.data(), p.reference.data(), first, end),
              naiveCount(p, first, end, 1));
    EXPECT_EQ(kernels().countEven(p.frame.data(), p.reference.data(), n), naiveCount(p, 0, n, 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, PixelCompareTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Sse2" : "Scalar");
                         });

TEST(PixelCompareSelection, PicksWideKernelsOnlyWithSse2) {
  EXPECT_STREQ(pixelCompareKernels(false).name, "scalar");
  EXPECT_STREQ(pixelCompareKernels(true).name, "sse2");
  EXPECT_STREQ(pixelCompareBest().name, cpuHasSse2() ? "sse2" : "scalar");
}

}  // namespace

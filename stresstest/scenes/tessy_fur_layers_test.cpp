// The fur donut's layer images, checked against an independent model of the
// Microsoft C runtime's generator (the program runs on msvcrt).
#include "tessy_fur_layers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tess_load_rules.h"

namespace {

// msvcrt's rand: state x 214013 + 2531011, result bits 16..30.
struct MsRandOracle {
  uint32_t state;
  explicit MsRandOracle(uint32_t seed) : state(seed) {}
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
  }
};

const int kSize = kTessyFurLayerSize;
const int kLayers = kTessyFurLayerCount;
const int kHairs = kTessyFurHairCount;

// Pixels the oracle plants hairs on, as a size x size mask.
std::vector<bool> oracleHairMask(int size, int hairs) {
  std::vector<bool> mask(static_cast<size_t>(size) * size, false);
  MsRandOracle oracle(static_cast<uint32_t>(hairs));
  for (int h = 0; h < hairs; ++h) {
    const int column = static_cast<int>(static_cast<int64_t>(oracle.next()) * size / 32768);
    const int row = static_cast<int>(static_cast<int64_t>(oracle.next()) * size / 32768);
    mask[static_cast<size_t>(row) * size + column] = true;
  }
  return mask;
}

std::vector<unsigned char> runtimeImage(int layer) {
  std::vector<unsigned char> rgba(static_cast<size_t>(kSize) * kSize * 4, 0xAB);
  EXPECT_TRUE(
      fillTessyFurLayerImage(rgba.data(), kSize, layer, kLayers, kHairs, kRuntimeHairRandom));
  return rgba;
}

struct ExpectedLayer {
  int layer;
  unsigned char background_grey;
  unsigned char hair_grey;
  unsigned char hair_alpha;
};

TEST(TessyFurLayers, FirstAndLastImageMatchTheRuntimeGeneratorPixelForPixel) {
  const std::vector<bool> hairs = oracleHairMask(kSize, kHairs);
  // Image 0: black opaque hairs on the 0.2 grey floor; image 15: grey 239
  // hairs of alpha 15 on a 15/16 grey background.
  const ExpectedLayer cases[] = {{0, 51, 0, 255}, {15, 239, 239, 15}};
  for (const ExpectedLayer& c : cases) {
    SCOPED_TRACE(c.layer);
    const std::vector<unsigned char> rgba = runtimeImage(c.layer);
    int mismatches = 0;
    for (size_t i = 0; i < hairs.size(); ++i) {
      const unsigned char grey = hairs[i] ? c.hair_grey : c.background_grey;
      const unsigned char alpha = hairs[i] ? c.hair_alpha : 0;
      const unsigned char* p = &rgba[i * 4];
      if (p[0] != grey || p[1] != grey || p[2] != grey || p[3] != alpha) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(TessyFurLayers, EveryImageHasItsHairsAtTheSamePixels) {
  const std::vector<bool> hairs = oracleHairMask(kSize, kHairs);
  for (int layer = 0; layer < kLayers; ++layer) {
    SCOPED_TRACE(layer);
    const std::vector<unsigned char> rgba = runtimeImage(layer);
    int mismatches = 0;
    for (size_t i = 0; i < hairs.size(); ++i)
      if ((rgba[i * 4 + 3] != 0) != hairs[i]) ++mismatches;
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(TessyFurLayers, HairsGrowLighterAndMoreTransparent) {
  for (int layer = 1; layer < kLayers; ++layer) {
    EXPECT_GT(tessyFurHairGrey(layer, kLayers), tessyFurHairGrey(layer - 1, kLayers));
    EXPECT_LT(tessyFurHairAlpha(layer, kLayers), tessyFurHairAlpha(layer - 1, kLayers));
  }
  // The background grey never falls below 0.2 x 255.
  EXPECT_EQ(tessyFurBackgroundGrey(3, kLayers), 51);
  EXPECT_EQ(tessyFurBackgroundGrey(4, kLayers), 63);
}

int fixedValue;
void ignoreSeed(unsigned int) {}
int nextFixed() { return fixedValue; }

TEST(TessyFurLayers, OutOfRangeGeneratorValuesStayInsideTheImage) {
  const HairRandom fixed = {ignoreSeed, nextFixed};
  for (int value : {32767, 40000, -5}) {
    SCOPED_TRACE(value);
    fixedValue = value;
    // One guard pixel after the image catches a write past its end.
    std::vector<unsigned char> rgba(4 * 4 * 4 + 4, 0xCD);
    ASSERT_TRUE(fillTessyFurLayerImage(rgba.data(), 4, 0, kLayers, 3, fixed));
    for (size_t i = 4 * 4 * 4; i < rgba.size(); ++i) EXPECT_EQ(rgba[i], 0xCD);
  }
}

TEST(TessyFurLayers, RefusesBadArgumentsWithoutTouchingTheBuffer) {
  struct Case {
    const char* what;
    bool null_buffer;
    int size;
    int layer;
    int layer_count;
    HairRandom random;
  };
  const Case cases[] = {
      {"null buffer", true, 4, 0, 16, kRuntimeHairRandom},
      {"size 0", false, 0, 0, 16, kRuntimeHairRandom},
      {"negative layer", false, 4, -1, 16, kRuntimeHairRandom},
      {"layer past the last", false, 4, 16, 16, kRuntimeHairRandom},
      {"no layers", false, 4, 0, 0, kRuntimeHairRandom},
      {"no generator", false, 4, 0, 16, HairRandom{nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> rgba(4 * 4 * 4, 0xCD);
    EXPECT_FALSE(fillTessyFurLayerImage(c.null_buffer ? nullptr : rgba.data(), c.size, c.layer,
                                        c.layer_count, 10, c.random));
    for (unsigned char b : rgba) ASSERT_EQ(b, 0xCD);
  }
}

}  // namespace

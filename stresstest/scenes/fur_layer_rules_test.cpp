/*
 * Checks the fur layer rules against an independent copy of the runtime generator: the copy is
 * first compared with rand itself, then images filled from rand are compared byte for byte with
 * images built straight from the stated rules. Further cases check the preset's layer zero, the
 * per-layer numbers, refusal of empty input, clamping of out-of-range generator values, the
 * shell-to-image mapping and the load-reduction sequence. oracleRand reads g_oracle, which a test
 * must point at a live generator before passing the function on.
 */
#include "fur_layer_rules.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The Microsoft C runtime's generator, written out independently of the
// runtime: state = state x 214013 + 2531011, result = bits 16..30.
struct MsLcg {
  uint32_t state;
  explicit MsLcg(uint32_t seed) : state(seed) {}
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
  }
};

// Set by a test before oracleRand is used; the generator callback takes no argument, so the state
// travels through this pointer.
MsLcg* g_oracle = nullptr;
int oracleRand() { return g_oracle->next(); }
int runtimeRand() { return std::rand(); }

// The expected layer images, built straight from the rules with the oracle.
std::vector<std::vector<unsigned char>> expectedLayers(int count, int size, int hairs) {
  // Seeded once and carried across layers, as the images are made after a single srand(1), so
  // layer 1 starts where layer 0's draws ended.
  MsLcg lcg(1);
  std::vector<std::vector<unsigned char>> images;
  for (int i = 0; i < count; ++i) {
    float g = static_cast<float>(i) / count;
    if (g < 0.1f) g = 0.1f;
    const unsigned char grey = static_cast<unsigned char>(static_cast<int>(g * 255.0));
    std::vector<unsigned char> img(static_cast<size_t>(size) * size * 4);
    for (size_t p = 0; p < img.size(); p += 4) {
      img[p] = img[p + 1] = img[p + 2] = grey;
      img[p + 3] = 0;
    }
    const int n = static_cast<int>(static_cast<long long>(hairs) * (count - i) / count);
    const unsigned char alpha = static_cast<unsigned char>((count - i) * 255 / count);
    for (int h = 0; h < n; ++h) {
      // Same truncating scale as the code under test, without its clamp, which values in 0..32767
      // never need.
      const int x = lcg.next() * size / 32768;
      const int y = lcg.next() * size / 32768;
      unsigned char* px = &img[(static_cast<size_t>(y) * size + x) * 4];
      px[0] = 200;
      px[1] = 200;
      px[2] = 170;
      px[3] = alpha;
    }
    images.push_back(img);
  }
  return images;
}

TEST(FurLayers, OracleMatchesTheRuntimeGenerator) {
  MsLcg lcg(1);
  std::srand(1);
  // The image comparison below can only hold where the runtime's rand is this generator; a
  // mismatch shows up here first.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(std::rand(), lcg.next()) << "draw " << i;
}

TEST(FurLayers, ImagesFromTheRuntimeGeneratorMatchTheOracle) {
  const int count = 8, size = 64, hairs = 3000;
  const auto expected = expectedLayers(count, size, hairs);
  std::srand(1);
  for (int i = 0; i < count; ++i) {
    // Pre-filled with 0xAB so any byte the fill skips shows up as a mismatch.
    std::vector<unsigned char> img(static_cast<size_t>(size) * size * 4, 0xAB);
    ASSERT_TRUE(fillFurLayerImage(img.data(), size, i, count, hairs, runtimeRand));
    ASSERT_EQ(img, expected[i]) << "layer " << i;
  }
}

TEST(FurLayers, PresetLayerZeroHoldsOpaqueHairsOnTransparentGrey) {
  const int size = kFurPresetLayerSize;
  std::vector<unsigned char> img(static_cast<size_t>(size) * size * 4);
  MsLcg lcg(1);
  g_oracle = &lcg;
  // Layer 0 of 8: the grey floor 0.1 gives background byte 25 with alpha 0, and hairs get alpha
  // 255.
  ASSERT_TRUE(fillFurLayerImage(img.data(), size, 0, kFurPresetLayerCount, kFurPresetHairCount,
                                oracleRand));
  int hairs = 0, background = 0;
  for (size_t p = 0; p < img.size(); p += 4) {
    if (img[p] == 200 && img[p + 1] == 200 && img[p + 2] == 170 && img[p + 3] == 255) {
      ++hairs;
    } else if (img[p] == 25 && img[p + 1] == 25 && img[p + 2] == 25 && img[p + 3] == 0) {
      ++background;
    }
  }
  // Any pixel of another colour would mean a write with the wrong grey, colour or alpha.
  EXPECT_EQ(hairs + background, size * size) << "every pixel is a hair or background";
  EXPECT_LE(hairs, kFurPresetHairCount);
  // 30000 throws at 65536 pixels cover about 1 - e^-0.46 of them.
  EXPECT_NEAR(hairs, 24090, 300);
  // Exactly 2 x 30000 draws were consumed.
  MsLcg after(1);
  // Each hair takes two values, so 60000 steps from seed 1 must reach the same state.
  for (int i = 0; i < 2 * kFurPresetHairCount; ++i) after.next();
  EXPECT_EQ(lcg.state, after.state);
}

struct LayerRuleCase {
  int layer, count, hairs;
  int expected_hairs;
  int expected_alpha;
  int expected_grey_byte;
};

TEST(FurLayers, PerLayerRules) {
  const LayerRuleCase cases[] = {
      {0, 8, 30000, 30000, 255, 25},   // grey floor 0.1
      {1, 8, 30000, 26250, 223, 31},   // 0.125 x 255 = 31.875
      {7, 8, 30000, 3750, 31, 223},
      {3, 10, 80000, 56000, 178, 76},  // exact, not 55999
      {9, 10, 80000, 8000, 25, 229},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.layer << " of " << c.count);
    EXPECT_EQ(furLayerHairCount(c.layer, c.count, c.hairs), c.expected_hairs);
    EXPECT_EQ(furLayerHairAlpha(c.layer, c.count), c.expected_alpha);
    // Same double-precision scale and truncation as the fill uses for the background byte.
    EXPECT_EQ(static_cast<int>(furLayerGrey(c.layer, c.count) * 255.0), c.expected_grey_byte);
  }
}

TEST(FurLayers, RefusesEmptyInput) {
  unsigned char px[4] = {1, 2, 3, 4};
  // Null buffer, zero size and zero count each refuse before any write, so px[0] stays 1.
  EXPECT_FALSE(fillFurLayerImage(nullptr, 4, 0, 8, 10, runtimeRand));
  EXPECT_FALSE(fillFurLayerImage(px, 0, 0, 8, 10, runtimeRand));
  EXPECT_FALSE(fillFurLayerImage(px, 1, 0, 0, 10, runtimeRand));
  EXPECT_EQ(px[0], 1);
}

int maxRand() { return 32767; }
int wildRand() { return 100000; }

TEST(FurLayers, HairsStayInsideTheImageForAnyGeneratorValue) {
  const int size = 3;
  std::vector<unsigned char> img(size * size * 4 + 4, 0xEE);
  // Layer 0 of 1 with 5 hairs gives alpha 255; 32767 x 3 / 32768 = 2 and 100000 x 3 / 32768 = 9
  // clamped to 2, so every hair lands at column 2, row 2.
  ASSERT_TRUE(fillFurLayerImage(img.data(), size, 0, 1, 5, maxRand));
  ASSERT_TRUE(fillFurLayerImage(img.data(), size, 0, 1, 5, wildRand));
  // One sentinel pixel after the image catches any write beyond size x size.
  EXPECT_EQ(img[size * size * 4], 0xEE) << "wrote past the image";
  // Top-right pixel is where the largest value lands.
  EXPECT_EQ(img[(size * size - 1) * 4 + 3], 255);
}

TEST(FurShells, EightImagesOverEightyShells) {
  for (int shell = 0; shell < 80; ++shell) {
    // 8 x shell / 80 reduces to shell / 10, so shells 0..9 use image 0 and 70..79 image 7.
    EXPECT_EQ(furShellLayer(shell, 80, 8), shell / 10) << "shell " << shell;
  }
}

TEST(FurShells, ImageIndexNeverLeavesTheArray) {
  // A shell index from a longer loop than the count (as a torn read of the
  // count would give) is clamped, never past the last image.
  EXPECT_EQ(furShellLayer(79, 20, 8), 7);
  EXPECT_EQ(furShellLayer(0, 0, 8), 0);
  EXPECT_EQ(furShellLayer(3, 5, 0), -1);
  // 30 x 19 / 20 = 28.5, truncated to 28.
  EXPECT_EQ(furShellLayer(19, 20, 30), 28);
}

TEST(FurLoad, ReductionSequenceFromThePreset) {
  int shells = 80;
  float length = 6.0f;
  // Each step removes 10 while the count is above 20; 20 then stays.
  const int expected_shells[] = {70, 60, 50, 40, 30, 20, 20, 20, 20, 20, 20, 20};
  for (int step = 0; step < 12; ++step) {
    shells = reducedFurShellCount(shells);
    length = reducedFurLength(length);
    EXPECT_EQ(shells, expected_shells[step]) << "step " << step;
  }
  // 6.0 drops by 0.2 until the first value not above 4.0, then stays.
  EXPECT_LE(length, 4.0f);
  EXPECT_GT(length, 3.75f);
  EXPECT_EQ(reducedFurLength(length), length);
  EXPECT_FLOAT_EQ(reducedFurLength(6.0f), 5.8f);
  EXPECT_FLOAT_EQ(reducedFurLength(reducedFurLength(6.0f)), 5.6f);
}

TEST(FurLoad, FewShellsStay) {
  EXPECT_EQ(reducedFurShellCount(20), 20);
  // 21 is above 20, so it drops straight to 11, below where the preset sequence stops.
  EXPECT_EQ(reducedFurShellCount(21), 11);
  EXPECT_EQ(reducedFurShellCount(5), 5);
}

}  // namespace

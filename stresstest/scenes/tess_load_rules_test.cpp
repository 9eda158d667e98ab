#include "tess_load_rules.h"

#include <gtest/gtest.h>

#include "fur_layer_rules.h"

namespace {

TEST(TessLoadRules, LevelsFallByOneDownToTwo) {
  float level = kTessLevel;
  for (int call = 1; call <= 20; ++call) {
    level = reducedTessLevel(level);
    const float expected = call <= 14 ? 16.0f - call : 2.0f;
    ASSERT_EQ(level, expected) << "after call " << call;
  }
}

TEST(TessLoadRules, FurDonutStepsFromItsDefaults) {
  struct Row {
    int calls;
    int shells;
    float outer;
    float inner;
  };
  const Row table[] = {
      {0, 120, 8, 12}, {1, 110, 7, 11}, {6, 60, 2, 6},  {7, 50, 2, 5},
      {10, 20, 2, 2},  {11, 20, 2, 2},  {30, 20, 2, 2},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.calls);
    TessyFurLoad load = {kTessyFurShellCount, kTessyFurLength, kTessyFurLevelOuter,
                         kTessyFurLevelInner};
    for (int i = 0; i < row.calls; ++i) load = reducedTessyFurLoad(load);
    EXPECT_EQ(load.shell_count, row.shells);
    EXPECT_EQ(load.tess_level_outer, row.outer);
    EXPECT_EQ(load.tess_level_inner, row.inner);
  }
}

TEST(TessLoadRules, FurLengthFallsByATenthUntilItIsOneOrLess) {
  TessyFurLoad load = {kTessyFurShellCount, kTessyFurLength, kTessyFurLevelOuter,
                       kTessyFurLevelInner};
  int steps = 0;
  for (int i = 0; i < 30; ++i) {
    const TessyFurLoad next = reducedTessyFurLoad(load);
    if (next.fur_length != load.fur_length) {
      ++steps;
      EXPECT_GT(load.fur_length, 1.0f);
      EXPECT_NEAR(load.fur_length - next.fur_length, 0.1f, 1e-5f);
    } else {
      EXPECT_LE(load.fur_length, 1.0f);
    }
    load = next;
  }
  // Ten steps of 0.1 in single precision may leave 1.0 a hair above 1.0.
  EXPECT_GE(steps, 10);
  EXPECT_LE(steps, 11);
  EXPECT_GT(load.fur_length, 0.89f);
}

TEST(TessLoadRules, EveryImageServesSevenOrEightOf120Shells) {
  int served[16] = {};
  int last = 0;
  for (int shell = 0; shell < 120; ++shell) {
    const int layer = furShellLayer(shell, 120, 16);
    ASSERT_GE(layer, last) << shell;
    last = layer;
    ++served[layer];
  }
  for (int layer = 0; layer < 16; ++layer) {
    EXPECT_GE(served[layer], 7) << layer;
    EXPECT_LE(served[layer], 8) << layer;
  }
}

// The shell loop may see a shell count the limiter has just lowered; no
// combination may pick an image outside the array.
TEST(TessLoadRules, ShellLayerStaysInsideTheImagesForAnyShellAndCount) {
  for (int count = -1; count <= 130; ++count)
    for (int shell = -2; shell <= 130; ++shell) {
      const int layer = furShellLayer(shell, count, 16);
      ASSERT_GE(layer, 0) << shell << "/" << count;
      ASSERT_LT(layer, 16) << shell << "/" << count;
    }
  EXPECT_EQ(furShellLayer(3, 120, 0), -1);
}

}  // namespace

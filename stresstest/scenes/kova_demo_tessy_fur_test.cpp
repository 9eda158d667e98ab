// The fur donut on the driver: its layer images, what a frame covers, that
// a scanned stress test gives identical frames, its load steps and that a
// failed set-up tears down cleanly.
// NOTE: llvmpipe tessellates on one thread; the frames here are 64 x 64
// with the fewest shells and lowest levels, reached through the scene's own
// load steps.
#include "kova_demo_tessy_fur.h"

#include <cstring>

#include <gtest/gtest.h>

#include "app_state.h"
#include "glframework/artifact_scanner.h"
#include "glframework/test_support.h"
#include "glframework/texture.h"
#include "tess_scene_test_support.h"

namespace {

// Steps from the set-up values to 20 shells and levels 2 / 2.
const int kStepsToLightestLoad = 10;

void lightestLoad(cKOVADemo& scene) {
  for (int i = 0; i < kStepsToLightestLoad; ++i) scene.reduceLoad();
}

TEST(KovaDemoTessyFurLoad, OneStepLowersAllFourValues) {
  cKOVADemoTessyFur scene;
  EXPECT_STREQ(scene.m_name, "KOVA_TessyFur_Test");
  EXPECT_EQ(scene.m_gl_level, 4);
  scene.m_tess_level_inner = 12.0f;  // as the set-up leaves it
  scene.reduceLoad();
  EXPECT_EQ(scene.m_shell_count, 110);
  EXPECT_NEAR(scene.m_fur_length, 1.9f, 1e-6f);
  EXPECT_EQ(scene.m_tess_level_outer, 7.0f);
  EXPECT_EQ(scene.m_tess_level_inner, 11.0f);
  for (int i = 0; i < 30; ++i) scene.reduceLoad();
  EXPECT_EQ(scene.m_shell_count, 20);
  EXPECT_LE(scene.m_fur_length, 1.0f);
  EXPECT_EQ(scene.m_tess_level_outer, 2.0f);
  EXPECT_EQ(scene.m_tess_level_inner, 2.0f);
}

TEST(KovaDemoTessyFurLayers, MadeFreedAndMadeAgain) {
  cKOVADemoTessyFur scene;
  scene.m_layer_texture_size = 8;
  scene.m_hair_count = 5;
  scene.createLayerTextures();
  ASSERT_NE(scene.m_layer_textures, nullptr);
  for (int i = 0; i < scene.m_layer_count; ++i) {
    ASSERT_NE(scene.m_layer_textures[i], nullptr) << i;
    EXPECT_EQ(scene.m_layer_textures[i]->m_width, 8u);
    EXPECT_NE(scene.m_layer_textures[i]->getRGBAData(), nullptr);
  }
  scene.createLayerTextures();  // replaces the first set
  ASSERT_NE(scene.m_layer_textures, nullptr);
  scene.freeLayerTextures();
  EXPECT_EQ(scene.m_layer_textures, nullptr);
  EXPECT_FALSE(scene.uploadLayerTextures());
  scene.freeLayerTextures();  // twice is harmless
}

// A layer image the process cannot have leaves no images behind, where it
// used to leave a gap that the shells drew without hairs.
TEST(KovaDemoTessyFurLayers, OneThatCannotBeHadLeavesNone) {
  cKOVADemoTessyFur scene;
  scene.m_layer_texture_size = 8;
  scene.m_hair_count = 5;
  for (int served : {0, 2, 15}) {
    SCOPED_TRACE(served);
    PixelMemoryLimit limit(8 * 8 * 4, served);
    EXPECT_FALSE(scene.createLayerTextures());
    EXPECT_EQ(limit.refused(), 1) << "no image is asked for after the refusal";
    EXPECT_EQ(scene.m_layer_textures, nullptr);
  }
  EXPECT_TRUE(scene.createLayerTextures());
  scene.freeLayerTextures();
}

class KovaDemoTessyFur : public testing::Test {
 protected:
  TessSceneTestState m_state;
};

TEST_F(KovaDemoTessyFur, SmokeFrameCoversTheDonutAndScansCleanAgainstItself) {
  RgbImage with_torus, without_torus;
  int artifacts = -1;
  int layer_textures = 0;
  const bool ok = runTessScene(new cKOVADemoTessyFur, 3, lightestLoad, [&](cKOVADemo& base) {
    cKOVADemoTessyFur& scene = static_cast<cKOVADemoTessyFur&>(base);
    artifacts = scene.m_scanner->getCurrentCount();
    for (int i = 0; i < scene.m_layer_count; ++i)
      if (scene.m_layer_textures[i] && scene.m_layer_textures[i]->m_texture_id) ++layer_textures;
    with_torus = readBackBuffer(kTessTestSize, kTessTestSize);
    without_torus = frameWithout(scene, scene.m_torus_mesh, kTessTestSize, kTessTestSize);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(m_state.shownBoxes(), 0);
  EXPECT_EQ(artifacts, 0);
  EXPECT_EQ(layer_textures, 16);

  const int covered = differingPixels(with_torus, without_torus);
  const int all = kTessTestSize * kTessTestSize;
  EXPECT_GT(covered, all / 4) << "the donut fills most of the window";
  EXPECT_LT(covered, all) << "but not its hole";
  // The hole in the middle shows the background.
  const int c = kTessTestSize / 2;
  EXPECT_EQ(0, std::memcmp(with_torus.at(c, c), without_torus.at(c, c), 3));
}

// A set-up without layer images is refused, but the frame still never
// draws shells from a missing array: with the images taken away after the
// set-up the frame is the body alone, as with no shells at all.
TEST_F(KovaDemoTessyFur, WithoutLayerImagesTheShellsAreSkipped) {
  RgbImage without_images, without_shells;
  cKOVADemoTessyFur* scene = new cKOVADemoTessyFur;
  const bool ok = runTessScene(scene, 1, lightestLoad, [&](cKOVADemo& base) {
    cKOVADemoTessyFur& donut = static_cast<cKOVADemoTessyFur&>(base);
    cTexture** held = donut.m_layer_textures;
    donut.m_layer_textures = nullptr;
    donut.frame(0.016);
    without_images = readBackBuffer(kTessTestSize, kTessTestSize);
    donut.m_shell_count = 0;
    donut.frame(0.016);
    without_shells = readBackBuffer(kTessTestSize, kTessTestSize);
    donut.m_layer_textures = held;
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(m_state.shownBoxes(), 0);
  EXPECT_EQ(differingPixels(without_images, without_shells), 0) << "shells were drawn without layer images";
}

TEST_F(KovaDemoTessyFur, FailedSetUpTearsDownWithoutLayerImages) {
  // The surface maps fail before the layer images exist.
  g_tess_scene_assets.surface = noPicture;
  EXPECT_FALSE(runTessScene(new cKOVADemoTessyFur, 0, nullptr, nullptr));
  EXPECT_EQ(m_state.shownBoxes(), 1);
}

// The set-up is refused with one box naming the layer image size. The
// images are made larger than any other block of the set-up (the program's
// pictures are at most 1024 x 1024), so that the limit falls on them alone.
TEST_F(KovaDemoTessyFur, ALayerImageThatCannotBeHadRefusesTheTest) {
  const int kLayerSize = 2048;
  cKOVADemoTessyFur* scene = new cKOVADemoTessyFur;
  scene->m_layer_texture_size = kLayerSize;
  scene->m_hair_count = 5;
  PixelMemoryLimit limit(static_cast<size_t>(kLayerSize) * kLayerSize * 4, 2);
  EXPECT_FALSE(runTessScene(scene, 0, nullptr, nullptr));
  EXPECT_EQ(limit.refused(), 1);
  EXPECT_EQ(m_state.shownBoxes(), 1);
  EXPECT_EQ(m_state.lastBoxText(),
            "(KOVA_TessyFur_Test) Unable to allocate the fur layer images for 2048x2048. Test "
            "startup failed.");
}

TEST_F(KovaDemoTessyFur, DriverWithoutOpenGL4GetsTheErrorPath) {
  OpenGL2OnlyDriver driver;
  EXPECT_FALSE(runTessScene(new cKOVADemoTessyFur, 1, nullptr, nullptr));
  EXPECT_EQ(m_state.shownBoxes(), 1);
}

}  // namespace

// The fur scene on a real context, drawn on a flat plate in place of the
// logo so that the covered area can be worked out by hand.
#include "kova_demo_fur.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app_state.h"
#include "fur_layer_rules.h"
#include "glframework/artifact_scanner.h"
#include "glframework/render_target.h"
#include "glframework/test_support.h"
#include "glframework/texture.h"
#include "scene_test_support.h"

namespace {

const int kSize = 128;

struct FurCase {
  const char* name;
  bool animated_background;
  bool toon;
};

// Small layer images on the plate, scanning as a stress test does.
void prepareFurScene(bool animated_background, bool toon) {
  g_scene_assets = plateSceneAssets();
  g_app.fur_layer_texture_count = 4;
  g_app.fur_layer_texture_size = 32;
  g_app.fur_hair_count = 300;
  g_app.fur_length = 6.0f;
  g_app.fur_shell_count = 12;
  g_app.scanner_enabled = true;
  g_app.fur_test_dyn_bkg = animated_background;
  g_app.toon = toon;
  freeFurLayerTextures();
  createFurLayerTextures();
}

class KovaDemoFur : public testing::TestWithParam<FurCase> {
 protected:
  void SetUp() override { prepareFurScene(GetParam().animated_background, GetParam().toon); }
  void TearDown() override { freeFurLayerTextures(); }
  SceneTestState m_state;
};

struct FurFrames {
  bool init_ok = false;
  std::vector<unsigned char> target;
  int current = -1;
  long long total = -1;
  bool layer_textures_uploaded = false;
  bool layer_textures_deleted = false;
};

FurFrames renderFur(int frames) {
  FurFrames out;
  SceneTestWindow window(kSize, kSize);
  runOnRenderThread([&] {
    cKOVADemo* scene = new cKOVADemoFur;
    out.init_ok = scene->init(window.hwnd(), kSize, kSize);
    if (out.init_ok) {
      out.layer_textures_uploaded = g_app.fur_layer_textures[0]->m_texture_id != 0;
      for (int i = 0; i < frames; ++i) {
        g_app.elapsed_time += 1500;  // past the scan interval, and time moves
        scene->frame(0.016);
      }
      out.current = scene->m_scanner->getCurrentCount();
      out.total = scene->m_scanner->getTotalCount();
      scene->m_render_target->readBack(0, true);
      cTexture* t = scene->m_render_target->getColorTexture(0);
      out.target.assign(t->getRGBData(), t->getRGBData() + kSize * kSize * 3);
    }
    scene->terminate();
    out.layer_textures_deleted =
        g_app.fur_layer_textures && g_app.fur_layer_textures[0]->m_texture_id == 0;
    delete scene;
  });
  return out;
}

bool isBlack(const std::vector<unsigned char>& image, int x, int y) {
  const unsigned char* p = &image[(y * kSize + x) * 3];
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

TEST_P(KovaDemoFur, ScanningFramesAreIdenticalAndCoverThePlate) {
  const FurFrames f = renderFur(2);
  ASSERT_TRUE(f.init_ok);
  EXPECT_EQ(m_state.shownBoxes(), 0);
  EXPECT_EQ(f.current, 0);
  EXPECT_EQ(f.total, 0);
  EXPECT_TRUE(f.layer_textures_uploaded);
  EXPECT_TRUE(f.layer_textures_deleted) << "GL names go, the images stay";
  if (GetParam().animated_background) return;  // no black around the plate

  // The plate spans x +-27.5 and y +-20 around the origin, lifted towards
  // the camera by the body offset (4) and the fur (up to 10; 6 for the toon
  // body). Seen from 105 with a 60-degree field it covers about +-30 by
  // +-22 pixels of a 128-pixel frame around its centre, up to +-33 by +-24
  // with the outermost shells.
  const int c = kSize / 2;
  int covered = 0, inner = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int dx = x - c, dy = y - c;
      const bool inside = dx >= -27 && dx < 27 && dy >= -19 && dy < 19;
      const bool outside = dx < -35 || dx >= 35 || dy < -26 || dy >= 26;
      if (inside) {
        ++inner;
        if (!isBlack(f.target, x, y)) ++covered;
      }
      if (outside) {
        ASSERT_TRUE(isBlack(f.target, x, y)) << "outside at " << dx << "," << dy;
      }
    }
  EXPECT_EQ(covered, inner) << "the body covers the plate";
}

INSTANTIATE_TEST_SUITE_P(Variants, KovaDemoFur,
                         testing::Values(FurCase{"Fur", false, false},
                                         FurCase{"AnimatedBackground", true, false},
                                         FurCase{"Toon", false, true}),
                         [](const testing::TestParamInfo<FurCase>& info) {
                           return std::string(info.param.name);
                         });

// One more frame, as the scanner's render target holds it.
std::vector<unsigned char> nextFrame(cKOVADemoFur* scene) {
  g_app.elapsed_time += 1500;
  scene->frame(0.016);
  scene->m_render_target->readBack(0, true);
  cTexture* frame = scene->m_render_target->getColorTexture(0);
  return std::vector<unsigned char>(frame->getRGBData(), frame->getRGBData() + kSize * kSize * 3);
}

// A set-up without layer images is refused, but the frame still never
// draws shells from a missing array nor with no image bound: with the
// images taken away after the set-up the frame is the body alone, as with
// no shells at all.
TEST(KovaDemoFurWithoutLayerImages, DrawsTheBodyAndSkipsTheShells) {
  SceneTestState state;
  prepareFurScene(false, false);
  std::vector<unsigned char> without_images, without_shells;
  bool init_ok = false;
  SceneTestWindow window(kSize, kSize);
  runOnRenderThread([&] {
    cKOVADemoFur* scene = new cKOVADemoFur;
    init_ok = scene->init(window.hwnd(), kSize, kSize);
    if (init_ok) {
      const FurLayerImages held = scene->m_layer_images;
      scene->m_layer_images = FurLayerImages{nullptr, 0};
      without_images = nextFrame(scene);
      scene->m_shell_count = 0;
      without_shells = nextFrame(scene);
      scene->m_layer_images = held;
    }
    scene->terminate();
    delete scene;
  });
  ASSERT_TRUE(init_ok);
  EXPECT_EQ(state.shownBoxes(), 0);
  ASSERT_EQ(without_images.size(), static_cast<size_t>(kSize * kSize * 3));
  EXPECT_FALSE(isBlack(without_images, kSize / 2, kSize / 2)) << "the body is drawn";
  EXPECT_TRUE(without_images == without_shells) << "shells were drawn without layer images";
}

TEST(KovaDemoFurColourMap, PickedLaterLeavesThePlainShellsAlone) {
  SceneTestState state;
  prepareFurScene(false, false);
  // Built without a colour map: the plain shell program samples the layer
  // images on unit 0. A map picked afterwards must not move them.
  std::vector<unsigned char> before, after;
  bool map_loaded = false;
  SceneTestWindow window(kSize, kSize);
  runOnRenderThread([&] {
    cKOVADemoFur* scene = new cKOVADemoFur;
    if (scene->init(window.hwnd(), kSize, kSize)) {
      before = nextFrame(scene);
      g_scene_assets.furColorMap = kProgramSceneAssets.furColorMap;
      g_app.custom_fur_diffuse_map_changed = true;
      after = nextFrame(scene);
      map_loaded = scene->m_fur_diffuse_texture != nullptr;
    }
    scene->terminate();
    delete scene;
  });
  EXPECT_TRUE(map_loaded);
  EXPECT_FALSE(g_app.custom_fur_diffuse_map_changed);
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(before == after) << "the shells changed with a map their program does not use";
  freeFurLayerTextures();
}

TEST(KovaDemoFurLoad, ReduceLoadStepsFromThePreset) {
  cKOVADemoFur scene;
  EXPECT_STREQ(scene.m_name, "KOVA_GPU_Furry_Test");
  EXPECT_EQ(scene.m_gl_level, 2);
  EXPECT_EQ(scene.m_shell_count.load(), 80);
  scene.reduceLoad();
  EXPECT_EQ(scene.m_shell_count.load(), 70);
  EXPECT_FLOAT_EQ(scene.m_fur_length.load(), 5.8f);
  scene.reduceLoad();
  EXPECT_EQ(scene.m_shell_count.load(), 60);
  EXPECT_FLOAT_EQ(scene.m_fur_length.load(), 5.6f);
}

TEST(FurLayerImages, CreatedFromTheRuntimeGeneratorAndPresetFreesThem) {
  SceneTestState state;
  setFurDensityPreset();
  g_app.fur_layer_texture_size = 16;
  g_app.fur_hair_count = 100;
  createFurLayerTextures();
  ASSERT_NE(g_app.fur_layer_textures, nullptr);
  std::vector<unsigned char> expected(16 * 16 * 4);
  std::srand(1);
  for (int i = 0; i < g_app.fur_layer_texture_count; ++i) {
    fillFurLayerImage(expected.data(), 16, i, g_app.fur_layer_texture_count, 100,
                      [] { return std::rand(); });
    cTexture* image = g_app.fur_layer_textures[i];
    ASSERT_EQ(image->m_width, 16u);
    ASSERT_EQ(std::memcmp(image->getRGBAData(), expected.data(), expected.size()), 0) << i;
  }
  // A second call keeps the images it made.
  cTexture** first = g_app.fur_layer_textures;
  createFurLayerTextures();
  EXPECT_EQ(g_app.fur_layer_textures, first);

  setFurDensityPreset();
  EXPECT_EQ(g_app.fur_layer_textures, nullptr);
  EXPECT_EQ(g_app.fur_layer_texture_count, 8);
  EXPECT_EQ(g_app.fur_layer_texture_size, 256);
  EXPECT_EQ(g_app.fur_hair_count, 30000);
  EXPECT_EQ(g_app.fur_length, 6.0f);
  EXPECT_EQ(g_app.fur_shell_count, 80);
}

// A layer image the process cannot have leaves no images at all (the shells
// would be drawn blank); the fur scene then refuses the test with one box
// naming the layer image size, and the next test, with memory back, makes
// its images and runs.
TEST(FurLayerImages, OneThatCannotBeHadRefusesTheTest) {
  const int kLayerBytes = 32 * 32 * 4;  // prepareFurScene's layer size
  const struct {
    const char* what;
    int served;
  } cases[] = {{"the first image refused", 0}, {"the third image refused", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneTestState state;
    prepareFurScene(false, false);
    freeFurLayerTextures();
    {
      PixelMemoryLimit limit(kLayerBytes, c.served);
      EXPECT_FALSE(createFurLayerTextures());
      EXPECT_EQ(limit.refused(), 1) << "no image is asked for after the refusal";
    }
    EXPECT_EQ(g_app.fur_layer_textures, nullptr);

    EXPECT_FALSE(renderFur(1).init_ok);
    EXPECT_EQ(state.shownBoxes(), 1);
    EXPECT_EQ(state.lastBoxText(),
              "(KOVA_GPU_Furry_Test) Unable to allocate the fur layer images for 32x32. Test "
              "startup failed.");

    EXPECT_TRUE(createFurLayerTextures());
    EXPECT_TRUE(renderFur(1).init_ok);
    EXPECT_EQ(state.shownBoxes(), 1);
    freeFurLayerTextures();
  }
}

TEST(FurLayerImages, PresetWaitsForTheSceneThatDrawsFromThem) {
  SceneTestState state;
  g_app.fur_layer_texture_count = 2;
  g_app.fur_layer_texture_size = 4;
  freeFurLayerTextures();
  createFurLayerTextures();
  const FurLayerImages held = acquireFurLayerTextures();
  ASSERT_EQ(held.count, 2);
  setFurDensityPreset();
  EXPECT_EQ(g_app.fur_layer_textures, held.images) << "still drawn from";
  EXPECT_EQ(g_app.fur_layer_texture_count, 8) << "preset values apply at once";
  releaseFurLayerTextures();
  EXPECT_EQ(g_app.fur_layer_textures, nullptr);
}

}  // namespace

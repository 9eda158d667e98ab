// The tessellation scene on the driver: what a frame covers, that a scanned
// stress test gives identical frames, its background's horizon, its load
// steps, its failure paths.
// NOTE: llvmpipe tessellates on one thread; the frames here are small (64 x
// 64, one of 384 x 127) at the lowest levels, reached through the scene's
// own load steps.
#include "kova_demo_tess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app_state.h"
#include "glframework/artifact_scanner.h"
#include "glframework/mesh.h"
#include "tess_scene_test_support.h"

namespace {

// Steps from the set-up levels (16) to the lowest (2).
const int kStepsToLowestLevels = 14;

void lowestLevels(cKOVADemo& scene) {
  for (int i = 0; i < kStepsToLowestLevels; ++i) scene.reduceLoad();
}

TEST(KovaDemoTessLoad, LevelsFallFrom16To2AndStay) {
  cKOVADemoTess scene;
  EXPECT_STREQ(scene.m_name, "KOVA_Tess_Test");
  EXPECT_EQ(scene.m_gl_level, 4);
  for (int call = 1; call <= 16; ++call) {
    scene.reduceLoad();
    const float expected = call <= kStepsToLowestLevels ? 16.0f - call : 2.0f;
    ASSERT_EQ(scene.m_tess_level_outer, expected) << call;
    ASSERT_EQ(scene.m_tess_level_inner, expected) << call;
  }
}

class KovaDemoTess : public testing::Test {
 protected:
  TessSceneTestState m_state;
};

TEST_F(KovaDemoTess, SmokeFrameCoversTheLogoAndScansCleanAgainstItself) {
  RgbImage with_logo, without_logo;
  int artifacts = -1;
  float projection[16] = {}, view[16] = {};
  bool static_background_released = false;
  const bool ok = runTessScene(new cKOVADemoTess, 3, lowestLevels, [&](cKOVADemo& scene) {
    artifacts = scene.m_scanner->getCurrentCount();
    with_logo = readBackBuffer(kTessTestSize, kTessTestSize);
    std::memcpy(projection, scene.m_projection_matrix, sizeof(projection));
    std::memcpy(view, scene.m_view_matrix, sizeof(view));
    static_background_released = scene.m_background_texture == nullptr;
    without_logo = frameWithout(scene, scene.m_logo_mesh, kTessTestSize, kTessTestSize);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(m_state.shownBoxes(), 0);
  EXPECT_EQ(artifacts, 0);
  EXPECT_TRUE(static_background_released);

  const int covered = differingPixels(with_logo, without_logo);
  const int all = kTessTestSize * kTessTestSize;
  EXPECT_GT(covered, all / 10) << "the logo fills a good part of the window";
  EXPECT_LT(covered, all * 9 / 10) << "and leaves the background around it";

  // Far plane 5000; the frame's camera stands at 90, not at 105.
  EXPECT_NEAR(projection[10], -1.0004f, 1e-6f);
  EXPECT_NEAR(projection[14], -2.0004f, 1e-6f);
  EXPECT_EQ(view[14], -90.0f);
}

TEST_F(KovaDemoTess, LogoTangentsAreUnitOrZeroForUnusedVertices) {
  unsigned int vertices = 0;
  int bad = 0;
  float last_two[2][4] = {};
  const bool ok = runTessScene(new cKOVADemoTess, 0, nullptr, [&](cKOVADemo& scene) {
    const cMesh* logo = scene.m_logo_mesh;
    ASSERT_NE(logo, nullptr);
    vertices = logo->m_vertex_count;
    for (unsigned int v = 0; v + 2 < vertices; ++v) {
      const vec4& t = logo->m_tangents[v];
      const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
      if (!(std::fabs(length - 1.0f) < 1e-3f || length == 0.0f)) ++bad;
    }
    for (int k = 0; k < 2; ++k) {
      const vec4& t = logo->m_tangents[vertices - 2 + k];
      const float values[4] = {t.x, t.y, t.z, t.w};
      std::memcpy(last_two[k], values, sizeof(values));
    }
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(vertices, 24191u);
  EXPECT_EQ(bad, 0);
  // No face uses the last two vertices: their tangent is zero, not 0/0.
  for (const auto& t : last_two)
    for (float c : t) EXPECT_EQ(c, 0.0f);
}

// Pixels of row `y` that are not black.
int litPixelsOfRow(const RgbImage& image, int y) {
  int lit = 0;
  for (int x = 0; x < image.width; ++x) lit += image.isColour(x, y, 0, 0, 0) ? 0 : 1;
  return lit;
}

// With the scanner on, a stress test stops the background's time at 0, so
// its horizon is the window's middle line, and at an odd height one row of
// pixels lies exactly on it: there y is 0, and the fade makes the row black
// whatever the plane's lookup (held away from the horizon) samples.
TEST_F(KovaDemoTess, ScannedFrameWithARowOnTheHorizonDrawsThatRowBlack) {
  const int width = 384, height = 127;
  const int horizon = height / 2;
  RgbImage frame, background;
  const bool ok = runTessScene(
      new cKOVADemoTess, 1, lowestLevels,
      [&](cKOVADemo& scene) {
        frame = readBackBuffer(width, height);
        background = frameWithout(scene, scene.m_logo_mesh, width, height);
      },
      width, height);
  ASSERT_TRUE(ok);
  EXPECT_EQ(m_state.shownBoxes(), 0);

  int beside_logo = 0;
  for (int x = 0; x < width; ++x) {
    const unsigned char* with_logo = frame.at(x, horizon);
    if (std::memcmp(with_logo, background.at(x, horizon), 3) != 0) continue;
    ++beside_logo;
    EXPECT_TRUE(frame.isColour(x, horizon, 0, 0, 0))
        << "pixel " << x << " of the horizon row is " << int(with_logo[0]) << ", " << int(with_logo[1]) << ", "
        << int(with_logo[2]);
  }
  EXPECT_GT(beside_logo, width / 4) << "the logo leaves the ends of the horizon row to the background";
  // The background is drawn: the rows nearest the viewer show its picture.
  EXPECT_GT(litPixelsOfRow(background, 0), width / 2);
  EXPECT_GT(litPixelsOfRow(background, height - 1), width / 2);
}

SceneBlob realSurface() { return kProgramTessSceneAssets.surface(); }
SceneBlob realNormals() { return kProgramTessSceneAssets.normalMap(); }

TEST_F(KovaDemoTess, MissingSurfacePicturesEndTheSetUpWithTheirMessage) {
  struct Case {
    const char* what;
    TessSceneAssets assets;
  };
  const Case cases[] = {
      {"no colour map", {noPicture, noPicture, realNormals}},
      {"no normal map", {noPicture, realSurface, noPicture}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_tess_scene_assets = c.assets;
    const int boxes_before = m_state.shownBoxes();
    EXPECT_FALSE(runTessScene(new cKOVADemoTess, 0, nullptr, nullptr));
    EXPECT_EQ(m_state.shownBoxes(), boxes_before + 1);
  }
}

TEST_F(KovaDemoTess, MissingBackgroundPictureDrawsNoBackground) {
  g_tess_scene_assets.background = noPicture;
  bool has_map = true;
  EXPECT_TRUE(runTessScene(new cKOVADemoTess, 1, lowestLevels, [&](cKOVADemo& scene) {
    has_map = static_cast<cKOVADemoTess&>(scene).m_background_map;
  }));
  EXPECT_FALSE(has_map);
  EXPECT_EQ(m_state.shownBoxes(), 0);
}

TEST_F(KovaDemoTess, DriverWithoutOpenGL4GetsTheErrorPath) {
  OpenGL2OnlyDriver driver;
  EXPECT_FALSE(runTessScene(new cKOVADemoTess, 1, nullptr, nullptr));
  EXPECT_EQ(m_state.shownBoxes(), 1);
}

}  // namespace

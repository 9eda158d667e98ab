// The scene settings of slots 29 and 33 to 35: grid, fast rendering and
// iterations are written as given; a negative iteration count, a
// non-finite epsilon, mu or light, and a camera without a direction are
// refused with one line each, the values they would replace kept; every
// camera taken, straight above or below its target too, gets a full basis.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "demo_lib.h"
#include "julia_camera_test_support.h"
#include "log_capture.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Row {
  int shadow, super_sampling, fast, iterations;
  float epsilon;
  int show;
  bool iterations_taken, epsilon_taken;
};

TEST(JuliaRenderParams, RowsAreWrittenAsGivenButANegativeCountOrANonFiniteEpsilon) {
  const Row rows[] = {
      // Cheap however many samples x iterations they ask for.
      {1, 4, 0, 100, 0.00225f, 0, true, true},
      {1, 1, 1, 2000, 0.00225f, 1, true, true},
      {1, 2, 0, 257, 0.00225f, 0, true, true},
      {1, 1, 1, 100000, 0.00225f, 0, true, true},
      {1, 8, 0, 20, 0.00225f, 0, true, true},
      // Dear (every ray marches all its steps), yet a frame ends.
      {1, 8, 0, 16, -1e30f, 0, true, true},
      {1, 8, 0, 16, -1.0f, 1, true, true},
      {1, 8, 0, 16, 1e-30f, 0, true, true},
      {1, 4, 0, 64, -1.0f, 0, true, true},
      {1, 100, 0, 2000000000, 1e30f, 0, true, true},
      {0, 0, 0, 0, 0.0f, 0, true, true},
      {1, -5, 7, INT_MAX, -0.0f, 0, true, true},
      // Refused: no meaning, or a frame that never ends.
      {1, 1, 0, -1, kNaN, 0, false, false},
      {1, 2, 1, 2000000000, kNaN, 1, true, false},
      {1, 2, 1, 10, kInf, 0, true, false},
      {1, 2, 1, 10, -kInf, 1, true, false},
      {1, 2, 1, -1, 0.01f, 0, false, true},
      {1, 8, 0, INT_MIN, 0.01f, 0, false, true},
  };
  DemoLib plugin;
  const RenderingConfig& c = plugin.julia().config();
  for (const Row& r : rows) {
    const std::string row = std::to_string(r.shadow) + ", " + std::to_string(r.super_sampling) +
                            ", " + std::to_string(r.fast) + ", " + std::to_string(r.iterations) +
                            ", " + std::to_string(r.epsilon);
    plugin.julia4d_update_render_params(0, 3, 0, 7, 0.5f, 0);
    LogCapture log;
    plugin.julia4d_update_render_params(r.shadow, r.super_sampling, r.fast, r.iterations,
                                        r.epsilon, r.show);
    EXPECT_EQ(c.enableShadow, r.shadow) << row;
    EXPECT_EQ(c.superSamplingSize, r.super_sampling) << row;
    EXPECT_EQ(c.actvateFastRendering, r.fast) << row;
    EXPECT_EQ(c.maxIterations, r.iterations_taken ? static_cast<unsigned>(r.iterations) : 7u) << row;
    EXPECT_EQ(c.epsilon, r.epsilon_taken ? r.epsilon : 0.5f) << row;
    const std::size_t refused = (r.iterations_taken ? 0 : 1) + (r.epsilon_taken ? 0 : 1);
    EXPECT_EQ(log.lines().size(), refused) << row;
  }
}

TEST(JuliaRenderParams, TheLinesNameWhatWasRefusedAndKept) {
  DemoLib plugin;
  LogCapture log;
  plugin.julia4d_update_render_params(1, 1, 0, -1, kNaN, 0);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Julia4D iterations refused: -1 is negative; 10 kept.",
                             "Julia4D epsilon refused: not a finite number; 0.00225 kept."}));
}

// Mu and light: a value that is not finite keeps the previous set whole.
TEST(JuliaSceneParams, NonFiniteMuAndLightAreRefusedWithOneLineEach) {
  DemoLib plugin;
  const RenderingConfig& c = plugin.julia().config();
  const float mu[4] = {-0.3f, -0.6f, 0.11f, 0.4f};
  const float light[3] = {1, 2, 3};
  plugin.julia4d_update_mu_params(&mu);
  plugin.julia4d_update_light_params(&light);
  const float bad_mus[][4] = {{kNaN, kNaN, kNaN, kNaN}, {0, 0, 0, kNaN}, {kInf, 0, 0, 0},
                              {0, -kInf, 0, 0}};
  for (const auto& bad : bad_mus) {
    LogCapture log;
    plugin.julia4d_update_mu_params(&bad);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.mu[k], mu[k]) << k;
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "Julia4D mu refused: not finite numbers; (-0.3, -0.6, 0.11, 0.4) kept."});
  }
  const float bad_lights[][3] = {{kNaN, 0, 0}, {0, kInf, 0}, {0, 0, -kInf}};
  for (const auto& bad : bad_lights) {
    LogCapture log;
    plugin.julia4d_update_light_params(&bad);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.light[k], light[k]) << k;
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Julia4D light refused: not finite numbers; (1, 2, 3) kept."});
  }
  const float far_mu[4] = {1e30f, -1e30f, 0, 3e38f};
  const float far_light[3] = {-3e38f, 0, 3e38f};
  LogCapture log;
  plugin.julia4d_update_mu_params(&far_mu);
  plugin.julia4d_update_light_params(&far_light);
  EXPECT_EQ(c.mu[3], 3e38f) << "finite values are written";
  EXPECT_EQ(c.light[0], -3e38f);
  EXPECT_TRUE(log.lines().empty());
}

struct CameraRow {
  float origin[3], target[3];
  const char* line;  // null: taken
};

// Every camera taken has a full basis; the others keep the camera (origin,
// target and basis) with one line.
TEST(JuliaSceneParams, ACameraWithoutADirectionIsRefusedAndEveryOtherHasAFullBasis) {
  const char* const not_finite = "Julia4D camera refused: not finite numbers.";
  const CameraRow rows[] = {
      {{kNaN, 0, 4}, {0, 0, 0}, not_finite},
      {{0, 0, 4}, {0, kInf, 0}, not_finite},
      {{-kInf, 0, 0}, {0, 0, 0}, not_finite},
      {{1, 2, 3}, {1, 2, 3}, "Julia4D camera refused: the origin equals the target."},
      {{3e38f, 0, 0}, {-3e38f, 0, 0},
       "Julia4D camera refused: the target is past the float range from the origin."},
      {{0, 0, 1e20f}, {0, 0, 0}, nullptr},
      {{0, 0, 1e-30f}, {0, 0, 0}, nullptr},
      {{3e38f, 0, 0}, {0, 0, 0}, nullptr},
      // Straight above and below the target, near and far.
      {{0, 1, 0}, {0, 0, 0}, nullptr},
      {{0, -1, 0}, {0, 0, 0}, nullptr},
      {{0, 1e20f, 0}, {0, 0, 0}, nullptr},
      {{0, -1e20f, 0}, {0, 0, 0}, nullptr},
      {{0, 1e-30f, 0}, {0, 0, 0}, nullptr},
      {{0, -1e-30f, 0}, {0, 0, 0}, nullptr},
      {{2, 7, -3}, {2, 4, -3}, nullptr},
      {{0, 2.5f, 0}, {0, 2.5f - 1e20f, 0}, nullptr},
      {{0, 1, 1e-40f}, {0, 0, 0}, nullptr},  // off vertical by less than a float's normal range
  };
  for (const CameraRow& r : rows) {
    char text[160];
    std::snprintf(text, sizeof(text), "(%g, %g, %g) to (%g, %g, %g)", r.origin[0], r.origin[1],
                  r.origin[2], r.target[0], r.target[1], r.target[2]);
    const std::string row = text;
    DemoLib plugin;
    const RenderingConfig& c = plugin.julia().config();
    const RenderingCamera before = c.camera;
    LogCapture log;
    plugin.julia4d_update_camera_params(&r.origin, &r.target);
    if (r.line != nullptr) {
      EXPECT_EQ(std::memcmp(&c.camera, &before, sizeof(before)), 0) << row;
      EXPECT_EQ(log.lines(), std::vector<std::string>{r.line}) << row;
    } else {
      EXPECT_EQ(c.camera.orig[2], r.origin[2]) << row;
      EXPECT_TRUE(log.lines().empty()) << row;
    }
    // Before any init the picture has no size: the right vector keeps 0.51.
    julia_camera::expect_full_basis(c.camera, 0.51f, row);
  }
}

// A camera straight above its target turns on from one just off vertical on
// the side of +z, rather than jumping a quarter turn.
TEST(JuliaSceneParams, AVerticalCameraHasTheBasisOfOneJustOffVertical) {
  const float target[3] = {0, 0, 0};
  const float above[3] = {0, 5, 0}, off_vertical[3] = {0, 5, 1e-4f};
  DemoLib vertical, tilted;
  vertical.julia4d_update_camera_params(&above, &target);
  tilted.julia4d_update_camera_params(&off_vertical, &target);
  const RenderingCamera& a = vertical.julia().config().camera;
  const RenderingCamera& b = tilted.julia().config().camera;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(a.x[k], b.x[k], 1e-4f) << k;
    EXPECT_NEAR(a.y[k], b.y[k], 1e-4f) << k;
  }
}

}  // namespace

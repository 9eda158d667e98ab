// The render settings of slot 29: a non-finite epsilon and a sampling whose
// samples x iterations pass the budget are refused with one line each, the
// values they would replace kept; the other values of the row are written.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "demo_lib.h"
#include "log_capture.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Row {
  int shadow, super_sampling, fast, iterations;
  float epsilon;
  int show;
  bool sampling_taken, epsilon_taken;
};

TEST(JuliaRenderParams, RefusedValuesKeepThePreviousOnes) {
  const Row rows[] = {
      {1, 1, 0, -1, kNaN, 0, false, false},
      {1, 2, 1, 2000000000, kNaN, 1, false, false},
      {1, 2, 1, 10, kInf, 0, true, false},
      {1, 2, 1, 10, -kInf, 1, true, false},
      {1, 2, 1, -1, 0.01f, 0, false, true},
      {1, 2, 1, INT_MIN, 0.01f, 0, false, true},
      {1, 2, 1, 1025, 0.0f, 0, false, true},
      {1, 2, 1, 1024, -1.0f, 0, true, true},
      {1, 2, 1, 0, 0.01f, 0, true, true},
      {1, 8, 0, 16, 0.01f, 1, true, true},
      {1, 8, 0, 17, 0.01f, 0, false, true},
      {1, 100, 0, 16, 1e30f, 0, true, true},   // the kernel's grid stops at 8
      {1, 100, 0, 17, 0.01f, 0, false, true},
      {1, 2, 0, 256, 0.01f, 0, true, true},    // 2 x 2 samples
      {1, 2, 0, 257, 0.01f, 0, false, true},
      {1, 0, 0, 1024, 0.01f, 0, true, true},   // a grid below 1 is one sample
      {1, 8, 1, 1024, 0.01f, 0, true, true},   // fast rendering: one sample
  };
  DemoLib plugin;
  const RenderingConfig& c = plugin.julia().config();
  for (const Row& r : rows) {
    const std::string row = std::to_string(r.super_sampling) + ", " + std::to_string(r.fast) +
                            ", " + std::to_string(r.iterations) + ", " + std::to_string(r.epsilon);
    plugin.julia4d_update_render_params(0, 3, 0, 7, 0.5f, 0);
    LogCapture log;
    plugin.julia4d_update_render_params(r.shadow, r.super_sampling, r.fast, r.iterations,
                                        r.epsilon, r.show);
    EXPECT_EQ(c.enableShadow, r.shadow) << row;
    EXPECT_EQ(c.superSamplingSize, r.sampling_taken ? r.super_sampling : 3) << row;
    EXPECT_EQ(c.actvateFastRendering, r.sampling_taken ? r.fast : 0) << row;
    EXPECT_EQ(c.maxIterations, r.sampling_taken ? static_cast<unsigned>(r.iterations) : 7u) << row;
    EXPECT_EQ(c.epsilon, r.epsilon_taken ? r.epsilon : 0.5f) << row;
    const std::size_t refused = (r.sampling_taken ? 0 : 1) + (r.epsilon_taken ? 0 : 1);
    EXPECT_EQ(log.lines().size(), refused) << row;
  }
}

TEST(JuliaRenderParams, TheLinesNameWhatWasRefusedAndKept) {
  DemoLib plugin;
  LogCapture log;
  plugin.julia4d_update_render_params(1, 1, 0, -1, kNaN, 0);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "Julia4D sampling refused: -1 iterations at 1 samples a pixel (at most 1024 "
                "iterations x samples); 10 iterations kept.",
                "Julia4D epsilon refused: not a finite number; 0.00225 kept."}));
}

}  // namespace

// Frames of the two tessellation scenes whose height-map read in the
// evaluation stage once went through the map's anisotropic sampler: on
// llvmpipe that walked a footprint made of unrelated vertices, and single
// frames took seconds to minutes. They must draw in about the time of the
// frames beside them.
#include <gtest/gtest.h>

#include <vector>

#include "app_state.h"
#include "kova_demo_tess.h"
#include "kova_demo_tessy_fur.h"
#include "tess_scene_test_support.h"

namespace {

struct SlowFrameCase {
  const char* what;
  bool donut;       // "Furry-Tessy Donut", else "Tessy KOVA"
  int load_steps;   // load-limiter steps taken first
  int width, height;
  std::vector<unsigned int> usual;  // ms of test time
  std::vector<unsigned int> slow;
};

class TessHeightFrames : public testing::Test {
 protected:
  TessHeightFrames() {
    g_app.scanner_enabled = false;  // object and background move
    g_app.post_processing = true;
  }
  TessSceneTestState m_state;
};

// Found by sweeping each scene's frames over test time, with the map read
// through its sampler: the donut at its lowest load, 256 x 256, 4.0 s took
// 144 s (0.6 s beside it, 0.2 s now); the logo at levels 9/9, 256 x 256,
// 0.256 s took 16.9 s (1 s beside it, 0.6 s now).
TEST_F(TessHeightFrames, FramesOnceSlowFromTheHeightReadDrawInBoundedTime) {
  const SlowFrameCase cases[] = {
      {"Furry-Tessy Donut", true, 16, 256, 256, {3000, 5000}, {4000}},
      {"Tessy KOVA", false, 7, 256, 256, {1000, 2000}, {256}},
  };
  for (const SlowFrameCase& c : cases) {
    cKOVADemo* scene = c.donut ? static_cast<cKOVADemo*>(new cKOVADemoTessyFur) : new cKOVADemoTess;
    const bool ok = runTessScene(
        scene, 0,
        [&](cKOVADemo& s) {
          for (int i = 0; i < c.load_steps; ++i) s.reduceLoad();
        },
        [&](cKOVADemo& s) { drawUnderWatchdog(s, c.what, c.usual, c.slow); }, c.width, c.height);
    EXPECT_TRUE(ok) << c.what;
  }
  EXPECT_EQ(m_state.shownBoxes(), 0);
}

}  // namespace

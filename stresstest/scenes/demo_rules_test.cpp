/*
 * Table-driven checks of the scene base class's pure rules: when a scan is due, how a scan
 * interval in milliseconds becomes timer units, the background draw size and the benchmark bar
 * length, each case giving inputs and the exact expected result.
 */
#include "demo_rules.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

// 2000 - 1000 = 1000 is not more than 1000, so only 2001 is due; even an interval of 0 needs one
// unit to pass.
TEST(DemoRules, ScanNeedsStrictlyMoreThanTheInterval) {
  EXPECT_FALSE(scanDue(2000, 1000, 1000));
  EXPECT_TRUE(scanDue(2001, 1000, 1000));
  EXPECT_FALSE(scanDue(0, 0, 0));
  EXPECT_TRUE(scanDue(1, 0, 0));
  // A timer restart leaves elapsed below the last check: unsigned difference.
  EXPECT_TRUE(scanDue(5, 1000, 1000));
}

// 1500.7 truncates to 1500 ms, or 1500700 us when scaled first; 3e6 ms becomes 3e9 us, past the
// int range, so INT_MAX.
TEST(DemoRules, ScanIntervalUnits) {
  struct Case {
    float ms;
    bool us;
    int units;
  } cases[] = {
      {1000.0f, false, 1000}, {1500.7f, false, 1500}, {1500.7f, true, 1500700},
      {0.0f, true, 0},        {-5.0f, false, 0},      {3e9f, false, INT_MAX},
      {3e6f, true, INT_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanIntervalUnits(c.ms, c.us), c.units) << c.ms << (c.us ? " us" : " ms");
  }
}

// Wide 2000x1000 scales by 800 / 2000 = 0.4 to 800x400; tall 500x1000 by 600 / 1000 = 0.6 to
// 300x600; the square uses the height, 600 / 1024 x 1024 = 600.
TEST(DemoRules, BackgroundDrawSize) {
  struct Case {
    int ww, wh, iw, ih;
    bool keep;
    int dw, dh;
  } cases[] = {
      {800, 600, 2000, 1000, true, 800, 400},    // wide image: window width
      {800, 600, 500, 1000, true, 300, 600},     // tall image: window height
      {800, 600, 1024, 1024, true, 600, 600},    // square counts as not wider
      {800, 600, 2000, 1000, false, 800, 600},   // fills the window
      {800, 600, 0, 0, true, 800, 600},          // no image size: fill
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    backgroundDrawSize(c.ww, c.wh, c.iw, c.ih, c.keep, &w, &h);
    EXPECT_EQ(w, c.dw) << c.iw << "x" << c.ih;
    EXPECT_EQ(h, c.dh) << c.iw << "x" << c.ih;
  }
}

// 1.5 s of a 3 s phase on 512 pixels gives 1.5 x 512 / 3 = 256; a zero-length phase gives the full
// 512.
TEST(DemoRules, ProgressBarLength) {
  EXPECT_FLOAT_EQ(progressBarLength(0.0, 512, 60.0), 0.0f);
  EXPECT_FLOAT_EQ(progressBarLength(60.0, 512, 60.0), 512.0f);
  EXPECT_FLOAT_EQ(progressBarLength(1.5, 512, 3.0), 256.0f);
  EXPECT_FLOAT_EQ(progressBarLength(1.0, 512, 0.0), 512.0f);
}

}  // namespace

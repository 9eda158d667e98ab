#include "screen_position.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A 1600 x 1200 monitor with a 40-pixel task bar along its bottom, and a
// 1920 x 1080 one to its right; a 400 x 300 window.
constexpr RECT kLayout[] = {{0, 0, 1600, 1160}, {1600, 0, 3520, 1040}};
constexpr int kWidth = 400;
constexpr int kHeight = 300;

TEST(ScreenPosition, AWindowShowsWhereItCoversAPixelOfAWorkArea)
{
    struct Case {
        const char* name;
        int x, y;
        int monitors;   // of kLayout, from the first
        bool shows;
    };
    const Case cases[] = {
        {"on the first monitor", 20, 200, 1, true},
        {"at the work area's corner", 0, 0, 1, true},
        {"one pixel in past the right edge", 1599, 100, 1, true},
        {"one pixel in past the left edge", -399, 100, 1, true},
        {"one pixel in past the top", 100, -299, 1, true},
        {"one pixel in past the bottom", 100, 1159, 1, true},
        {"touching the right edge", 1600, 100, 1, false},
        {"touching the left edge", -400, 100, 1, false},
        {"touching the top", 100, -300, 1, false},
        {"only over the task bar", 100, 1170, 1, false},
        {"off to the right", 5000, 200, 1, false},
        {"off to the left", -5000, 200, 1, false},
        {"off above", 20, -5000, 1, false},
        {"off below", 20, 5000, 1, false},
        {"an unplugged monitor's corner", 5000, 5000, 1, false},
        {"on the second monitor", 2000, 100, 2, true},
        {"on the second monitor once unplugged", 2000, 100, 1, false},
        {"across both monitors", 1500, 100, 2, true},
        {"below the shorter second monitor", 2000, 1100, 2, false},
        {"at the largest int", INT_MAX, INT_MAX, 2, false},
        {"at the smallest int", INT_MIN, INT_MIN, 2, false},
        {"no monitor at all", 20, 200, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowMeetsAWorkArea(c.x, c.y, kWidth, kHeight, kLayout, c.monitors), c.shows) << c.name;
}

} // namespace

/*
 * Tests windowShowsAPieceOnOneWorkArea through the shows helper, which scales kShownPieceLong and
 * kShownPieceShort by a DPI factor. One table moves a 400 x 300 window across the edges of a
 * two-monitor layout. Another places the 400 x 480 main dialog on a single monitor at 96 and 144
 * DPI. The last test covers windows smaller than the piece.
 */
#include "screen_position.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A 1600 x 1200 monitor with a 40-pixel task bar along its bottom, and a
// 1920 x 1080 one to its right; a 400 x 300 window.
constexpr RECT kLayout[] = {{0, 0, 1600, 1160}, {1600, 0, 3520, 1040}};
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// The scaled piece is truncated to int: 1.5 gives 96 x 48 and 1.0 gives 64 x 32.
bool shows(int x, int y, int width, int height, const RECT* areas, int count, float scale = 1.0f)
{
    return windowShowsAPieceOnOneWorkArea(x, y, width, height, static_cast<int>(kShownPieceLong * scale),
                                          static_cast<int>(kShownPieceShort * scale), areas, count);
}

TEST(ScreenPosition, AWindowShowsWhereAPieceOfItLiesOnOneWorkArea)
{
    struct Case {
        const char* name;
        int x, y;
        int monitors;   // of kLayout, from the first
        bool shows;
    };
    // Worked example: x = 1568 spans 1568..1968, which shares 32 columns and all 300 rows with the
    // first area. That fits the upright 32 x 64 piece, while 1569 leaves only 31 columns. "a 63 x
    // 32 corner" shares 63 x 32 and so fits neither 64 x 32 nor 32 x 64. "a 20-pixel strip on each
    // monitor" shares 20 x 140 with the first area and 380 x 20 with the second. At INT_MAX the
    // far edge is computed in 64 bits, so it cannot wrap back onto a screen.
    const Case cases[] = {
        {"on the first monitor", 20, 200, 1, true},
        {"at the work area's corner", 0, 0, 1, true},
        // A sliver can be neither seen nor taken hold of.
        {"one pixel in past the right edge", 1599, 100, 1, false},
        {"one pixel in past the left edge", -399, 100, 1, false},
        {"one pixel in past the top", 100, -299, 1, false},
        {"one pixel in past the bottom", 100, 1159, 1, false},
        {"a 31-pixel strip past the right edge", 1569, 100, 1, false},
        {"a 32-pixel strip past the right edge", 1568, 100, 1, true},
        {"a 32-pixel strip past the left edge", -368, 100, 1, true},
        {"a 32-pixel row past the top", 100, -268, 1, true},
        {"a 31-pixel row past the bottom", 100, 1129, 1, false},
        {"a 32-pixel row past the bottom", 100, 1128, 1, true},
        {"a 64 x 32 corner", 1536, 1128, 1, true},
        {"a 32 x 64 corner", -368, -236, 1, true},
        {"a 63 x 32 corner", 1537, 1128, 1, false},
        {"a 40 x 40 corner", 1560, 1120, 1, false},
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
        // Two slivers, one on each monitor, are no piece on either.
        {"a 20-pixel strip on each monitor", 1580, 1020, 2, false},
        {"below the shorter second monitor", 2000, 1100, 2, false},
        {"at the largest int", INT_MAX, INT_MAX, 2, false},
        {"at the smallest int", INT_MIN, INT_MIN, 2, false},
        {"no monitor at all", 20, 200, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shows(c.x, c.y, kWidth, kHeight, kLayout, c.monitors), c.shows) << c.name;
}

// The main dialog (400 x 480 at 96 DPI, 600 x 720 at 144 DPI, where the
// piece grows with it) on one 1280 x 1024 monitor without a task bar.
TEST(ScreenPosition, TheMainDialogKeepsAPositionThatShowsAPieceOfItOnly)
{
    constexpr RECT kScreen[] = {{0, 0, 1280, 1024}};
    struct Case {
        const char* name;
        int x, y;
        float scale;
        bool shows;
    };
    // At 144 DPI the piece is 96 x 48. x = 1232 leaves 48 of the 600 columns on the screen, enough
    // for the upright 48 x 96, while 1233 leaves 47.
    const Case cases[] = {
        {"its see-through corner, 3 x 3", 1277, 1021, 1.0f, false},
        {"a 1-pixel row at the bottom", 400, 1023, 1.0f, false},
        {"a 10-pixel strip at the right", 1270, 300, 1.0f, false},
        {"its header, 32 pixels deep, at the bottom", 400, 992, 1.0f, true},
        {"a 32-pixel strip at the right", 1248, 300, 1.0f, true},
        {"a 64 x 32 corner", 1216, 992, 1.0f, true},
        {"where it opens by default", 20, 200, 1.0f, true},
        {"a 47-pixel strip at 144 DPI", 1233, 300, 1.5f, false},
        {"a 48-pixel strip at 144 DPI", 1232, 300, 1.5f, true},
    };
    for (const Case& c : cases) {
        // A scale of 1.5 gives 600 x 720.
        const int width = static_cast<int>(400 * c.scale), height = static_cast<int>(480 * c.scale);
        EXPECT_EQ(shows(c.x, c.y, width, height, kScreen, 1, c.scale), c.shows) << c.name;
    }
}

TEST(ScreenPosition, AWindowSmallerThanThePieceMustShowThatSideWhole)
{
    constexpr RECT kScreen[] = {{0, 0, 1280, 1024}};
    // For a 20 x 20 window the piece shrinks to 20 x 20 in both orientations, so all 20 columns
    // must be on screen; at 1261 only 19 are.
    EXPECT_TRUE(shows(1260, 100, 20, 20, kScreen, 1)) << "all of a 20 x 20 window";
    EXPECT_FALSE(shows(1261, 100, 20, 20, kScreen, 1)) << "19 of its 20 columns";
    // A width or height of zero is refused before any work area is looked at.
    EXPECT_FALSE(shows(100, 100, 0, 0, kScreen, 1)) << "a window without pixels";
}

} // namespace

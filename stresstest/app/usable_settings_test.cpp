#include "usable_settings.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// "+" and "-" of the settings dialog and the test window's keypad.
TEST(UsableSettings, TheDelayStepsByOneWithinZeroAndTheIntRange)
{
    const struct {
        int delay;
        int raised;
        int lowered;
    } cases[] = {
        {0, 1, 0}, {1, 2, 0}, {20000, 20001, 19999}, {INT_MAX - 1, INT_MAX, INT_MAX - 2},
        {INT_MAX, INT_MAX, INT_MAX - 1}, {-5, -4, -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.raised, delayRaisedByOne(c.delay)) << c.delay;
        EXPECT_EQ(c.lowered, delayLoweredByOne(c.delay)) << c.delay;
    }
}

} // namespace

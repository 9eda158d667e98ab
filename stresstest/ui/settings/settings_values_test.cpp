/*
 * Checks the fixed layout of the size list and both value-to-item lookups, including the items
 * they fall back to.
 */
#include "settings/settings_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Spot checks at blank, separator, first and last items pin the indices that resolutionItem
// returns.
TEST(SettingsValues, TheSizeListHoldsItsItemsInOrder)
{
    EXPECT_STREQ(kResolutionItems[0], "Custom");
    EXPECT_STREQ(kResolutionItems[1], "");
    EXPECT_STREQ(kResolutionItems[2], "-------- [ 1/1 ]-");
    EXPECT_STREQ(kResolutionItems[17], "-------- [ 16/9 ]-");
    EXPECT_STREQ(kResolutionItems[33], "800x600");
    EXPECT_STREQ(kResolutionItems[kResolutionItemCount - 1], "2048x1536");
}

TEST(SettingsValues, ASizeSelectsItsItemElseCustom)
{
    // 600x800 is 800x600 swapped and 0x0 is not listed, so both fall back to "Custom". The item
    // text, not the index, is compared.
    const struct {
        int width, height;
        const char* item;
    } cases[] = {
        {800, 600, "800x600"}, {512, 512, "512x512"}, {1920, 1080, "1920x1080"},
        {700, 500, "Custom"},  {600, 800, "Custom"},  {0, 0, "Custom"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(kResolutionItems[resolutionItem(c.width, c.height)], c.item) << c.width << "x" << c.height;
}

TEST(SettingsValues, ScannerPeriodsWithoutAnItemShow2000)
{
    const struct {
        float interval;
        int item;
    } cases[] = {{500.0f, 0}, {1000.0f, 1}, {1500.0f, 2}, {2000.0f, 3}, {750.0f, 3}, {1500.5f, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(scannerIntervalItem(c.interval), c.item) << c.interval;
}

} // namespace

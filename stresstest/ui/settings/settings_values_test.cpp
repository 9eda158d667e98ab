#include "settings/settings_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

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

TEST(SettingsValues, OnlySizeItemsNameASize)
{
    int width = -1, height = -1;
    EXPECT_TRUE(resolutionOfItem("1365x768", &width, &height));
    EXPECT_EQ(width, 1365);
    EXPECT_EQ(height, 768);
    for (const char* item : {"Custom", "", "-------- [ 16/10 ]-", "800x", "800x600junk", "0x0"})
        EXPECT_FALSE(resolutionOfItem(item, &width, &height)) << item;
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

TEST(SettingsValues, TypedNumbersAreCheckedWithTheOptionsFileRanges)
{
    const struct {
        const char* key;
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {"gpu_temp_threshold", "95", true, 95.0},
        {"gpu_temp_threshold", "500", false, 0},
        {"gpu_temp_threshold", "0", false, 0},
        {"tone_down_delay_ms", "-5", false, 0},
        {"tone_down_delay_ms", " 40 ", true, 40.0},
        {"width", "2000", true, 2000.0},
        {"width", "8", false, 0},
        {"height", "12x", false, 0},
        {"stress_test_max_artifacts_value", "", false, 0},
        {"stress_test_max_duration_value_sec", "86400", true, 86400.0},
        {"fullscreen", "1", false, 0},   // not a number setting
    };
    for (const auto& c : cases) {
        double value = -1.0;
        std::string refusal;
        EXPECT_EQ(checkTypedSetting(c.key, "Field", c.text, 7.0, &value, &refusal), c.accepted)
            << c.key << "=" << c.text;
        if (c.accepted) {
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(refusal.empty());
        } else {
            EXPECT_EQ(refusal.rfind("Field: \"", 0), 0u) << refusal;
            EXPECT_NE(refusal.find("7 kept."), std::string::npos) << refusal;
        }
    }
}

TEST(SettingsValues, ARefusalNamesFieldTextRangeAndKeptValue)
{
    double value = 0.0;
    std::string refusal;
    EXPECT_FALSE(checkTypedSetting("gpu_temp_threshold", "Max GPU temp", "500", 100.0, &value, &refusal));
    EXPECT_EQ(refusal, "Max GPU temp: \"500\" is not a number from 1 to 200; 100 kept.");
    // What was typed is cut short and kept on one line.
    const std::string long_text = std::string(100, '9') + "\n";
    EXPECT_FALSE(checkTypedSetting("width", "Width", long_text.c_str(), 512.0, &value, &refusal));
    EXPECT_EQ(refusal.find('\n'), std::string::npos);
    EXPECT_LT(refusal.size(), 120u);
}

} // namespace

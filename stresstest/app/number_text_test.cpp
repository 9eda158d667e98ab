#include "number_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(NumberText, TypedIntegersReadTheirLeadingDigitsElseZero)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"40", 40},     {"  40 ", 40},   {"12x", 12},  {"-5", -5},   {"+7", 7},
        {"", 0},        {"abc", 0},      {"x12", 0},   {"-", 0},     {"3.9", 3},
        {"99999999999", INT_MAX},        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, leadingInt(c.text)) << '"' << c.text << '"';
    EXPECT_EQ(0, leadingInt(nullptr));
}

TEST(NumberText, TypedDecimalsReadTheirLeadingNumberElseZero)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"85.5", 85.5}, {" 85.5C", 85.5}, {"-1.25", -1.25}, {".5", 0.5}, {"1e2x", 100.0},
        {"", 0.0},      {"C", 0.0},       {"inf", 0.0},     {"nan", 0.0}, {"0x10", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, leadingDecimal(c.text)) << '"' << c.text << '"';
}

} // namespace

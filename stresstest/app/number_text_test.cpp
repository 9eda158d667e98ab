/*
 * Table tests of the number readers: leadingInt and leadingDecimal as typed text is read,
 * parseLeadingInt as command-line options are read, and heldToIntRange with truncatedToInt for
 * holding doubles to the int range. Each row pairs an input with its expected result, and a
 * failing row prints its input.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(NumberText, TypedIntegersReadTheirLeadingDigitsElseZero)
{
    // "3.9" gives 3 because the integer reader stops at the '.', and a number past the int range
    // is held at its end rather than wrapping.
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
    // "1e2x" gives 100 since strtod takes the exponent; "inf", "nan" and "0x10" give 0 because
    // startsWithDecimal refuses them before strtod runs.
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

// Command-line numbers: at once after the option's name, as "%d" reads them,
// held to the int range; no number leaves the field alone.
TEST(NumberText, OptionNumbersFollowAtOnceAndHoldToTheIntRange)
{
    // " 10" is not read because parseLeadingInt skips no blanks, unlike leadingInt; "2147483648"
    // and longer numbers are held to INT_MAX or INT_MIN.
    const struct {
        const char* text;
        bool read;
        int value;
    } cases[] = {
        {"10", true, 10},       {"-1", true, -1},          {"+25 x", true, 25},    {"0", true, 0},
        {"7s", true, 7},        {" 10", false, 0},         {"", false, 0},         {"-", false, 0},
        {"abc", false, 0},      {"2147483647", true, INT_MAX},
        {"2147483648", true, INT_MAX},                     {"-2147483648", true, INT_MIN},
        {"-99999999999999999999999", true, INT_MIN},       {"99999999999999999999999", true, INT_MAX},
    };
    for (const auto& c : cases) {
        // The value 12345 shows that a failed read leaves the field exactly as it was.
        int value = 12345;
        EXPECT_EQ(c.read, parseLeadingInt(c.text, &value)) << '"' << c.text << '"';
        EXPECT_EQ(c.read ? c.value : 12345, value) << '"' << c.text << '"';
    }
    int untouched = 3;
    EXPECT_FALSE(parseLeadingInt(nullptr, &untouched));
    EXPECT_EQ(3, untouched);
}

TEST(NumberText, NumbersHoldToTheIntRange)
{
    // 85.9 stays 85.9 when held but truncates to 85, -3.5 truncates toward zero to -3, and NaN
    // gives 0 both ways.
    const struct {
        double value;
        double held;
        int truncated;
    } cases[] = {
        {85.9, 85.9, 85},          {-3.5, -3.5, -3},           {1e11, 2147483647.0, INT_MAX},
        {-1e11, -2147483648.0, INT_MIN},                      {2147483648.0, 2147483647.0, INT_MAX},
        {HUGE_VAL, 2147483647.0, INT_MAX},                    {NAN, 0.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.held, heldToIntRange(c.value)) << c.value;
        EXPECT_EQ(c.truncated, truncatedToInt(c.value)) << c.value;
    }
}

} // namespace

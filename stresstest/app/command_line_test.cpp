/*
 * Tests parseCommandLine on a fresh cAppState per case: which options set which fields, that
 * numbers are read as sscanf with the option's own %d pattern reads them, that a null command line
 * changes nothing, and what /info shows and which options log. The fixture installs fakeMessageBox
 * and empties g_shown_boxes, which the /info test reads back.
 */
#include "command_line.h"
#include "app_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace {

// The settings the command line can change, compared as one value.
struct CommandLineSettings {
    bool auto_start_scan;
    bool info_only;
    bool microsecond_timer;
    int max_scan_time;
    bool toon;
    int gpu_sensors_sampling_interval_ms;
    bool display_gpu_load_limiter_delay;

    // Field-by-field equality, so EXPECT_EQ compares a whole expected set with settingsOf in one
    // check.
    bool operator==(const CommandLineSettings& o) const
    {
        return auto_start_scan == o.auto_start_scan && info_only == o.info_only &&
               microsecond_timer == o.microsecond_timer && max_scan_time == o.max_scan_time &&
               toon == o.toon && gpu_sensors_sampling_interval_ms == o.gpu_sensors_sampling_interval_ms &&
               display_gpu_load_limiter_delay == o.display_gpu_load_limiter_delay;
    }
};

// Lets gtest print both sides of a failed comparison by field instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const CommandLineSettings& s)
{
    return out << "{scan " << s.auto_start_scan << ", info " << s.info_only << ", us "
               << s.microsecond_timer << ", max_scan_time " << s.max_scan_time << ", toon " << s.toon
               << ", sampling " << s.gpu_sensors_sampling_interval_ms << ", limiter delay "
               << s.display_gpu_load_limiter_delay << "}";
}

// Copies, in declaration order, the seven fields parseCommandLine can change.
CommandLineSettings settingsOf(const cAppState& app)
{
    return {app.auto_start_scan, app.info_only, app.microsecond_timer, app.max_scan_time,
            app.toon, app.gpu_sensors_sampling_interval_ms, app.display_gpu_load_limiter_delay};
}

class CommandLineTest : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so m_guard and m_log already exist when messageBox is
    // replaced.
    void SetUp() override
    {
        g_shown_boxes.clear();
        g_app_platform.messageBox = fakeMessageBox;
    }
    PlatformGuard m_guard;
    LogCapture m_log;
};

TEST_F(CommandLineTest, OptionsGiveTheirSettings)
{
    // What a fresh cAppState is expected to hold: no flags set, 7200 for max_scan_time and 500 for
    // the sampling interval.
    const CommandLineSettings d = {false, false, false, 7200, false, 500, false};
    // Options are found with strstr, so /scanner sets the scan flag and x/information the info
    // flag, while /SCAN and /Toon match nothing. No range check follows: -1 and 2000001 are kept,
    // and a value past INT_MAX becomes INT_MAX. A missing number leaves its field unchanged
    // without stopping later options, so /toon after an empty value still applies.
    struct Case {
        const char* command_line;
        CommandLineSettings expected;
    } const cases[] = {
        {"", d},
        {"/scan", {true, false, false, 7200, false, 500, false}},
        {"/scanner", {true, false, false, 7200, false, 500, false}},
        {"/SCAN /Toon", d},
        {"/info", {false, true, false, 7200, false, 500, false}},
        {"x/information", {false, true, false, 7200, false, 500, false}},
        {"/use_microsecond_timer", {false, false, true, 7200, false, 500, false}},
        {"/max_scan_time=0", {false, false, false, 0, false, 500, false}},
        {"/max_scan_time=10 /toon", {false, false, false, 10, true, 500, false}},
        {"/max_scan_time=+25", {false, false, false, 25, false, 500, false}},
        // The "%d" scan skips white space before the number.
        {"/max_scan_time= 10", {false, false, false, 10, false, 500, false}},
        {"/max_scan_time=\t 10", {false, false, false, 10, false, 500, false}},
        {"/gpu_sensors_sampling_interval_ms= 250", {false, false, false, 7200, false, 250, false}},
        {"/max_scan_time= abc", d},
        {"/max_scan_time=- 10", d},
        {"/max_scan_time= /toon", {false, false, false, 7200, true, 500, false}},
        {"/max_scan_time", d},
        {"/max_scan_time=abc", d},
        {"/max_scan_time=-1", {false, false, false, -1, false, 500, false}},
        {"/max_scan_time=2000001", {false, false, false, 2000001, false, 500, false}},
        {"/max_scan_time=99999999999999999999999", {false, false, false, INT_MAX, false, 500, false}},
        {"/gpu_sensors_sampling_interval_ms=250", {false, false, false, 7200, false, 250, false}},
        {"/gpu_sensors_sampling_interval_ms=0", {false, false, false, 7200, false, 0, false}},
        {"/gpu_sensors_sampling_interval_ms=-1", {false, false, false, 7200, false, -1, false}},
        {"/display_gpu_load_limiter_delay", {false, false, false, 7200, false, 500, true}},
        {"/disable_dc /reverse_gpu_index=1", d},
        {"/scan /toon /max_scan_time=60 /use_microsecond_timer /gpu_sensors_sampling_interval_ms=1000 "
         "/display_gpu_load_limiter_delay",
         {true, false, true, 60, true, 1000, true}},
    };
    // Each case starts from a new default cAppState, so a setting from one case cannot carry into
    // the next.
    for (const Case& c : cases) {
        std::unique_ptr<cAppState> app(new cAppState);
        parseCommandLine(c.command_line, *app);
        EXPECT_EQ(c.expected, settingsOf(*app)) << "command line: " << c.command_line;
    }
}

// A number follows its option as the option's "%d" scan reads it with this
// build's C library: white space skipped, past the int range too (held to
// the range); where the scan reads no number the field is unchanged.
TEST_F(CommandLineTest, NumbersReadAsTheScanOfTheirPatternReadsThem)
{
    // Values around the int range, signs, leading zeros, trailing letters and white space before
    // or instead of a number.
    const char* const numbers[] = {"2147483647", "2147483648", "3000000000", "4294967306",
                                   "99999999999999999999999", "-2147483648", "-2147483649",
                                   "-4294967297", "+25", "007", "12abc", " 10", "\t\r\n\v\f-7",
                                   "   +25", "- 5", "+ 5", " ", "", "x10", " \t"};
    for (const char* number : numbers) {
        const std::string max_scan_time = std::string("/max_scan_time=") + number;
        const std::string sampling = std::string("/gpu_sensors_sampling_interval_ms=") + number;
        for (const std::string& command_line : {max_scan_time, sampling}) {
            std::unique_ptr<cAppState> app(new cAppState);
            parseCommandLine(command_line.c_str(), *app);
            // sscanf leaves its target untouched when nothing converts, and the other option's
            // pattern fails at its literal text, so both start at the defaults as parseCommandLine
            // leaves them.
            int scanned_time = 7200, scanned_sampling = 500;
            sscanf(command_line.c_str(), "/max_scan_time=%d", &scanned_time);
            sscanf(command_line.c_str(), "/gpu_sensors_sampling_interval_ms=%d", &scanned_sampling);
            EXPECT_EQ(scanned_time, app->max_scan_time) << '"' << command_line << '"';
            EXPECT_EQ(scanned_sampling, app->gpu_sensors_sampling_interval_ms) << '"' << command_line << '"';
        }
    }
}

TEST_F(CommandLineTest, ANullCommandLineChangesNothing)
{
    std::unique_ptr<cAppState> app(new cAppState);
    parseCommandLine(nullptr, *app);
    // Compared with a temporary default cAppState, so the expectation follows the constructor
    // rather than literal values.
    EXPECT_EQ(settingsOf(cAppState()), settingsOf(*app));
}

TEST_F(CommandLineTest, InfoShowsTheVersionBox)
{
    std::unique_ptr<cAppState> app(new cAppState);
    parseCommandLine("/info", *app);
    ASSERT_EQ(1u, g_shown_boxes.size());
    EXPECT_EQ("KOVA Torvane", g_shown_boxes[0].title);
    EXPECT_EQ(nullptr, g_shown_boxes[0].owner);
    EXPECT_EQ(static_cast<UINT>(MB_OK), g_shown_boxes[0].flags);
    // The text begins with kProgramName and the three version numbers joined by dots; the credit
    // lines after them go unchecked.
    EXPECT_EQ(0u, g_shown_boxes[0].text.find("KOVA Torvane X 2.3.4\n"));
}

TEST_F(CommandLineTest, LogsScanAndMicrosecondTimer)
{
    std::unique_ptr<cAppState> app(new cAppState);
    parseCommandLine("/scan /use_microsecond_timer /max_scan_time=-5", *app);
    const std::vector<std::string> lines = m_log.lines();
    // The negative max_scan_time adds no line; only the two flags log, in the order
    // parseCommandLine checks them.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Start with scan enabled.", lines[0]);
    EXPECT_EQ("Microsecond timer enabled.", lines[1]);
}

} // namespace

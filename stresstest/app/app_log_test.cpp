/*
 * Tests the application log: the time prefix format, the line layout writeLog builds from the
 * clock in g_app_platform, that overlong messages stay whole, that a failed open drops lines
 * quietly, and that concurrent lines never interleave.
 */
#include "app_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

namespace {

// Returned by fakeLocalTime once it replaces g_app_platform.getLocalTime, which fixes the expected
// prefix.
SYSTEMTIME g_fake_now;
void fakeLocalTime(SYSTEMTIME* now)
{
    *now = g_fake_now;
}

// The year goes through %i unpadded while the other fields use %.2i, so 1 prints as 01 and 0 as
// 00.
TEST(AppLogPrefix, PadsEveryFieldButTheYearToTwoDigits)
{
    struct Case {
        SYSTEMTIME time;
        const char* prefix;
    } const cases[] = {
        {makeTime(2026, 1, 2, 3, 4, 5), "2026/01/02 @ 03:04:05 >> "},
        {makeTime(2026, 12, 31, 23, 59, 59), "2026/12/31 @ 23:59:59 >> "},
        {makeTime(1999, 10, 10, 0, 0, 0), "1999/10/10 @ 00:00:00 >> "},
    };
    for (const Case& c : cases) {
        char prefix[kLogPrefixSize];
        formatLogPrefix(c.time, prefix, sizeof(prefix));
        EXPECT_STREQ(c.prefix, prefix);
        EXPECT_EQ(kLogPrefixLength, strlen(prefix));
    }
}

TEST(WriteLog, WritesPrefixMessageAndCrLfFromTheClock)
{
    PlatformGuard guard;
    g_fake_now = makeTime(2026, 3, 4, 5, 6, 7);
    g_app_platform.getLocalTime = fakeLocalTime;
    LogCapture log;
    // Text mode turns each line feed into CR LF, and 71.25 under %.1f prints as 71.2.
    writeLog("GPU %d at %.1f C", 2, 71.25);
    writeLog("second");
    EXPECT_EQ("2026/03/04 @ 05:06:07 >> GPU 2 at 71.2 C\r\n"
              "2026/03/04 @ 05:06:07 >> second\r\n",
              log.text());
}

TEST(WriteLog, KeepsAMessageLongerThanTheLineBufferWhole)
{
    LogCapture log;
    // With |end the message needs 5004 characters, past the 1024-character buffer, so writeLog
    // formats it a second time into a string of that size.
    const std::string message(5000, 'x');
    writeLog("%s|end", message.c_str());
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(message + "|end", lines[0]);
}

TEST(WriteLog, DropsLinesSilentlyWhenTheLogCannotBeOpened)
{
    LogCapture log;
    // open closes the current file first, so after this failure writeLine finds no file and
    // returns.
    EXPECT_FALSE(g_app_log.open("Z:\\no\\such\\folder\\log.txt"));
    writeLog("lost");
    EXPECT_FALSE(g_app_log.isOpen());
}

TEST(WriteLog, LinesFromEightThreadsStayWhole)
{
    LogCapture log;
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Long lines make a torn write likely if the parts were not
            // written under one lock.
            const std::string body(700, static_cast<char>('a' + t));
            for (int i = 0; i < kLinesPerThread; ++i)
                writeLog("thread %d line %d %s", t, i, body.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::string text = log.text();
    const std::regex line_pattern(
        "\\d{4}/\\d{2}/\\d{2} @ \\d{2}:\\d{2}:\\d{2} >> thread (\\d) line (\\d+) ([a-h])\\3{699}");
    std::set<std::pair<int, int>> seen;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, line_pattern)) << line.substr(0, 80);
        const int thread = std::stoi(match[1]);
        // Thread t fills its body with the t-th letter from a, so thread 2 writes c; a mismatch
        // would mean two bodies were mixed.
        EXPECT_EQ('a' + thread, match[3].str()[0]);
        seen.insert({thread, std::stoi(match[2])});
    }
    EXPECT_EQ(start, text.size());
    // Every one of the 1600 thread and line pairs must appear, so no line was lost.
    EXPECT_EQ(static_cast<size_t>(kThreads * kLinesPerThread), seen.size());
}

} // namespace

// A Google Test program for tools/winerun's verdict: one test passes, one
// fails, and with KOVA_FIXTURE_HANG_AT_EXIT set the program hangs after its
// tests, on the Windows side, until its time limit ends it. With
// KOVA_FIXTURE_HOST_EXIT=N it runs no test and ends as the test host does,
// its last line "[INFO] host: exit code N", with exit code N.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct HangAtExitWhenAsked {
    ~HangAtExitWhenAsked()
    {
        if (std::getenv("KOVA_FIXTURE_HANG_AT_EXIT"))
            Sleep(INFINITE);
    }
} g_hang_at_exit;

struct EndAsTheTestHostWhenAsked {
    EndAsTheTestHostWhenAsked()
    {
        const char* code = std::getenv("KOVA_FIXTURE_HOST_EXIT");
        if (!code)
            return;
        std::printf("[INFO] host: exit code %d\n", std::atoi(code));
        std::fflush(stdout);
        std::exit(std::atoi(code));
    }
} g_end_as_the_test_host;

} // namespace

TEST(Fixture, Passes)
{
    EXPECT_EQ(4, 2 + 2);
}

TEST(Fixture, Fails)
{
    EXPECT_EQ(5, 2 + 2);
}

// A Google Test program for tools/winerun's verdict: one test passes, one
// fails, and with KOVA_FIXTURE_HANG_AT_EXIT set the program hangs after its
// tests, on the Windows side, until its time limit ends it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

namespace {

struct HangAtExitWhenAsked {
    ~HangAtExitWhenAsked()
    {
        if (std::getenv("KOVA_FIXTURE_HANG_AT_EXIT"))
            Sleep(INFINITE);
    }
} g_hang_at_exit;

} // namespace

TEST(Fixture, Passes)
{
    EXPECT_EQ(4, 2 + 2);
}

TEST(Fixture, Fails)
{
    EXPECT_EQ(5, 2 + 2);
}

// The program's globals are built in a fixed order whatever order the
// linker gives their files: g_app (400) before the application log (500).
#include "app_log.h"
#include "app_state.h"

#include <gtest/gtest.h>

namespace {

struct InitObserver {
    explicit InitObserver(int* width_seen) { *width_seen = g_app.width; }
};

// NOTE: before its constructor runs g_app is zero-filled static storage, so
// its width reads 0 there and 512 afterwards.
int g_width_before_app = -1;
int g_width_before_log = -1;
InitObserver g_before_app __attribute__((init_priority(350))) {&g_width_before_app};
InitObserver g_before_log __attribute__((init_priority(450))) {&g_width_before_log};

TEST(InitOrder, TheApplicationObjectIsBuiltBeforeTheLogAndAfterEarlierPriorities)
{
    EXPECT_EQ(0, g_width_before_app);
    EXPECT_EQ(512, g_width_before_log);
}

} // namespace

// The library's state and logs are built before the programs' static objects
// (the framework log at 300, the programs' own from 400), which may use them.
#include <gtest/gtest.h>

#include "probix_state.h"

namespace {

struct Seen {
    bool stateBuilt = false;
};

Seen g_seenFirst;
Seen g_seenAt300;

struct Observer {
    explicit Observer(Seen* slot) {
        // Before its constructor runs the state is all zero; built, it holds -1.
        slot->stateBuilt = g_probix.primaryVendorId == -1 && g_probix.mainGpuName != nullptr;
    }
};

Observer g_observer201 __attribute__((init_priority(201))) {&g_seenFirst};
Observer g_observer300 __attribute__((init_priority(300))) {&g_seenAt300};

TEST(StaticInitialisation, LibraryStateComesBeforeTheFrameworkLog) {
    EXPECT_FALSE(g_seenFirst.stateBuilt);
    EXPECT_TRUE(g_seenAt300.stateBuilt);
    EXPECT_FALSE(g_probix.log.isEnabled());
}

}  // namespace

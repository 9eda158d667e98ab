/*
 * Exercises the library loader against a simulated library. Each test picks a simulated build and
 * scenario, loads through kTestCalls, and checks what bindRequired, start and stopAndUnload leave
 * in g_adl. The freeing hook records how many ADL_Main_Control_Destroy calls had happened by the
 * moment the module was released, so a test can tell whether destruction ran before unloading.
 */
#include "adl/adl_library.h"

#include <gtest/gtest.h>

#include "sim_adl_control.h"

namespace {

const char* kScenario = R"({"adapters": [{"index": 0, "bus": 1}]})";

// -1 means the module was never freed during the test; SetUp puts it back before every test.
int g_destroysAtUnload = -1;

// Reads the Destroy count just before the real FreeLibrary runs, so a value of 1 shows that
// destruction came first.
BOOL recordingFreeLibrary(HMODULE module) {
    g_destroysAtUnload = sim_adl::callCount("ADL_Main_Control_Destroy");
    return FreeLibrary(module);
}

const adl::ModuleCalls kTestCalls = {sim_adl::redirectingLoadLibrary,
                                     adl::kWin32ModuleCalls.getProcAddress, recordingFreeLibrary};

class AdlLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim_adl::selectBuild(sim_adl::Build_Full);
        sim_adl::setScenario(kScenario);
        g_destroysAtUnload = -1;
    }
};

TEST_F(AdlLibraryTest, FindsEachBuildAndRefusesOneMissingARequiredExport) {
    struct Case {
        sim_adl::Build build;
        bool loads;
        bool bound;
    };
    const Case cases[] = {
        {sim_adl::Build_Full, true, true},
        {sim_adl::Build_XyOnly, true, true},
        {sim_adl::Build_NoCaps, true, false},
        {sim_adl::Build_None, false, false},
    };
    // Each case that loads ends with stopAndUnload, also after a failed bind, because bindRequired
    // leaves the module loaded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        sim_adl::selectBuild(c.build);
        HMODULE module = adl::loadModule(kTestCalls);
        EXPECT_EQ(module != nullptr, c.loads);
        if (!module)
            continue;
        EXPECT_EQ(adl::bindRequired(kTestCalls, module), c.bound);
        // A half-bound table must never be left behind for later calls.
        EXPECT_EQ(g_adl.ADL_Main_Control_Create_I != nullptr, c.bound);
        adl::stopAndUnload(kTestCalls, module);
    }
}

TEST_F(AdlLibraryTest, StartedLibraryIsDestroyedBeforeItIsUnloaded) {
    HMODULE module = adl::loadModule(kTestCalls);
    ASSERT_NE(module, nullptr);
    // Counters restart after loading, so the recorded count covers only bind, start and stop.
    sim_adl::resetCounters();
    ASSERT_TRUE(adl::bindRequired(kTestCalls, module));
    // The simulator refuses to start with a callback that cannot allocate.
    ASSERT_TRUE(adl::start());
    adl::bindOptional(kTestCalls, module);
    EXPECT_NE(g_adl.ADL_Overdrive6_CurrentStatus_Get_I, nullptr);
    adl::stopAndUnload(kTestCalls, module);
    EXPECT_EQ(g_destroysAtUnload, 1);
    EXPECT_EQ(g_adl.ADL_Overdrive6_CurrentStatus_Get_I, nullptr);
}

TEST_F(AdlLibraryTest, LibraryThatFailedToStartIsNotDestroyed) {
    // A status of -1 for Create makes start fail, so stopAndUnload must skip Destroy and the count
    // at unload stays 0.
    sim_adl::setScenario(R"({"status": {"ADL_Main_Control_Create": -1}})");
    HMODULE module = adl::loadModule(kTestCalls);
    ASSERT_NE(module, nullptr);
    sim_adl::resetCounters();
    ASSERT_TRUE(adl::bindRequired(kTestCalls, module));
    EXPECT_FALSE(adl::start());
    adl::stopAndUnload(kTestCalls, module);
    EXPECT_EQ(g_destroysAtUnload, 0);
}

}  // namespace

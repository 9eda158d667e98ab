/*
 * Tests the facade's start-up, getters and shutdown, first on a fake machine whose display rows
 * and registry values each test sets, then on the real machine under Wine. Every test calls
 * getInstance before startup. TearDown runs resetLibrary, which also undoes a start-up that found
 * no adapter. A parameterised suite checks how the primary row's PCI ids and device string turn
 * into the main GPU name and the vendor kind.
 */
#include "probix.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "fake_machine.h"
#include "hardware_caps.h"
#include "probix_state.h"
#include "render_window.h"

namespace {

// Brings the library back to its state before getInstance, also after a
// start-up that found no adapter (which shutdown leaves alone).
void resetLibrary() {
    // A successful shutdown has already cleaned up; otherwise each piece is torn down by hand
    // below.
    if (Probix::shutdown())
        return;
    g_probix.extensionNames.clear();
    // The list does not own its data, so each window is released and deleted before the nodes are
    // cleared.
    for (PtrListNode* node = g_probix.renderWindows.head; node; node = node->next) {
        auto* window = static_cast<Probixnm::RenderWindow*>(node->data);
        window->release();
        delete window;
    }
    g_probix.renderWindows.clear();
    // The current window pointed into the windows just deleted.
    g_probix.currentRenderWindow = nullptr;
    if (g_probix.dummyWindow)
        DestroyWindow(g_probix.dummyWindow);
    g_probix.dummyWindow = nullptr;
    UnregisterClassA("Probix_DummyW", GetModuleHandleA(nullptr));
    Probix::releaseInstance();
}

class ProbixOnFakeMachine : public ::testing::Test {
protected:
    void TearDown() override { resetLibrary(); }

    bool start() {
        Probix::getInstance();
        return Probix::startup(0, 0, 32, 32, 2, 1, 1);
    }

    FakeMachine machine;
};

TEST_F(ProbixOnFakeMachine, StartupNeedsAnInstance) {
    machine.addDisplay("PCI\\VEN_8086&DEV_0412&SUBSYS_2B021043&REV_06", "Intel(R) HD Graphics 4600");
    // Without getInstance, startup fails and no adapter is recorded.
    EXPECT_FALSE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
    EXPECT_FALSE(Probix::isDisplayAdapterDetected());
}

TEST_F(ProbixOnFakeMachine, IntelMachine) {
    machine.addDisplay("PCI\\VEN_8086&DEV_0412&SUBSYS_2B021043&REV_06", "Intel(R) HD Graphics 4600");
    machine.setDword("SOFTWARE\\AGEIA Technologies", "PhysX Version", 0x02080605);
    ASSERT_TRUE(start());
    EXPECT_TRUE(Probix::isDisplayAdapterDetected());
    // The main name is the library's own name for the board, while getGPUName below returns the
    // row's raw device string.
    EXPECT_STREQ(Probix::getMainGPUName(), "Intel HD Graphics 4600 (D)");
    EXPECT_EQ(Probix::getPrimaryVendorId(), 0x8086);
    EXPECT_EQ(Probix::getPrimaryDeviceId(), 0x0412);
    // The sub-vendor is the low four hex digits of SUBSYS_2B021043, that is 0x1043.
    EXPECT_EQ(Probix::getPrimarySubVendorId(), 0x1043);
    EXPECT_EQ(g_probix.physxVersion, 0x02080605);
    EXPECT_EQ(g_probix.numLogicalGpus, 1);
    EXPECT_EQ(g_probix.currentRenderWindow->getCaps()->getVendorKind(), VendorKind_Intel);

    ASSERT_EQ(Probix::getNumGPUs(), 1);
    EXPECT_STREQ(Probix::getGPUName(0), "Intel(R) HD Graphics 4600");
    EXPECT_EQ(Probix::getGPUTDP(0), 84);
    EXPECT_EQ(Probix::getGPUNumCores(0), 20);           // looked up in the database
    int vendor = 0, device = 0;
    EXPECT_TRUE(Probix::getGPUPCIIds(0, &vendor, &device, nullptr, nullptr));
    EXPECT_EQ(vendor, 0x8086);
    EXPECT_EQ(device, 0x0412);
    float temperature = -5.0f;
    EXPECT_FALSE(Probix::getGPUTemperatures(0, &temperature, nullptr, nullptr, nullptr));
    // Intel boards give no sensor readings; the failed call leaves the -5 it was handed.
    EXPECT_FLOAT_EQ(temperature, -5.0f);
    EXPECT_FALSE(Probix::getGPUFanSpeed(0, nullptr, nullptr));
    EXPECT_FALSE(Probix::getGPUUsage(0, nullptr, nullptr));
    EXPECT_FALSE(Probix::getGPUClocks(0, 0, nullptr, nullptr));
    EXPECT_FALSE(Probix::getGPUCurrentPState(0, nullptr, nullptr, nullptr, nullptr, nullptr));

    int active = -1;
    char name[128] = "";
    EXPECT_TRUE(Probix::getGPULimitingPolicy(0, 0, &active, name));
    EXPECT_EQ(active, 0);
    EXPECT_STREQ(name, "power");
    // Policy index 4 and index -1 are both refused.
    EXPECT_FALSE(Probix::getGPULimitingPolicy(0, 4, &active, name));
    EXPECT_FALSE(Probix::getGPULimitingPolicy(0, -1, &active, name));

    // A second start-up changes nothing.
    EXPECT_TRUE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
    EXPECT_EQ(Probix::getNumGPUs(), 1);

    EXPECT_TRUE(Probix::shutdown());
    EXPECT_EQ(Probix::getNumGPUs(), 0);
    EXPECT_EQ(g_probix.currentRenderWindow, nullptr);
    // A second shutdown in a row returns false.
    EXPECT_FALSE(Probix::shutdown());
}

TEST_F(ProbixOnFakeMachine, BadIndexGivesTheFailureAnswer) {
    machine.addDisplay("PCI\\VEN_5333&DEV_9043&SUBSYS_00000000&REV_00", "S3 Chrome 430 GS");
    ASSERT_TRUE(start());
    EXPECT_STREQ(Probix::getMainGPUName(), "S3 Graphics Chrome 430 GS");
    const int n = Probix::getNumGPUs();
    ASSERT_EQ(n, 1);
    float f = 0.0f;
    int k = 0;
    char name[128];
    // Each bad index (one past the end, -1 and 1000) gets every getter's failure answer: -1 for
    // the bus id, null for texts, 0 for counts and false for the reading calls.
    for (int bad : {n, -1, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Probix::getGPUBusId(bad), -1);
        EXPECT_EQ(Probix::getGPUName(bad), nullptr);
        EXPECT_EQ(Probix::getGPUBiosString(bad), nullptr);
        EXPECT_EQ(Probix::getGPUDriverVersion(bad), nullptr);
        EXPECT_EQ(Probix::getGPUMemoryType(bad), nullptr);
        EXPECT_EQ(Probix::getGPUMemorySize(bad), 0);
        EXPECT_EQ(Probix::getGPUTDP(bad), 0);
        EXPECT_EQ(Probix::getGPUNumCores(bad), 0);
        EXPECT_EQ(Probix::getGPUNumShaderPipes(bad), 0);
        EXPECT_EQ(Probix::getGPUNumPartitions(bad), 0);
        EXPECT_EQ(Probix::getGPUNumPStates(bad), 0);
        EXPECT_FALSE(Probix::getGPUTemperatures(bad, &f, &f, &f, &f));
        EXPECT_FALSE(Probix::getGPUPCIIds(bad, &k, &k, &k, &k));
        EXPECT_FALSE(Probix::getGPUPState(bad, 0, &k, &f, &f, &f, &f));
        EXPECT_FALSE(Probix::getGPUCurrentPState(bad, &k, &f, &f, &f, &f));
        EXPECT_FALSE(Probix::getGPUPowerUsage(bad, &f, &f));
        EXPECT_FALSE(Probix::getGPUPowerPolicies(bad, &f, &f, &f, &f, &f, &f));
        EXPECT_FALSE(Probix::getGPUPowerLimit(bad, &f, &f));
        EXPECT_FALSE(Probix::updateGPULimitingPolicies(bad));
        EXPECT_FALSE(Probix::getGPULimitingPolicy(bad, 0, &k, name));
        EXPECT_FALSE(Probix::getGPUFanSpeed(bad, &f, &f));
        EXPECT_FALSE(Probix::getGPUUsage(bad, &f, &f));
        EXPECT_FALSE(Probix::getGPUVoltage(bad, &f));
        EXPECT_FALSE(Probix::getGPUClocks(bad, 0, &f, &f));
    }
}

TEST_F(ProbixOnFakeMachine, NoDisplayAdapterStartsWithoutScanning) {
    // An earlier cycle in the same process found an adapter.
    machine.addDisplay("PCI\\VEN_5333&DEV_9043&SUBSYS_00000000&REV_00", "S3 Chrome 430 GS");
    ASSERT_TRUE(start());
    ASSERT_TRUE(Probix::shutdown());

    machine.displays.clear();
    // A row with no ids and no text counts as no adapter. startup still succeeds, but nothing is
    // scanned.
    machine.addDisplay("", "");
    ASSERT_TRUE(start());
    EXPECT_FALSE(Probix::isDisplayAdapterDetected());
    // The main name is empty, not the S3 name from the first cycle.
    EXPECT_STREQ(Probix::getMainGPUName(), "");
    // With no adapter found, shutdown returns false, and resetLibrary clears what is left.
    EXPECT_FALSE(Probix::shutdown());
}

struct PrimaryCase {
    const char* deviceId;
    const char* deviceString;
    const char* mainName;
    int vendorKind;
};

class PrimaryAdapterName : public ProbixOnFakeMachine,
                           public ::testing::WithParamInterface<PrimaryCase> {};

TEST_P(PrimaryAdapterName, NamesTheMainGpu) {
    const PrimaryCase& c = GetParam();
    machine.addDisplay(c.deviceId, c.deviceString);
    ASSERT_TRUE(start());
    EXPECT_STREQ(Probix::getMainGPUName(), c.mainName);
    EXPECT_EQ(g_probix.currentRenderWindow->getCaps()->getVendorKind(), c.vendorKind);
}

// The same AMD ids give different main names depending on the series text in the row, and the
// row's text is not always kept as the name.
INSTANTIATE_TEST_SUITE_P(
    Machines, PrimaryAdapterName,
    ::testing::Values(
        PrimaryCase{"PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "NVIDIA GeForce GTX 980",
                    "NVIDIA GeForce GTX 980", VendorKind_Nvidia},
        PrimaryCase{"PCI\\VEN_1002&DEV_6798&SUBSYS_30001682&REV_00", "AMD Radeon HD 7900 Series",
                    "AMD Radeon HD 7970", VendorKind_Amd},
        PrimaryCase{"PCI\\VEN_1002&DEV_6798&SUBSYS_30001682&REV_00", "AMD Radeon R9 200 Series",
                    "AMD Radeon R9 280X", VendorKind_Amd},
        PrimaryCase{"PCI\\VEN_1002&DEV_68F9&SUBSYS_21261028&REV_00", "ATI Radeon HD 5450",
                    "ATI Radeon HD 6350", VendorKind_Amd},
        PrimaryCase{"PCI\\VEN_1234&DEV_1111&SUBSYS_00000000&REV_00", "Some Display Adapter",
                    "Some Display Adapter", VendorKind_Other},
        // No PCI ids at all: the OpenGL vendor text decides (Mesa under Wine).
        PrimaryCase{"", "Mystery Adapter", "Mystery Adapter", VendorKind_Other}));

// [SECTION] The real machine under Wine

class ProbixUnderWine : public ::testing::Test {
protected:
    void TearDown() override { resetLibrary(); }
};

TEST_F(ProbixUnderWine, StartsReadsTheContextAndShutsDown) {
    Probix::getInstance();
    ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
    ASSERT_TRUE(Probix::isDisplayAdapterDetected());
    EXPECT_GE(Probix::getGLVersionMajor(), 2);
    EXPECT_GE(Probix::getGLMaxTextureSize(), 1024);
    EXPECT_GE(Probix::getGLMaxViewportSize(), 1024);

    const HardwareCaps* caps = g_probix.currentRenderWindow->getCaps();
    EXPECT_STRNE(caps->glVendor, "");
    EXPECT_STRNE(caps->glVendor, "n.a.");
    // Under Wine the OpenGL renderer is llvmpipe, and the extension list holds the GL and WGL
    // names together.
    EXPECT_NE(std::strstr(caps->glRenderer, "llvmpipe"), nullptr) << caps->glRenderer;
    EXPECT_GT(g_probix.numGLExtensions, 10);
    EXPECT_GT(g_probix.numWGLExtensions, 0);
    EXPECT_EQ(g_probix.extensionNames.getCount(),
              static_cast<unsigned>(g_probix.numGLExtensions + g_probix.numWGLExtensions));
    EXPECT_TRUE(caps->hasGLExtension("WGL_ARB_pixel_format"));
    EXPECT_TRUE(caps->hasGLExtension("GL_ARB_vertex_buffer_object"));

    EXPECT_STRNE(Probix::getCPUName(), "");
    EXPECT_STRNE(Probix::getCPUName(), "n.a");
    EXPECT_GT(caps->totalPhysicalMemoryKB, 0u);
    EXPECT_GE(Probix::getCPUNumLogicalCores(), 1);
    EXPECT_GE(Probix::getCPUNumCores(), 1);
    EXPECT_EQ(std::string(Probix::getOSName()).rfind("Windows", 0), 0u) << Probix::getOSName();

    EXPECT_TRUE(Probix::shutdown());
}

TEST_F(ProbixUnderWine, VersionedContextRequest) {
    Probix::getInstance();
    ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 4, 2, 1));
    // The version is checked as major times ten plus minor, so 4.2 counts as 42 and 4.5 as 45.
    EXPECT_GE(Probix::getGLVersionMajor() * 10 + Probix::getGLVersionMinor(), 42);
    EXPECT_TRUE(Probix::shutdown());
}

TEST_F(ProbixUnderWine, ClockIsMeasuredOnceAndTheAffinityComesBack) {
    HANDLE thread = GetCurrentThread();
    DWORD_PTR processMask = 0, systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
    // The highest processor the process may use, so the restore is visible.
    DWORD_PTR chosen = processMask;
    // Each pass clears the lowest set bit until one bit is left, for example 0b1011, then 0b1010,
    // then 0b1000.
    while (chosen & (chosen - 1))
        chosen &= chosen - 1;
    SetThreadAffinityMask(thread, chosen);

    Probix::getInstance();
    ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
    const int mhz = Probix::getCPUSpeed();
    EXPECT_GT(mhz, 100);
    // A second call gives the same value, because the speed is measured once and kept.
    EXPECT_EQ(Probix::getCPUSpeed(), mhz);
    // SetThreadAffinityMask returns the previous mask, so getting chosen back shows that start-up
    // restored the thread's affinity after measuring.
    EXPECT_EQ(SetThreadAffinityMask(thread, processMask), chosen);
}

}  // namespace

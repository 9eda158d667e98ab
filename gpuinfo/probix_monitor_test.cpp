// The monitoring utility's build through the facade: the simulated NVIDIA
// driver beside the test on a fake machine with two display rows.
#include "probix.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_machine.h"
#include "gpu_info.h"
#include "gpuinfo_platform.h"
#include "nvapi_sim_control.h"
#include "probix_state.h"
#include "readings_shown_whole.h"

namespace {

using json = nlohmann::json;

// keyOf appends the adapter number, so 0 gives the path ending in 0000 and 1 gives the one ending
// in 0001.
const std::string kKeyPath = "System\\CurrentControlSet\\Control\\Video\\{GUID}\\000";

std::string keyOf(int n) { return kKeyPath + std::to_string(n); }

// This is the kernel-style form of the same key, handed to addDisplay; keyOf's form is the one the
// registry values are set under.
std::string registryKeyOf(int n) { return "\\Registry\\Machine\\" + keyOf(n); }

// A GTX 980 enumerated first and a GTX 580; the display rows list them the
// other way round.
json scenario() {
    // The GTX 980 carries memory, clock and P-state data; the GTX 580 has none, and its nonzero
    // GPU_GetIRQ status makes its IRQ read fail.
    return json::parse(R"({
  "driver": {"version": 34452, "branch": "r343_00", "adapter": "KOVA Sim Adapter"},
  "logical_gpus": 1,
  "gpus": [
    {"name": "GeForce GTX 980", "bus": 5, "irq": 16, "frame_buffer_kb": 4194304, "memory_bus_width": 256,
     "memory_location": 1, "device_id": "0x13C010DE", "subsystem_id": "0x31701462", "current_pstate": 0,
     "pstates20": {"list": [{"id": 0, "clocks": [{"domain": 0, "type": 0, "khz": 1126000}],
                             "voltages": [{"domain": 0, "uv": 1025000}]}]},
     "pstates": {"list": [{"id": 0, "clocks": [{"domain": 0, "khz": 772000}]}]},
     "memory_info": {"dedicated_kb": 4194304, "available_kb": 4194304, "current_available_kb": 3145728}},
    {"name": "GeForce GTX 580", "bus": 1, "irq": 17, "device_id": "0x108010DE", "subsystem_id": "0x15803842",
     "status": {"GPU_GetIRQ": -5}}
  ]
})");
}

// The statics open the simulated driver once per process, but the check runs on every call, so
// each test that needs the driver reports its absence.
NvapiSimControl& sim() {
    static NvapiSimControl control{};
    static bool opened = nvapiSimControlOpen(&control);
    EXPECT_TRUE(opened) << "the simulated driver must sit beside the test";
    return control;
}

class MonitorBuildThroughProbix : public ::testing::Test {
protected:
    // Row 0 is the GTX 580 and row 1 the GTX 980, the reverse of the driver's order, so a record
    // matched to a row by position would get the wrong text. Memory sizes are in bytes: 2048 MiB
    // for the 980's row and 1536 MiB for the 580's.
    void SetUp() override {
        machine.addDisplay("PCI\\VEN_10DE&DEV_1080&SUBSYS_15803842&REV_A1", "Row of the GTX 580", "\\\\.\\DISPLAY1",
                           registryKeyOf(0).c_str());
        machine.addDisplay("PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "Row of the GTX 980", "\\\\.\\DISPLAY2",
                           registryKeyOf(1).c_str());
        machine.setString(keyOf(1), "DriverVersion", "9.18.13.4452");
        machine.setDword(keyOf(1), "HardwareInformation.MemorySize", 2048u * 1048576u);
        machine.setDword(keyOf(0), "HardwareInformation.MemorySize", 1536u * 1048576u);
        machine.setString(keyOf(0), "DriverVersion", "9.18.13.4452");
    }

    // shutdown returns false when start-up never got going, and that is reported as a test
    // failure.
    void TearDown() override {
        if (!Probix::shutdown())
            ADD_FAILURE() << "the library did not start";
    }

    // The scenario must be loaded before startup reads the driver, and getInstance must come
    // before startup.
    void start(const json& s) {
        ASSERT_EQ(0, sim().loadScenario(s.dump().c_str())) << sim().lastError();
        Probix::getInstance();
        ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
        ASSERT_EQ(2, Probix::getNumGPUs());
    }

    FakeMachine machine;
    RealDriverFiles driver;
};

TEST_F(MonitorBuildThroughProbix, EachRecordGetsItsOwnRowAndTheDriverNumber) {
    start(scenario());
    // Record 0 is the GTX 980, the driver's first board, and its displaySlot of 1 points at the
    // second display row.
    const GpuInfo& gtx980 = *static_cast<GpuInfo*>(g_probix.gpuList.getData(0));
    EXPECT_EQ(1, gtx980.displaySlot);
    EXPECT_STREQ("Row of the GTX 980", Probix::getGPUDeviceString(0));
    EXPECT_STREQ("Row of the GTX 580", Probix::getGPUDeviceString(1));
    EXPECT_EQ(nullptr, Probix::getGPUDeviceString(2));
    // The driver's version number 34452 is shown as R344.52, with the last two digits after the
    // point.
    EXPECT_STREQ("R344.52", Probix::getGPUDriverVersion(0));
    EXPECT_STREQ("r343_00", gtx980.nvBuildBranch);
    EXPECT_EQ(34452u, gtx980.nvDriverVersion);
    // The driver's frame-buffer size wins over the registry's; a board
    // without one keeps the registry's.
    EXPECT_EQ(4096, Probix::getGPUMemorySize(0));
    // 4194304 KB from the driver is 4096 MB and overrides the registry's 2048; the GTX 580 has no
    // frame_buffer_kb, so its row's 1536 MB stands.
    EXPECT_EQ(1536, Probix::getGPUMemorySize(1));
    EXPECT_STREQ("r343_00", Probix::getDriverBranch());
    EXPECT_EQ(34452, Probix::getDriverVersionNumber());
    EXPECT_EQ(1, Probix::getNumLogicalGPUs());
}

TEST_F(MonitorBuildThroughProbix, NoDriverVersionReadKeepsTheRegistryText) {
    json s = scenario();
    // Without the driver object no version number is read, so the registry's DriverVersion text is
    // returned as it stands.
    s.erase("driver");
    start(s);
    EXPECT_STREQ("9.18.13.4452", Probix::getGPUDriverVersion(0));
}

TEST_F(MonitorBuildThroughProbix, MemoryUseAndIrqOfNvidiaRecords) {
    start(scenario());
    int total = -1, free = -1, irq = -1;
    float percent = -1.0f;
    ASSERT_TRUE(Probix::getGPUMemoryUsage(0, &total, &free, &percent));
    EXPECT_EQ(4194304, total);
    EXPECT_EQ(3145728, free);
    // (4194304 - 3145728) / 4194304 is 1048576 / 4194304, which is 25 percent in use.
    EXPECT_FLOAT_EQ(25.0f, percent);
    ASSERT_TRUE(Probix::getGPUIRQ(0, &irq));
    EXPECT_EQ(16, irq);

    // A failing driver call writes no output.
    total = free = irq = -7;
    EXPECT_FALSE(Probix::getGPUIRQ(1, &irq));
    EXPECT_EQ(-7, irq);
    EXPECT_FALSE(Probix::getGPUMemoryUsage(2, &total, &free, &percent));
    json failing = scenario();
    // The scenario is replaced without a new start-up, so the failure that follows shows the
    // getter asks the driver on every call rather than using a cached answer.
    failing["status"] = {{"GetDisplayDriverMemoryInfo", -5}};
    ASSERT_EQ(0, sim().loadScenario(failing.dump().c_str()));
    EXPECT_FALSE(Probix::getGPUMemoryUsage(0, &total, &free, &percent));
    EXPECT_EQ(-7, total);
    EXPECT_EQ(-7, free);
}

TEST_F(MonitorBuildThroughProbix, MemoryUseOfAHugeBoardDoesNotOverflow) {
    json s = scenario();
    // 50000000 KB in use multiplied by 100 is 5e9, beyond a 32-bit int, yet the percent must still
    // come out at 50. The null total and free pointers are skipped by put.
    s["gpus"][0]["memory_info"] = {{"dedicated_kb", 100000000}, {"current_available_kb", 50000000}};
    start(s);
    float percent = -1.0f;
    ASSERT_TRUE(Probix::getGPUMemoryUsage(0, nullptr, nullptr, &percent));
    EXPECT_FLOAT_EQ(50.0f, percent);
}

// The driver reads total and free memory apart, so free may read above the
// total: the percent in use is held to 0..100 where it is worked out, and
// whatever shows it shows no share below nothing or above all.
TEST_F(MonitorBuildThroughProbix, MemoryUseIsHeldToNoneToAll) {
    json s = scenario();
    // The library starts once; each row only reloads the scenario, which the next read picks up.
    start(s);
    for (const MemoryUseShown& row : kMemoryUseShown) {
        SCOPED_TRACE(row.name);
        s["gpus"][0]["memory_info"] = {{"dedicated_kb", row.totalKB}, {"current_available_kb", row.freeKB}};
        ASSERT_EQ(0, sim().loadScenario(s.dump().c_str())) << sim().lastError();
        int total = 0, free = 0;
        float percent = -1.0f;
        ASSERT_TRUE(Probix::getGPUMemoryUsage(0, &total, &free, &percent));
        // Total and free come back as int and are cast back to uint32 so they can be compared with
        // the row's values.
        EXPECT_EQ(row.totalKB, static_cast<std::uint32_t>(total));
        EXPECT_EQ(row.freeKB, static_cast<std::uint32_t>(free));
        EXPECT_EQ(row.percent, percent);
    }
}

// The location text ("GPU dedicated") is cut to the caller's buffer and
// nothing past it is written.
TEST_F(MonitorBuildThroughProbix, MemoryLocationStaysInsideTheCallersBuffer) {
    start(scenario());
    struct Case {
        unsigned size;
        const char* text;  // null: nothing written
    };
    // At size 0 nothing is written. Size 1 leaves only the terminator. Size 8 keeps 7 characters
    // plus the terminator. Size 14 just fits the 13 characters and the terminator.
    const Case cases[] = {{0, nullptr}, {1, ""}, {8, "GPU ded"}, {14, "GPU dedicated"}, {32, "GPU dedicated"}};
    for (const Case& c : cases) {
        char buffer[40];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_TRUE(Probix::getGPUMemoryBusInfo(0, nullptr, buffer, c.size)) << c.size;
        if (c.text) {
            EXPECT_STREQ(c.text, buffer) << c.size;
        }
        // Every byte from the given size onward must still hold the '#' fill.
        for (unsigned k = c.size; k < sizeof buffer; ++k)
            ASSERT_EQ('#', buffer[k]) << "byte " << k << " written for a buffer of " << c.size;
    }
}

TEST_F(MonitorBuildThroughProbix, FurtherGettersAndBadIndices) {
    start(scenario());
    EXPECT_STREQ("GM204", Probix::getGPUCodename(0));
    EXPECT_EQ(128, Probix::getGPUNumTMUs(0));
    EXPECT_EQ(64, Probix::getGPUNumROPs(0));
    EXPECT_EQ(-1, Probix::getGPUNumTMUs(2));
    EXPECT_EQ(-1, Probix::getGPUNumROPs(-1));
    EXPECT_EQ(nullptr, Probix::getGPUCodename(2));
    int width = 0;
    // The buffer starts as "x", so the empty text read for board 1 shows the buffer was really
    // overwritten.
    char location[16] = "x";
    ASSERT_TRUE(Probix::getGPUMemoryBusInfo(0, &width, location, sizeof location));
    EXPECT_EQ(256, width);
    EXPECT_STREQ("GPU dedicated", location);
    // The GTX 580 has no memory_location, so its text is empty; null skips the bus width.
    ASSERT_TRUE(Probix::getGPUMemoryBusInfo(1, nullptr, location, sizeof location));
    EXPECT_STREQ("", location);
    EXPECT_FALSE(Probix::getGPUMemoryBusInfo(2, &width, location, sizeof location));
    EXPECT_NE(nullptr, Probix::getGLRenderer());
    EXPECT_EQ(Probix::getNumGLOnlyExtensions() + Probix::getNumWGLExtensions(), Probix::getNumGLExtensions());

    // P-states 2.0 answer the current P-state first.
    int id = -1;
    float gpuMHz = 0;
    ASSERT_TRUE(Probix::getGPUCurrentPState(0, &id, &gpuMHz, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, id);
    // 1126000 kHz from the P-states 2.0 list gives 1126 MHz, not the 772 MHz of the older list.
    EXPECT_FLOAT_EQ(1126.0f, gpuMHz);
}

}  // namespace

namespace {

// The Intel row drives the screen, yet the driver's two NVIDIA boards are still found, giving 3
// GPUs in all, and the logical count of 2 comes from the driver. This test builds its own machine
// and shuts down itself, without the fixture.
TEST(MonitorBuildLogicalGpus, NvapiCountEvenWhenAnotherMakersAdapterDrivesTheScreen) {
    FakeMachine machine;
    machine.addDisplay("PCI\\VEN_8086&DEV_0162&SUBSYS_00000000&REV_09", "Intel(R) HD Graphics 4000");
    RealDriverFiles driver;
    json s = scenario();
    s["logical_gpus"] = 2;
    ASSERT_EQ(0, sim().loadScenario(s.dump().c_str()));
    Probix::getInstance();
    ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
    EXPECT_EQ(3, Probix::getNumGPUs());
    EXPECT_EQ(2, Probix::getNumLogicalGPUs());
    EXPECT_TRUE(Probix::shutdown());
}

}  // namespace

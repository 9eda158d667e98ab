// Detection and refresh of the monitoring utility against the simulated
// NVIDIA driver beside the test.
#include "gpu_detection.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "fake_machine.h"
#include "monitor_state.h"
#include "nvapi_sim_control.h"
#include "probix.h"

namespace {

const std::uint32_t kGetLimitStatusId = 0x3D358A0C;

// A GPU whose second P-state has no memory-clock domain.
const char kPStateGpu[] = R"({"name": "GeForce GTX 680", "bus": 1, "device_id": "0x118010DE",
  "subsystem_id": "0x28401462", "current_pstate": 8, "limits": {"limit_set": 1, "mask": 1},
  "pstates20": {"list": [
    {"id": 0, "clocks": [{"domain": 0, "type": 0, "khz": 1006000}, {"domain": 4, "type": 0, "khz": 1502000}],
     "voltages": [{"domain": 0, "uv": 1175000}]},
    {"id": 8, "clocks": [{"domain": 0, "type": 0, "khz": 324000}], "voltages": [{"domain": 0, "uv": 987000}]}]}})";

const char kPlainGpu[] = R"({"name": "GeForce GTX 580", "bus": 2, "device_id": "0x108010DE",
  "subsystem_id": "0x150010DE", "limits": {"limit_set": 1, "mask": 0}, "thermal": {"sensors": [{"target": 1, "current": 81}]}})";

std::string scenario(const std::string& gpus, const std::string& extra = "") {
    return R"({"driver": {"version": 34452, "branch": "r343_00"}, "logical_gpus": 2, )" + extra + R"("gpus": [)" +
           gpus + "]}";
}

NvapiSimControl& sim() {
    static NvapiSimControl control{};
    static bool opened = nvapiSimControlOpen(&control);
    EXPECT_TRUE(opened) << "the simulated driver must sit beside the test";
    return control;
}

// Starts the library on a scenario and detects its GPUs.
bool startWith(const std::string& text) {
    if (sim().loadScenario(text.c_str()) != 0)
        return false;
    initAppState();
    Probix::getInstance();
    return Probix::startup(0, 0, 32, 32, 4, 2, 1) && detectGpus();
}

void stop() {
    Probix::shutdown();
    // NOTE: the program never frees its records; a test that starts again
    // does.
    delete[] g_monitor.gpus;
    initAppState();
}

// The Driver field's "R" number is the driver's version number: with none
// read, an NVIDIA GPU shows its registry driver text as other GPUs do.
TEST(VantixDetection, TheDriverFieldNamesAVersionNumberOnlyWhenOneWasRead) {
    const std::string key = "System\\CurrentControlSet\\Control\\Video\\{GUID}\\0000";
    const struct {
        const char* name;
        std::string scenario;
        const char* driverText;
    } rows[] = {
        {"version read", scenario(kPStateGpu), "R344.52 (R344.52 - r343_00)"},
        {"no version read", std::string(R"({"gpus": [)") + kPStateGpu + "]}", "9.18.13.4452"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeMachine machine;
        machine.addDisplay("PCI\\VEN_10DE&DEV_1180&SUBSYS_28401462&REV_A1", "NVIDIA GeForce GTX 680",
                           "\\\\.\\DISPLAY1", ("\\Registry\\Machine\\" + key).c_str());
        machine.setString(key, "DriverVersion", "9.18.13.4452");
        RealDriverFiles driver;
        ASSERT_TRUE(startWith(row.scenario));
        ASSERT_EQ(g_monitor.numGpus, 1u);
        EXPECT_STREQ(g_monitor.gpus[0].driverText, row.driverText);
        stop();
    }
}

TEST(VantixRefresh, PStateWithoutAMemoryClockShowsZeroNotTheEntryBefore) {
    ASSERT_TRUE(startWith(scenario(kPStateGpu)));
    ASSERT_EQ(g_monitor.numGpus, 1u);
    const MonitoredGpuSnapshot gpu = snapshotGpu(0);
    ASSERT_TRUE(gpu.hasMaxPerfLevel);
    EXPECT_EQ(gpu.maxPerfLevel.memoryClockMHz, 1502.0f);
    ASSERT_EQ(g_monitor.gpus[0].numPerfLevels, 2);
    const PerfLevel& second = g_monitor.gpus[0].perfLevels[1];
    EXPECT_EQ(second.id, 8);
    EXPECT_EQ(second.gpuClockMHz, 324.0f);
    EXPECT_EQ(second.memoryClockMHz, 0.0f);
    ASSERT_TRUE(gpu.hasCurrentPerfLevel);
    EXPECT_EQ(gpu.currentPerfLevel.id, 8);
    EXPECT_EQ(gpu.currentPerfLevel.memoryClockMHz, 0.0f);
    stop();
}

// A GPU whose P0 is a range: the table reads its top, the current P-state
// the clock the GPU runs at, the range's low end here.
const char kRangeGpu[] = R"({"name": "GeForce GTX 680", "bus": 1, "device_id": "0x118010DE",
  "subsystem_id": "0x28401462", "current_pstate": 0,
  "pstates20": {"list": [
    {"id": 0, "clocks": [{"domain": 0, "type": 1, "khz": 135000, "max_khz": 1215000}],
     "voltages": [{"domain": 0, "uv": 1175000}]}]}})";

// The "[ current ]" row shows the clocks the GPU runs at; its table row, the
// "[ max ]" one here, and the fill rates worked out from it keep the table's.
TEST(VantixRefresh, TheCurrentPStatesClocksLeaveItsTableRowAsTheTableHasIt) {
    ASSERT_TRUE(startWith(scenario(kRangeGpu)));
    ASSERT_EQ(g_monitor.numGpus, 1u);
    for (int poll = 0; poll < 2; ++poll) {
        SCOPED_TRACE(poll == 0 ? "detection's refresh" : "a poll");
        if (poll > 0)
            ASSERT_TRUE(updateSensors());
        const MonitoredGpuSnapshot gpu = snapshotGpu(0);
        ASSERT_TRUE(gpu.hasCurrentPerfLevel);
        EXPECT_EQ(gpu.currentPerfLevel.id, 0);
        EXPECT_EQ(gpu.currentPerfLevel.gpuClockMHz, 135.0f);
        ASSERT_TRUE(gpu.hasMaxPerfLevel);
        EXPECT_EQ(gpu.maxPerfLevel.gpuClockMHz, 1215.0f);
        EXPECT_EQ(g_monitor.gpus[0].perfLevels[0].gpuClockMHz, 1215.0f);
        // 32 ROPs and 128 texture units at 1215 MHz.
        EXPECT_FLOAT_EQ(gpu.pixelFillRate, 38.88f);
        EXPECT_FLOAT_EQ(gpu.texelFillRate, 155.52f);
    }
    stop();
}

struct Snapshots {
    MonitoredGpuSnapshot first, second;
};

DWORD WINAPI pollOnce(LPVOID) {
    updateSensors();
    return 0;
}

DWORD WINAPI takeSnapshots(LPVOID out) {
    Snapshots* s = static_cast<Snapshots*>(out);
    s->first = snapshotGpu(0);
    s->second = snapshotGpu(1);
    return 0;
}

// Waits until the driver has taken count calls of the operation.
bool callsReach(std::uint32_t id, std::uint32_t count) {
    for (int k = 0; k < 1000; ++k) {
        if (sim().callCount(id) >= count)
            return true;
        Sleep(10);
    }
    return false;
}

// NOTE: last in this program: the hung call never returns, and its thread
// stays until the process ends.
TEST(VantixRefresh, ARecordCopyNeverWaitsOnAHungDriverCall) {
    // Detection's own refresh asks each GPU once; the poll's first call hangs.
    ASSERT_TRUE(startWith(scenario(std::string(kPStateGpu) + ",\n" + kPlainGpu,
                                   R"("hang": {"GPU_GetLimitStatus": {"sequence": [0, 0, 1]}}, )")));
    ASSERT_EQ(g_monitor.numGpus, 2u);
    sim().resetCounts();
    HANDLE poll = CreateThread(nullptr, 0, pollOnce, nullptr, 0, nullptr);
    ASSERT_NE(poll, nullptr);
    ASSERT_TRUE(callsReach(kGetLimitStatusId, 1)) << "the poll never reached the driver";
    EXPECT_EQ(WaitForSingleObject(poll, 200), static_cast<DWORD>(WAIT_TIMEOUT)) << "the call did not hang";

    Snapshots copies = {};
    HANDLE reader = CreateThread(nullptr, 0, takeSnapshots, &copies, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(WaitForSingleObject(reader, 1000), static_cast<DWORD>(WAIT_OBJECT_0))
        << "a record copy waited on the hung driver call";
    EXPECT_TRUE(copies.first.valid);
    EXPECT_STREQ(copies.second.name, "NVIDIA GeForce GTX 580");
    EXPECT_EQ(copies.second.gpuTemperature, 81.0f);
    CloseHandle(reader);
    CloseHandle(poll);
}

}  // namespace

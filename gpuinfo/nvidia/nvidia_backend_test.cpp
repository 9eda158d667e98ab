// The NVIDIA back end against the simulated driver beside this test, on a
// fake machine whose loader reaches the real files.
#include "nvidia_backend.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_machine.h"
#include "log_file.h"
#include "gpu_info.h"
#include "hardware_caps.h"
#include "nvapi_sim_control.h"
#include "nvapi_types.h"
#include "probix.h"
#include "probix_state.h"
#include "render_window.h"

namespace {

using json = nlohmann::json;

// Two GPUs listed out of bus order: a GTX 980 the database knows on bus 5
// and an unknown board on bus 2. Display 0 shows the second GPU, display 1
// both.
json baseScenario() {
    // Each call parses a fresh copy, so a test may edit the result (statuses, counts, sequences)
    // without affecting other tests. Entry 0 of "gpus" becomes record 0 and entry 1 becomes record
    // 1. The frame buffers give 4194304 / 1024 = 4096 MB and 2097151 / 1024 = 2047.999, which the
    // back end truncates to 2047.
    return json::parse(R"({
  "driver": {"version": 34452, "branch": "r343_00", "adapter": "KOVA Sim Adapter"},
  "logical_gpus": 1,
  "displays": [{"gpus": [1]}, {"gpus": [0, 1]}],
  "gpus": [
    {"name": "GeForce GTX 980", "vbios": "84.04.1F.00.02", "bus": 5, "irq": 16, "pcie_width": 16,
     "frame_buffer_kb": 4194304, "cores": 2048, "shader_pipes": 16, "partitions": 4,
     "memory_bus_width": 256, "memory_location": 1, "memory_type": 8, "tach_rpm": 1250,
     "current_pstate": 0, "device_id": "0x13C010DE", "subsystem_id": "0x31701462",
     "thermal": {"sensors": [{"target": 1, "current": 45}, {"target": 8, "current": 38}]},
     "coolers": {"list": [{"type": 1, "level": 40}]},
     "usages": {"2": 30, "6": 12},
     "pstates20": {"list": [
        {"id": 0, "clocks": [{"domain": 0, "type": 1, "khz": 135000, "max_khz": 1215000},
                             {"domain": 4, "type": 0, "khz": 3505000}],
         "voltages": [{"domain": 0, "uv": 1025000}]},
        {"id": 8, "clocks": [{"domain": 0, "type": 0, "khz": 135000}, {"domain": 4, "type": 0, "khz": 324000}],
         "voltages": [{"domain": 0, "uv": 850000}]}]},
     "pstates": {"list": [
        {"id": 0, "clocks": [{"domain": 0, "khz": 1126000}, {"domain": 4, "khz": 3505000}, {"domain": 7, "khz": 2252000}],
         "voltages": [{"domain": 0, "mv": 1025}]},
        {"id": 12, "clocks": [{"domain": 0, "khz": 101000}], "voltages": [{"domain": 0, "mv": 800}]}]},
     "clocks": {"current": {"0": 1215999, "4": 3505000}, "base": {"0": 1126000}, "boost": {"0": 1216000}},
     "voltages": [{"domain": 0, "uv": 1187000}],
     "power": {"status": {"list": [{"milli_percent": 55000, "mw": 91000}]},
               "limit": {"list": [{"milli_percent": 100000, "mw": 165000}]},
               "policies": {"list": [{"policy": 0, "min": 50000, "min2": 1, "default": 100000, "default2": 2,
                                      "max": 125000, "max2": 3}]}},
     "limits": {"limit_set": 5, "mask": 0}},
    {"name": "KOVA Prototype Board With A Name Far Longer Than Sixty-Three Characters", "bus": 2,
     "device_id": "0x1BEE10DE", "subsystem_id": "0x00000000", "frame_buffer_kb": 2097151,
     "thermal": {"sensors": [{"target": 1, "current": 70}]},
     "clocks": {"current": {"0": 540000, "4": 1000000}}}
  ]
})");
}

// The control is opened once per process by the static initializer, and later calls reuse it. The
// check runs on every call, so a missing simulated driver fails each test that reaches it, not
// only the first.
NvapiSimControl& sim() {
    static NvapiSimControl control{};
    static bool opened = nvapiSimControlOpen(&control);
    EXPECT_TRUE(opened) << "the simulated driver must sit beside the test";
    return control;
}

// Casts the k-th entry of the global GPU list without checking k against getCount, so callers
// assert the count first where it matters.
GpuInfo* record(unsigned k) { return static_cast<GpuInfo*>(g_probix.gpuList.getData(k)); }

class NvidiaBackendTest : public ::testing::Test {
protected:
    // Detection adds records to the global g_probix.gpuList, which outlives the fixture. Freeing
    // it here keeps one test's records from showing up in the next.
    void TearDown() override { freeGpuList(g_probix.gpuList); }

    // The scenario is loaded into the simulated driver before NVAPI_Init, so detection reads
    // exactly this scenario.
    void detect(const json& scenario) {
        ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str())) << sim().lastError();
        caps.NVAPI_Init();
    }

    // Members are constructed in declaration order and destroyed in reverse: the machine comes
    // first, then the driver files, then caps, and caps is torn down first.
    FakeMachine machine;
    RealDriverFiles driver;
    HardwareCaps caps;
};

// ---------------------------------------------------------------------------
// Detection
// ---------------------------------------------------------------------------

TEST_F(NvidiaBackendTest, DetectionFillsEveryRecordInEnumerationOrder) {
    detect(baseScenario());
    ASSERT_EQ(2u, g_probix.gpuList.getCount());
    // Version, branch and adapter text come straight from the scenario's "driver" block.
    EXPECT_EQ(34452u, caps.nvDriverVersion);
    EXPECT_STREQ("r343_00", caps.nvBuildBranch);
    EXPECT_STREQ("KOVA Sim Adapter", caps.nvAdapterString);
    EXPECT_EQ(2u, caps.nvNumDisplayHandles);
    EXPECT_EQ(1, caps.getNumNvLogicalGPUs());

    const GpuInfo& known = *record(0);
    EXPECT_EQ(GpuBackendKind_Nvidia, known.backendKind);
    EXPECT_EQ(caps.nvPhysicalGpus[0], known.nvPhysicalGpu);
    // Display 0 lists only GPU 1, and display 1 lists GPUs 0 and 1, so the first display showing
    // GPU 0 is handle 1.
    EXPECT_EQ(caps.nvDisplayHandles[1], known.nvDisplayHandle);  // the first display showing it
    EXPECT_EQ(5, known.busId);
    // The ids are split in halves: 0x13C010DE gives vendor 0x10DE in the low half and device
    // 0x13C0 in the high half. Likewise 0x31701462 gives subvendor 0x1462 and subdevice 0x3170.
    EXPECT_EQ(0x10DEu, known.vendorId);
    EXPECT_EQ(0x13C0u, known.deviceId);
    EXPECT_EQ(0x1462u, known.subVendorId);
    EXPECT_EQ(0x3170u, known.subDeviceId);
    // The scenario supplies neither the prefixed name, the codename nor the TMU/ROP counts, so
    // these come from the board database matched on the ids.
    EXPECT_STREQ("NVIDIA GeForce GTX 980", known.fullName);
    EXPECT_STREQ("GM204", known.codename);
    EXPECT_EQ(128, known.tmuCount);
    EXPECT_EQ(64, known.ropCount);
    // The sensor with target 1 (current 45) fills the GPU temperature, and the one with target 8
    // (current 38) fills the board temperature.
    EXPECT_FLOAT_EQ(45.0f, known.gpuTemperature.current);
    EXPECT_FLOAT_EQ(38.0f, known.boardTemperature.current);
    EXPECT_EQ(256, known.memoryBusWidth);
    EXPECT_EQ(1, known.memoryLocation);
    // Memory type code 8 is turned into text through nvidiaMemoryTypeName.
    EXPECT_STREQ("GDDR5", known.memoryType);
    EXPECT_EQ(2048, known.numCores);
    EXPECT_EQ(16, known.numShaderPipes);
    EXPECT_EQ(4, known.numPartitions);
    EXPECT_EQ(16, known.pcieWidth);
    // 4194304 KB / 1024 = 4096 MB.
    EXPECT_EQ(4096, known.memorySizeMB);
    EXPECT_STREQ("84.04.1F.00.02", known.biosString);
    EXPECT_EQ(16u, known.irq);
    // P-states 2.0 fill only the first entry, from word 6 of its clocks.
    ASSERT_EQ(2, known.numPerfLevels);
    // Level 0 takes the clock entry's "khz" of 135000, not its "max_khz", so it reads 135 MHz.
    EXPECT_FLOAT_EQ(135.0f, known.perfLevels[0].gpuClockMHz);
    EXPECT_FLOAT_EQ(3505.0f, known.perfLevels[0].memoryClockMHz);
    // 1025000 µV becomes 1.025 V.
    EXPECT_FLOAT_EQ(1.025f, known.perfLevels[0].voltage);
    // The second level stays at id 0 with a zero clock, although the scenario lists P-state 8 with
    // its own clocks.
    EXPECT_EQ(0, known.perfLevels[1].id);
    EXPECT_FLOAT_EQ(0.0f, known.perfLevels[1].gpuClockMHz);

    const GpuInfo& unknown = *record(1);
    EXPECT_EQ(caps.nvDisplayHandles[0], unknown.nvDisplayHandle);
    EXPECT_EQ(2, unknown.busId);
    // The 72-character name is cut to its first 63 characters.
    EXPECT_EQ(std::string("KOVA Prototype Board With A Name Far Longer Than Sixty-Three Characters").substr(0, 63),
              unknown.fullName);
    // The board is not in the database, so codename, TMU count and ROP count stay empty or zero.
    EXPECT_STREQ("", unknown.codename);
    EXPECT_EQ(0, unknown.tmuCount);
    EXPECT_EQ(0, unknown.ropCount);
    EXPECT_EQ(2047, unknown.memorySizeMB);  // whole megabytes, rounded down
    // The scenario gives this GPU no "vbios", so the text is empty.
    EXPECT_STREQ("", unknown.biosString);
}

TEST_F(NvidiaBackendTest, RegistryMemorySizeWinsAndTheVbiosTextWinsOverTheRegistry) {
    // The same key is handed to addDisplay under the "\Registry\Machine\" prefix, so the display's
    // registry path leads to these values.
    const std::string key = "System\\CurrentControlSet\\Control\\Video\\{GUID}\\0000";
    machine.addDisplay("PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY1",
                       ("\\Registry\\Machine\\" + key).c_str());
    // The lower-case pair matches GPU 0's vendor 0x10DE and device 0x13C0. That is why record 0
    // takes these values and record 1 does not.
    machine.setString(key, "MatchingDeviceId", "pci\\ven_10de&dev_13c0");
    machine.setString(key, "DriverVersion", "9.18.13.4452");
    // 2048 × 1048576 = 2147483648 bytes, which fits the 32-bit value and replaces the 4096 MB from
    // the frame buffer with 2048 MB.
    machine.setDword(key, "HardwareInformation.MemorySize", 2048u * 1048576u);
    machine.setUtf16Binary(key, "HardwareInformation.BiosString", "Version84.4.31.0.2");
    detect(baseScenario());
    EXPECT_EQ(2048, record(0)->memorySizeMB);
    EXPECT_STREQ("9.18.13.4452", record(0)->driverVersion);
    // The registry holds a different BIOS text, but the driver's vbios string is kept.
    EXPECT_STREQ("84.04.1F.00.02", record(0)->biosString);
    EXPECT_EQ(2047, record(1)->memorySizeMB);  // no key of its own
}

TEST_F(NvidiaBackendTest, OlderPstateTableWhenPstates20Fails) {
    json scenario = baseScenario();
    // Only GPU 0's GPU_GetPstates20 call fails, so its levels are built from the older "pstates"
    // list instead.
    scenario["gpus"][0]["status"] = {{"GPU_GetPstates20", -3}};
    detect(scenario);
    const GpuInfo& gpu = *record(0);
    ASSERT_EQ(2, gpu.numPerfLevels);
    EXPECT_EQ(0, gpu.perfLevels[0].id);
    // The older table gives domain 0 at 1126000 kHz, or 1126 MHz, and domain 7 at 2252000 kHz as
    // the shader clock, or 2252 MHz.
    EXPECT_FLOAT_EQ(1126.0f, gpu.perfLevels[0].gpuClockMHz);
    EXPECT_FLOAT_EQ(2252.0f, gpu.perfLevels[0].shaderClockMHz);
    EXPECT_EQ(12, gpu.perfLevels[1].id);
    // The older table holds millivolts: 800 mV becomes 0.8 V.
    EXPECT_FLOAT_EQ(0.8f, gpu.perfLevels[1].voltage);
}

TEST_F(NvidiaBackendTest, NoDriverGivesNoRecord) {
    {
        // The inner scope destroys this machine before the second half runs detection with the
        // fixture's machine.
        FakeMachine bare;  // its loader finds no DLL
        caps.NVAPI_Init();
        EXPECT_EQ(0u, g_probix.gpuList.getCount());
        EXPECT_EQ(0, caps.getNumNvLogicalGPUs());
    }
    json scenario = baseScenario();
    // Initialize answers "device not found", so detection stops before any record or version is
    // taken.
    scenario["status"] = {{"Initialize", NvStatus_NvidiaDeviceNotFound}};
    detect(scenario);
    EXPECT_EQ(0u, g_probix.gpuList.getCount());
    EXPECT_EQ(0, caps.getNumNvLogicalGPUs());
    EXPECT_EQ(0u, caps.nvDriverVersion);
    // The back end never filled this record; it is only marked NVIDIA. Reads on it answer false
    // because no driver was initialized.
    GpuInfo stranger;
    stranger.backendKind = GpuBackendKind_Nvidia;
    EXPECT_FALSE(caps.NVAPI_ReadGpuUsages(&stranger));
    EXPECT_FALSE(caps.NVAPI_ReadGpuTemperatures(&stranger));
}

TEST_F(NvidiaBackendTest, DriverVersionOnlyFromQueriesThatAnswer) {
    struct Case {
        int displayStatus, systemStatus;
        std::uint32_t expected;
    } cases[] = {{0, 0, 35012}, {0, -1, 34452}, {-1, 0, 35012}, {-1, -1, 0}};
    for (const Case& c : cases) {
        json scenario = baseScenario();
        scenario["driver"]["sys_version"] = 35012;
        scenario["status"] = {{"GetDisplayDriverVersion", c.displayStatus},
                              {"SYS_GetDriverAndBranchVersion", c.systemStatus}};
        detect(scenario);
        EXPECT_EQ(c.expected, caps.nvDriverVersion) << c.displayStatus << " " << c.systemStatus;
        // The list is freed for each case because TearDown runs only once, after the whole loop.
        freeGpuList(g_probix.gpuList);
    }
}

TEST_F(NvidiaBackendTest, HostileCountsStayInsideTheirRecords) {
    json scenario = baseScenario();
    // The count of 4000000000 physical GPUs is clamped to 64 slots. The logical count of 300
    // becomes 64 and the display count of 500 becomes 128, as the checks below show.
    scenario["physical_gpu_count"] = 4000000000u;
    scenario["logical_gpu_count"] = 300;
    scenario["display_count"] = 500;
    json& gpu = scenario["gpus"][0];
    gpu["pstates20"]["count"] = 99;
    gpu["pstates20"]["clock_count"] = 4000000000u;
    gpu["pstates20"]["voltage_count"] = 99;
    gpu["pstates"]["count"] = 1000;
    gpu["pstates"]["clock_count"] = 1000;
    gpu["pstates"]["voltage_count"] = 1000;
    gpu["thermal"]["count"] = 1000;
    gpu["coolers"]["count"] = 255;
    gpu["power"]["status"]["count"] = 255;
    gpu["power"]["limit"]["count"] = 9;
    gpu["power"]["policies"]["count"] = 200;
    detect(scenario);

    EXPECT_EQ(64u, caps.nvNumPhysicalGpus);
    EXPECT_EQ(64u, g_probix.gpuList.getCount());  // the rest have no handle and answer nothing
    EXPECT_EQ(64, caps.getNumNvLogicalGPUs());
    EXPECT_EQ(128u, caps.nvNumDisplayHandles);
    // The P-states 2.0 count of 99 is cut to 16 levels, so index 15 reads and index 16 is refused.
    EXPECT_EQ(16, record(0)->numPerfLevels);

    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    int id = 0;
    EXPECT_TRUE(caps.NVAPI_ReadPstate(0, 15, &id, &a, &b, &c, &d));
    EXPECT_FALSE(caps.NVAPI_ReadPstate(0, 16, &id, &a, &b, &c, &d));
    EXPECT_TRUE(caps.NVAPI_ReadCurrentPstate(0, &id, &a, &b, &c, &d));
    EXPECT_TRUE(caps.NVAPI_ReadFanSpeed(record(0)));
    EXPECT_TRUE(caps.NVAPI_ReadPowerChannel(0, &a, &b));
    // Even with a status count of 255, entry 0 still holds 55000 milli-percent, which reads as 55.
    EXPECT_FLOAT_EQ(55.0f, a);
    EXPECT_TRUE(caps.NVAPI_ReadPowerLimit(0, &a, &b));
    EXPECT_TRUE(caps.NVAPI_ReadPowerPolicies(0, &a, &b, &c, &d, &e, &f));
    EXPECT_FALSE(caps.NVAPI_ReadClockFrequencies(63, 0, &a, &b));  // a slot with no handle
    // Index 64 is one past the 64 slots.
    EXPECT_FALSE(caps.NVAPI_ReadClockFrequencies(64, 0, &a, &b));
}

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------

struct ThermalCase {
    // "sensors" is the JSON array text for GPU 1. The four floats are the expected values, where
    // -7 means the field must keep the value set before the read.
    const char* sensors;
    float gpu, memory, powerSupply, board;
};

// Combines the fixture's detection and teardown with one ThermalCase parameter per run.
class ThermalTargets : public NvidiaBackendTest, public ::testing::WithParamInterface<ThermalCase> {};

TEST_P(ThermalTargets, EachTargetFillsItsSensor) {
    detect(baseScenario());
    GpuInfo& gpu = *record(1);
    // Record 1's four temperatures start at -7, so a sensor the read skips shows as -7.
    gpu.gpuTemperature.current = gpu.memoryTemperature.current = -7.0f;
    gpu.powerSupplyTemperature.current = gpu.boardTemperature.current = -7.0f;
    json scenario = baseScenario();
    scenario["gpus"][1]["thermal"]["sensors"] = json::parse(GetParam().sensors);
    // The scenario is reloaded after detection, so only the explicit read sees the new sensors.
    ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));
    ASSERT_TRUE(caps.NVAPI_ReadGpuTemperatures(&gpu));
    EXPECT_FLOAT_EQ(GetParam().gpu, gpu.gpuTemperature.current);
    EXPECT_FLOAT_EQ(GetParam().memory, gpu.memoryTemperature.current);
    EXPECT_FLOAT_EQ(GetParam().powerSupply, gpu.powerSupplyTemperature.current);
    EXPECT_FLOAT_EQ(GetParam().board, gpu.boardTemperature.current);
}

// Targets 1, 2, 4 and 8 map to GPU, memory, power-supply and board. Target 16 matches none of
// them. With two target-1 sensors the later value 61 wins, and a negative reading of -12 is kept
// as it is.
INSTANTIATE_TEST_SUITE_P(
    Sensors, ThermalTargets,
    ::testing::Values(
        ThermalCase{R"([{"target": 1, "current": 50}, {"target": 2, "current": 60}, {"target": 4, "current": 70}])",
                    50, 60, 70, -7},
        ThermalCase{R"([{"target": 16, "current": 99}, {"target": 8, "current": 41}])", -7, -7, -7, 41},
        ThermalCase{R"([{"target": 1, "current": 50}, {"target": 1, "current": 61}])", 61, -7, -7, -7},
        ThermalCase{R"([{"target": 1, "current": -12}])", -12, -7, -7, -7}));

TEST_F(NvidiaBackendTest, Pstates20RangeReportsMaximumThenCurrentReportsMinimum) {
    detect(baseScenario());
    int id = -5;
    float gpuMHz = -1, memMHz = -1, shaderMHz = -1, volts = -1;
    ASSERT_TRUE(caps.NVAPI_ReadPstate(0, 0, &id, &gpuMHz, &memMHz, &shaderMHz, &volts));
    EXPECT_EQ(0, id);
    // ReadPstate takes max_khz 1215000 from the P-states 2.0 range and reports 1215 MHz.
    EXPECT_FLOAT_EQ(1215.0f, gpuMHz);  // the top of the range
    EXPECT_FLOAT_EQ(3505.0f, memMHz);
    EXPECT_FLOAT_EQ(1.025f, volts);
    ASSERT_TRUE(caps.NVAPI_ReadCurrentPstate(0, &id, &gpuMHz, &memMHz, &shaderMHz, &volts));
    EXPECT_EQ(0, id);
    EXPECT_FLOAT_EQ(135.0f, gpuMHz);   // word 6: the bottom of the range
    // Null outputs are skipped.
    EXPECT_TRUE(caps.NVAPI_ReadPstate(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
    // GPU index 2 is past the two physical GPUs, so the read answers false.
    EXPECT_FALSE(caps.NVAPI_ReadPstate(2, 0, &id, &gpuMHz, &memMHz, &shaderMHz, &volts));
}

TEST_F(NvidiaBackendTest, CurrentPstateMissingFromPstates20FallsBackToTheOlderQuery) {
    json scenario = baseScenario();
    // P-state 12 is absent from the P-states 2.0 list (ids 0 and 8), so the current read takes the
    // older table's entry 12: 101000 kHz becomes 101 MHz and 800 mV becomes 0.8 V.
    scenario["gpus"][0]["current_pstate"] = 12;
    detect(scenario);
    int id = -5;
    float gpuMHz = -1, volts = -1;
    ASSERT_TRUE(caps.NVAPI_ReadCurrentPstate(0, &id, &gpuMHz, nullptr, nullptr, &volts));
    EXPECT_EQ(12, id);
    EXPECT_FLOAT_EQ(101.0f, gpuMHz);
    EXPECT_FLOAT_EQ(0.8f, volts);

    scenario["gpus"][0]["current_pstate"] = 3;  // listed nowhere
    ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));
    id = 7;
    // A current P-state found in neither table answers false and sets the id to -1, overwriting
    // the 7.
    EXPECT_FALSE(caps.NVAPI_ReadCurrentPstate(0, &id, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, id);
    id = 7;
    // An out-of-range GPU index also sets the id to -1.
    EXPECT_FALSE(caps.NVAPI_ReadCurrentPstate(9, &id, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, id);
}

TEST_F(NvidiaBackendTest, ClockTypesAndWholeMegahertz) {
    detect(baseScenario());
    struct Case {
        int type;
        float gpu, memory;
    } cases[] = {{0, 1215, 3505}, {1, 1126, -1}, {2, 1216, -1}, {3, 1215, 3505}, {-1, 1215, 3505}};
    for (const Case& c : cases) {
        float gpuMHz = -1, memMHz = -1;
        ASSERT_TRUE(caps.NVAPI_ReadClockFrequencies(0, c.type, &gpuMHz, &memMHz)) << c.type;
        EXPECT_FLOAT_EQ(c.gpu, gpuMHz) << c.type;
        EXPECT_FLOAT_EQ(c.memory, memMHz) << c.type;  // an absent domain is not written
    }
}

TEST_F(NvidiaBackendTest, LimitingPolicyMasks) {
    struct Case {
        std::uint32_t mask;
        std::vector<int> active;
    } cases[] = {{0, {}}, {10, {1, 3}}, {0x8001, {0, 15}}, {0xFFFF0004u, {2}}};
    detect(baseScenario());
    GpuInfo& gpu = *record(0);
    for (const Case& c : cases) {
        // Every flag is set to 1 before each read, so the read must clear the inactive ones and
        // not just set the active ones.
        for (int& flag : gpu.limitingPolicyActive)
            flag = 1;  // left over from an earlier read
        json scenario = baseScenario();
        scenario["gpus"][0]["limits"]["mask"] = c.mask;
        ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));
        ASSERT_TRUE(caps.NVAPI_ReadLimitingPolicies(&gpu));
        std::vector<int> active;
        for (int id = 0; id < GpuInfo_NumLimitingPolicies; ++id)
            if (gpu.limitingPolicyActive[id])
                active.push_back(id);
        EXPECT_EQ(c.active, active) << std::hex << c.mask;
    }
    // A null record answers false.
    EXPECT_FALSE(caps.NVAPI_ReadLimitingPolicies(nullptr));
}

TEST_F(NvidiaBackendTest, LimitingPolicyNames) {
    EXPECT_STREQ("power", getLimitingPolicyName(0));
    EXPECT_STREQ("temperature", getLimitingPolicyName(1));
    EXPECT_STREQ("voltage", getLimitingPolicyName(2));
    EXPECT_STREQ("overvoltage", getLimitingPolicyName(3));
    // Ids outside 0..3, here 4 and -1, fall back to the invalid text.
    EXPECT_STREQ("INVALID PERF POLICY", getLimitingPolicyName(4));
    EXPECT_STREQ("INVALID PERF POLICY", getLimitingPolicyName(-1));
    EXPECT_STREQ("GDDR5", nvidiaMemoryTypeName(8));
    EXPECT_STREQ("unknown", nvidiaMemoryTypeName(9));
    EXPECT_STREQ("unknown", nvidiaMemoryTypeName(0));
}

TEST_F(NvidiaBackendTest, VoltageNeedsADomainZeroEntry) {
    json scenario = baseScenario();
    detect(scenario);
    float volts = -1;
    ASSERT_TRUE(caps.NVAPI_ReadGpuVoltage(0, &volts));
    // The domain-0 entry of 1187000 µV reads 1.187 V.
    EXPECT_FLOAT_EQ(1.187f, volts);
    scenario["gpus"][0]["voltages"] = json::parse(R"([{"domain": 1, "uv": 900000}, {"domain": 2, "uv": 1}])");
    ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));
    volts = -1;
    // With no domain-0 entry the read fails and leaves volts at -1.
    EXPECT_FALSE(caps.NVAPI_ReadGpuVoltage(0, &volts));
    EXPECT_FLOAT_EQ(-1.0f, volts);
}

TEST_F(NvidiaBackendTest, PowerReadsUseEntryZero) {
    detect(baseScenario());
    float percent = -1, milliwatts = -1;
    ASSERT_TRUE(caps.NVAPI_ReadPowerChannel(0, &percent, &milliwatts));
    EXPECT_FLOAT_EQ(55.0f, percent);
    // Milli-percent is divided by 1000 (55000 becomes 55), while milliwatts pass through unchanged
    // (91000).
    EXPECT_FLOAT_EQ(91000.0f, milliwatts);
    ASSERT_TRUE(caps.NVAPI_ReadPowerLimit(0, &percent, &milliwatts));
    EXPECT_FLOAT_EQ(100.0f, percent);
    EXPECT_FLOAT_EQ(165000.0f, milliwatts);
    float v[6] = {};
    ASSERT_TRUE(caps.NVAPI_ReadPowerPolicies(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
    // The outputs come in the order min, min2, max, max2, default, default2: 50000, 125000 and
    // 100000 milli-percent become 50, 125 and 100, and the "2" values pass through as 1, 3 and 2.
    EXPECT_FLOAT_EQ(50.0f, v[0]);
    EXPECT_FLOAT_EQ(1.0f, v[1]);
    EXPECT_FLOAT_EQ(125.0f, v[2]);
    EXPECT_FLOAT_EQ(3.0f, v[3]);
    EXPECT_FLOAT_EQ(100.0f, v[4]);
    EXPECT_FLOAT_EQ(2.0f, v[5]);

    json scenario = baseScenario();
    // A policy id of 1 instead of 0 makes the policy read answer false.
    scenario["gpus"][0]["power"]["policies"]["list"][0]["policy"] = 1;
    ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));
    EXPECT_FALSE(caps.NVAPI_ReadPowerPolicies(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
}

TEST_F(NvidiaBackendTest, FanAnswersOnlyWithAValue) {
    struct Case {
        int tachStatus;
        const char* coolers;
        bool read;
        float rpm, percent;
    } cases[] = {
        {0, R"({"list": [{"type": 1, "level": 40}]})", true, 1250, 40},
        {-1, R"({"list": [{"type": 1, "level": 40}, {"type": 2, "level": 90}, {"type": 1, "level": 55}]})", true, -1,
         55},
        {0, R"({"list": [{"type": 2, "level": 90}]})", true, 1250, -1},
        {-1, R"({"list": [{"type": 2, "level": 90}]})", false, -1, -1},
        {-1, R"({"list": [{"type": 1, "level": 40}], "count": 0})", false, -1, -1},
    };
    detect(baseScenario());
    GpuInfo& gpu = *record(0);
    for (const Case& c : cases) {
        // Both values are reset before each case, so only this case's read can change them.
        gpu.fanRPM = gpu.fanPercent = -1.0f;
        json scenario = baseScenario();
        scenario["gpus"][0]["coolers"] = json::parse(c.coolers);
        scenario["gpus"][0]["status"] = {{"GPU_GetTachReading", c.tachStatus}};
        ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));
        EXPECT_EQ(c.read, caps.NVAPI_ReadFanSpeed(&gpu)) << c.coolers;
        EXPECT_FLOAT_EQ(c.rpm, gpu.fanRPM) << c.coolers;
        EXPECT_FLOAT_EQ(c.percent, gpu.fanPercent) << c.coolers;
    }
}

TEST_F(NvidiaBackendTest, UsagesFromTheirSlots) {
    detect(baseScenario());
    GpuInfo& gpu = *record(0);
    ASSERT_TRUE(caps.NVAPI_ReadGpuUsages(&gpu));
    // Usage slot 2 (30) fills gpuUsage and slot 6 (12) fills frameBufferUsage.
    EXPECT_FLOAT_EQ(30.0f, gpu.gpuUsage);
    EXPECT_FLOAT_EQ(12.0f, gpu.frameBufferUsage);
    GpuInfo intel;  // not an NVIDIA record
    EXPECT_FALSE(caps.NVAPI_ReadGpuUsages(&intel));
    EXPECT_FALSE(caps.NVAPI_ReadGpuUsages(nullptr));
}

// ---------------------------------------------------------------------------
// Faults: every operation failing in turn
// ---------------------------------------------------------------------------

// Everything the reads may write, to compare before and after.
struct Snapshot {
    // Values copied out of a record so they can be compared after the reads have written into it.
    // The memory type is kept as a std::string copy of the record's text.
    float temps[4];
    float usage[2];
    float fan[2];
    std::uint32_t ids[4];
    std::string memoryType;
    int perfLevels;

    explicit Snapshot(const GpuInfo& g)
        : temps{g.gpuTemperature.current, g.memoryTemperature.current, g.powerSupplyTemperature.current,
                g.boardTemperature.current},
          usage{g.gpuUsage, g.frameBufferUsage},
          fan{g.fanRPM, g.fanPercent},
          ids{g.vendorId, g.deviceId, g.subVendorId, g.subDeviceId},
          memoryType(g.memoryType),
          perfLevels(g.numPerfLevels) {}
};

TEST_F(NvidiaBackendTest, EveryOperationFailingInTurnLeavesTheFieldsAlone) {
    // Each pass fails one NVAPI operation, using the names in kNvapiOperations.
    for (int op = 0; op < NvapiOp_Count; ++op) {
        const char* name = kNvapiOperations[op].name;
        SCOPED_TRACE(name);
        // Detection runs fresh in each pass, because the pass ends by freeing the list.
        detect(baseScenario());
        ASSERT_EQ(2u, g_probix.gpuList.getCount());
        GpuInfo& gpu = *record(0);
        const Snapshot before(gpu);

        // Other values, so that a read that wrongly succeeds shows.
        json scenario = baseScenario();
        json& g = scenario["gpus"][0];
        g["thermal"]["sensors"] = json::parse(R"([{"target": 1, "current": 99}, {"target": 2, "current": 98},
                                                  {"target": 4, "current": 97}])");
        g["usages"] = {{"2", 77}, {"6", 66}};
        g["tach_rpm"] = 3333;
        g["device_id"] = "0x1BEE10DE";
        g["memory_type"] = 5;
        // Only the operation named in this pass answers NvStatus_Error. All other calls see the
        // changed values above.
        scenario["status"] = {{name, NvStatus_Error}};
        ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));

        // Each result decides whether its fields must still match the snapshot. A read that
        // succeeds may write the new values.
        const bool temps = caps.NVAPI_ReadGpuTemperatures(&gpu);
        const bool usages = caps.NVAPI_ReadGpuUsages(&gpu);
        const bool ids = caps.NVAPI_ReadPCIIdentifiers(&gpu);
        const bool memoryType = caps.NVAPI_ReadMemoryType(&gpu);
        caps.NVAPI_ReadFanSpeed(&gpu);
        const Snapshot after(gpu);
        if (!temps) {
            EXPECT_EQ(0, std::memcmp(before.temps, after.temps, sizeof before.temps));
        }
        if (!usages) {
            EXPECT_EQ(0, std::memcmp(before.usage, after.usage, sizeof before.usage));
        }
        if (!ids) {
            EXPECT_EQ(0, std::memcmp(before.ids, after.ids, sizeof before.ids));
        }
        if (!memoryType) {
            EXPECT_EQ(before.memoryType, after.memoryType);
        }
        // The fan RPM is checked only when the tach read fails, because the fan read can still
        // succeed through the coolers.
        if (op == NvapiOp_GPU_GetTachReading) {
            EXPECT_FLOAT_EQ(before.fan[0], after.fan[0]);
        }
        if (!caps.NVAPI_ReadPstateTable(&gpu)) {
            EXPECT_EQ(before.perfLevels, gpu.numPerfLevels);
        }

        // Outputs of a failing read stay as the caller left them (the current
        // P-state reads may only set the id to -1).
        auto expectUntouchedOnFailure = [](const char* what, bool idMayReset, auto read) {
            const float sentinel = -123.0f;
            float out[6] = {sentinel, sentinel, sentinel, sentinel, sentinel, sentinel};
            int id = 77;
            if (read(out, &id))
                return;
            for (float v : out)
                EXPECT_EQ(sentinel, v) << what;
            EXPECT_TRUE(id == 77 || (idMayReset && id == -1)) << what;
        };
        expectUntouchedOnFailure("ReadPstate", false, [&](float* o, int* id) {
            return caps.NVAPI_ReadPstate(0, 0, id, &o[0], &o[1], &o[2], &o[3]);
        });
        expectUntouchedOnFailure("ReadCurrentPstate", true, [&](float* o, int* id) {
            return caps.NVAPI_ReadCurrentPstate(0, id, &o[0], &o[1], &o[2], &o[3]);
        });
        expectUntouchedOnFailure("ReadGpuVoltage", false,
                                 [&](float* o, int*) { return caps.NVAPI_ReadGpuVoltage(0, &o[0]); });
        expectUntouchedOnFailure("ReadClockFrequencies", false,
                                 [&](float* o, int*) { return caps.NVAPI_ReadClockFrequencies(0, 0, &o[0], &o[1]); });
        expectUntouchedOnFailure("ReadPowerChannel", false,
                                 [&](float* o, int*) { return caps.NVAPI_ReadPowerChannel(0, &o[0], &o[1]); });
        expectUntouchedOnFailure("ReadPowerLimit", false,
                                 [&](float* o, int*) { return caps.NVAPI_ReadPowerLimit(0, &o[0], &o[1]); });
        expectUntouchedOnFailure("ReadPowerPolicies", false, [&](float* o, int*) {
            return caps.NVAPI_ReadPowerPolicies(0, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
        });
        // Called for its effect while the operation fails; the result is not checked.
        caps.NVAPI_ReadLimitingPolicies(&gpu);
        freeGpuList(g_probix.gpuList);

        // Detection itself goes on past the failing operation.
        scenario["status"] = {{name, NvStatus_Error}};
        detect(scenario);
        // Only a failing Initialize or EnumPhysicalGPUs leaves zero records. Any other failure
        // still yields both GPUs.
        const bool enumerationStops = op == NvapiOp_Initialize || op == NvapiOp_EnumPhysicalGPUs;
        EXPECT_EQ(enumerationStops ? 0u : 2u, g_probix.gpuList.getCount());
        freeGpuList(g_probix.gpuList);
    }
}

TEST_F(NvidiaBackendTest, AGpuHeatsPastAThresholdWhilePolled) {
    json scenario = baseScenario();
    // Each read of this sensor takes the next value of the sequence: detection takes 60, and the
    // two reads after it take 75 and then 96.
    scenario["gpus"][0]["thermal"]["sensors"][0]["current"] = {{"sequence", {60, 75, 96}}};
    detect(scenario);  // detection reads the first value
    GpuInfo& gpu = *record(0);
    EXPECT_FLOAT_EQ(60.0f, gpu.gpuTemperature.current);
    ASSERT_TRUE(caps.NVAPI_ReadGpuTemperatures(&gpu));
    EXPECT_FLOAT_EQ(75.0f, gpu.gpuTemperature.current);
    ASSERT_TRUE(caps.NVAPI_ReadGpuTemperatures(&gpu));
    EXPECT_FLOAT_EQ(96.0f, gpu.gpuTemperature.current);
}

// ---------------------------------------------------------------------------
// Through the facade
// ---------------------------------------------------------------------------

class NvidiaThroughProbix : public ::testing::Test {
protected:
    void TearDown() override {
        // If shutdown answers false, the test treats it as the library never having started.
        if (!Probix::shutdown()) {
            ADD_FAILURE() << "the library did not start";
        }
    }

    FakeMachine machine;
};

TEST_F(NvidiaThroughProbix, GpusComeOutInBusOrderAndAnswerForTheirOwnIndex) {
    machine.addDisplay("PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "NVIDIA GeForce GTX 980");
    RealDriverFiles driver;
    ASSERT_EQ(0, sim().loadScenario(baseScenario().dump().c_str()));
    // The instance is created before startup is called.
    Probix::getInstance();
    ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
    ASSERT_EQ(2, Probix::getNumGPUs());
    EXPECT_EQ(1, g_probix.numLogicalGpus);
    // Sorting by bus puts the unknown board (bus 2) at index 0 and the known board (bus 5) at
    // index 1.
    ASSERT_TRUE(Probix::sortGPUsByBusId());
    EXPECT_EQ(2, Probix::getGPUBusId(0));
    EXPECT_EQ(5, Probix::getGPUBusId(1));
    EXPECT_STREQ("NVIDIA GeForce GTX 980", Probix::getGPUName(1));

    // Index 0 is now the second physical GPU: its answers must be its own.
    float gpuMHz = -1, memMHz = -1, temperature = -1;
    ASSERT_TRUE(Probix::getGPUClocks(0, 0, &gpuMHz, &memMHz));
    // 540000 kHz from the unknown board gives 540, so index 0 reaches its own driver handle after
    // the sort.
    EXPECT_FLOAT_EQ(540.0f, gpuMHz);
    ASSERT_TRUE(Probix::getGPUClocks(1, 0, &gpuMHz, &memMHz));
    EXPECT_FLOAT_EQ(1215.0f, gpuMHz);
    ASSERT_TRUE(Probix::getGPUTemperatures(0, &temperature, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(70.0f, temperature);
    EXPECT_EQ(2047, Probix::getGPUMemorySize(0));
    EXPECT_EQ(4096, Probix::getGPUMemorySize(1));

    float percent = -1, rpm = -1, usage = -1, frameBuffer = -1, volts = -1;
    EXPECT_TRUE(Probix::getGPUFanSpeed(1, &percent, &rpm));
    EXPECT_FLOAT_EQ(40.0f, percent);
    EXPECT_FLOAT_EQ(1250.0f, rpm);
    EXPECT_FALSE(Probix::getGPUFanSpeed(0, &percent, &rpm));  // neither a tach nor a fan
    EXPECT_TRUE(Probix::getGPUUsage(1, &usage, &frameBuffer));
    EXPECT_FLOAT_EQ(30.0f, usage);
    EXPECT_TRUE(Probix::getGPUVoltage(1, &volts));
    // The unknown board lists no voltages, so index 0 answers false.
    EXPECT_FALSE(Probix::getGPUVoltage(0, &volts));
    int id = -5;
    EXPECT_TRUE(Probix::getGPUCurrentPState(1, &id, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, id);
    EXPECT_TRUE(Probix::getGPUPowerUsage(1, &percent, nullptr));
    EXPECT_FLOAT_EQ(55.0f, percent);

    json scenario = baseScenario();
    // Mask 2 sets only bit 1, which getLimitingPolicyName names "temperature".
    scenario["gpus"][0]["limits"]["mask"] = 2;
    ASSERT_EQ(0, sim().loadScenario(scenario.dump().c_str()));
    ASSERT_TRUE(Probix::updateGPULimitingPolicies(1));
    int active = 0;
    char name[128] = "";
    ASSERT_TRUE(Probix::getGPULimitingPolicy(1, 1, &active, name));
    EXPECT_EQ(1, active);
    EXPECT_STREQ("temperature", name);
}

// ---------------------------------------------------------------------------
// The detail log
// ---------------------------------------------------------------------------

// Rebuilds the detail log enabled on a file of the test's own for the
// lifetime of the object, then disabled again as the library ships it.
// NOTE: nothing in the library enables its logs, so the test rebuilds the
// global in place.
class EnabledNvapiLog {
public:
    explicit EnabledNvapiLog(const char* path) : path_(path) {
        // The global is destroyed and a new LogFile is constructed in the same storage, on this
        // test's path with the last flag true, so every later write goes to the test file.
        g_nvapi_log.~LogFile();
        new (&g_nvapi_log) LogFile(path, false, true);
    }
    ~EnabledNvapiLog() {
        // The global is rebuilt on "_p.log" with the last flag false, and the test's file is then
        // removed.
        g_nvapi_log.~LogFile();
        new (&g_nvapi_log) LogFile("_p.log", false, false);
        std::remove(path_);
    }

    // The bodies of the lines written so far, without the time prefix.
    std::vector<std::string> bodies() const {
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // Each line is split at the first " >> ": the body is whatever follows those four
            // characters, and a line without the marker is kept whole.
            const size_t mark = line.find(" >> ");
            lines.push_back(mark == std::string::npos ? line : line.substr(mark + 4));
        }
        return lines;
    }

private:
    const char* path_;
};

// Compares whole lines, so a line that only contains the expected text as part does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

TEST_F(NvidiaBackendTest, DetailLogLines) {
    EnabledNvapiLog log("nvidia_backend_test_p.log");
    json scenario = baseScenario();
    scenario["interface_version"] = "NVAPI Sim R343";
    scenario["gpus"][0]["limits"]["mask"] = 10;
    // With a count of 9 but four listed entries, channels 0 and 3 appear in the log and channel 4
    // does not. Entry 2 is empty.
    scenario["gpus"][0]["power"]["status"]["count"] = 9;  // only four entries exist
    scenario["gpus"][0]["power"]["status"]["list"] = json::parse(
        R"([{"milli_percent": 55000, "mw": 91000}, {"milli_percent": 1, "mw": 2}, {}, {"milli_percent": 4, "mw": 5}])");
    detect(scenario);
    GpuInfo& gpu = *record(0);
    ASSERT_TRUE(caps.NVAPI_ReadGpuUsages(&gpu));
    ASSERT_TRUE(caps.NVAPI_ReadLimitingPolicies(&gpu));
    ASSERT_TRUE(caps.NVAPI_ReadPowerChannel(0, nullptr, nullptr));
    ASSERT_TRUE(caps.NVAPI_ReadPowerLimit(0, nullptr, nullptr));
    float v = 0;
    ASSERT_TRUE(caps.NVAPI_ReadPowerPolicies(0, &v, &v, &v, &v, &v, &v));

    // The expected lines show the usage log covering slots 0, 2, 6 and 32 but not 33, and mask 10
    // logging policies 1 and 3 by name.
    const std::vector<std::string> lines = log.bodies();
    const char* const expected[] = {
        "NVAPI version: NVAPI Sim R343",
        "NVAPI - driver version: r343_00 --- 34452 --- KOVA Sim Adapter",
        "*********************** GPU Usages *********************",
        "Usage[0] = 0",
        "Usage[2] = 30",
        "Usage[6] = 12",
        "Usage[32] = 0",
        "NVAPI - Limiting policies:",
        "- policy Id 1: temperature",
        "- policy Id 3: overvoltage",
        "- GPU 0 - Power channel 0 - mp=55000, mW=91000",
        "- GPU 0 - Power channel 3 - mp=4, mW=5",
        "- GPU 0 - Power limit 0 - mp=100000, mW=165000",
        "-  GPU 0 - Power policy 0, total GPU power - min power (mp)=50000, max power (mp)=125000, "
        "default power (mp)=100000",
    };
    for (const char* line : expected)
        EXPECT_TRUE(contains(lines, line)) << line;
    EXPECT_FALSE(contains(lines, "- GPU 0 - Power channel 4 - mp=0, mW=0"));
    EXPECT_FALSE(contains(lines, "Usage[33] = 0"));
}

}  // namespace

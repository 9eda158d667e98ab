// The NVAPI layer against the simulated driver that sits beside this test.
#include "nvapi_driver.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nvapi_sim_control.h"

namespace {

// Scenario the simulated driver serves in each test: two GPUs, the first with a value for nearly
// every query and the second with only a name, bus and device ID, and two displays, display 0
// showing GPU 1 and display 1 showing GPUs 0 and 1. Values are chosen so a misread shows. The
// board sensor reads -3, which catches an unsigned read. The current graphics clock of 1215999
// differs from the boost 1216000, so a test can tell which clock type came back.
const char* const kScenario = R"({
  "driver": {"version": 34452, "branch": "r343_00", "adapter": "KOVA Sim Adapter"},
  "displays": [{"gpus": [1]}, {"gpus": [0, 1]}],
  "gpus": [
    {"name": "GeForce GTX 980", "vbios": "84.04.1F.00.02", "bus": 3, "slot": 1, "irq": 16,
     "pcie_width": 16, "frame_buffer_kb": 4194304, "cores": 2048, "shader_pipes": 16, "partitions": 4,
     "memory_bus_width": 256, "memory_location": 1, "memory_type": 8, "tach_rpm": 1250,
     "current_pstate": 0, "device_id": "0x13C010DE", "subsystem_id": "0x31701462", "revision_id": 161,
     "thermal": {"sensors": [{"target": 1, "current": 45}, {"target": 8, "current": -3}]},
     "coolers": {"list": [{"type": 1, "level": 40}]},
     "usages": {"2": 30, "6": 12},
     "utilization": [{"percent": 30}, {"percent": 12}],
     "pstates20": {"list": [{"id": 0,
        "clocks": [{"domain": 0, "type": 1, "khz": 135000, "max_khz": 1215000},
                   {"domain": 4, "type": 0, "khz": 3505000}],
        "voltages": [{"domain": 0, "uv": 1025000}]}]},
     "pstates": {"list": [{"id": 0, "clocks": [{"domain": 0, "khz": 1126000}], "voltages": [{"domain": 0, "mv": 1025}]},
                          {"id": 8, "clocks": [{"domain": 0, "khz": 135000}], "voltages": [{"domain": 0, "mv": 850}]}]},
     "clocks": {"current": {"0": 1215999, "4": 3505000}, "base": {"0": 1126000}, "boost": {"0": 1216000}},
     "voltages": [{"domain": 0, "uv": 1187000}],
     "power": {"status": {"list": [{"milli_percent": 55000, "mw": 91000}]},
               "limit": {"list": [{"milli_percent": 100000, "mw": 165000}]},
               "policies": {"list": [{"policy": 0, "min": 50000, "default": 100000, "max": 125000}]}},
     "limits": {"limit_set": 5, "mask": 10},
     "illumination": {"supported": 1, "level": 50},
     "memory_info": {"dedicated_kb": 4194304, "current_available_kb": 3145728}},
    {"name": "GeForce GTX 750", "bus": 1, "device_id": "0x138010DE"}
  ]
})";

// Opens the control channel to the simulated driver once per process, because both function-local
// statics are set up only on the first call; later calls return the same object. EXPECT is used
// instead of ASSERT because gtest's ASSERT returns from the enclosing function, which must then
// return void.
NvapiSimControl& sim() {
    static NvapiSimControl control{};
    static bool opened = nvapiSimControlOpen(&control);
    EXPECT_TRUE(opened) << "the simulated driver must sit beside the test";
    return control;
}

// One driver object is shared by every fixture test, so its loaded and initialized state carries
// over from test to test; SetUp loads and initializes it again each time.
NvapiDriver& driver() {
    static NvapiDriver instance;
    return instance;
}

class NvapiDriverTest : public ::testing::Test {
protected:
    // Order matters. The scenario is loaded before Initialize so that initialization and
    // enumeration see kScenario's two GPUs. The counters are reset last so each test counts only
    // its own calls.
    void SetUp() override {
        ASSERT_TRUE(driver().load()) << driver().lastError();
        load(kScenario);
        ASSERT_EQ(NvStatus_Ok, driver().Initialize());
        ASSERT_EQ(NvStatus_Ok, driver().EnumPhysicalGPUs(gpus_, &numGpus_));
        ASSERT_EQ(2u, numGpus_);
        // Display 1 is the one listing GPUs 0 and 1, which the memory and display-to-GPU checks
        // rely on.
        ASSERT_EQ(NvStatus_Ok, driver().EnumNvidiaDisplayHandle(1, &display_));
        sim().resetCounts();
    }

    // Replaces the simulated driver's scenario. A failed ASSERT here returns only from this
    // helper, so the calling test goes on and its later checks fail in turn.
    void load(const std::string& scenario) {
        ASSERT_EQ(0, sim().loadScenario(scenario.c_str())) << sim().lastError();
    }

    // Filled by EnumPhysicalGPUs in SetUp: gpus_[0] is the fully described GPU and gpus_[1] the
    // bare one.
    NvPhysicalGpuHandle gpus_[kNvMaxPhysicalGpus] = {};
    uint32_t numGpus_ = 0;
    NvDisplayHandle display_ = nullptr;
};

// A scenario in which every operation fails with the given status.
std::string everyOperationFails(int status) {
    // Builds a top-level "status" object that gives every operation from
    // NvapiOp_GetInterfaceVersionString up to NvapiOp_Count the same status, keyed by its
    // kNvapiOperations name. It is inserted just after kScenario's first brace, so the rest of the
    // scenario still loads.
    std::string text = kScenario;
    std::string statuses = "\"status\": {";
    // The comma is skipped only for the first operation, so the loop must start at
    // NvapiOp_GetInterfaceVersionString for the list to stay valid JSON.
    for (int op = NvapiOp_GetInterfaceVersionString; op < NvapiOp_Count; ++op) {
        if (op != NvapiOp_GetInterfaceVersionString) statuses += ", ";
        statuses += "\"" + std::string(kNvapiOperations[op].name) + "\": " + std::to_string(status);
    }
    statuses += "},";
    // The trailing comma in statuses separates the inserted key from the "driver" key that follows
    // it.
    return text.insert(text.find('{') + 1, statuses);
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

struct FakeModule {
    // The module table holds plain function pointers with no context argument, so the fake keeps
    // its state in statics. Names passed to loadLibrary are recorded in call order.
    static std::vector<std::string> loaded;
    // Number of freeLibrary calls since the last reset.
    static int freed;
    static bool dllPresent;
    static bool exportPresent;

    static void* loadLibrary(const char* name) {
        loaded.push_back(name);
        // Returns a non-null module when dllPresent is set; getProcAddress and freeLibrary ignore
        // the module they are given.
        return dllPresent ? reinterpret_cast<void*>(0x1000) : nullptr;
    }
    static void* getProcAddress(void*, const char*) {
        if (!exportPresent) return nullptr;
        // Hands back the real nvapi_QueryInterface export of the DLL named by nvapiDllName, so a
        // driver loaded through the fake can still reach the simulated driver.
        return reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(nvapiDllName()), "nvapi_QueryInterface"));
    }
    static void freeLibrary(void*) { ++freed; }
    static const NvapiModuleApi& api() {
        static const NvapiModuleApi table = {loadLibrary, getProcAddress, freeLibrary};
        return table;
    }
    // Must be called before each fake-backed NvapiDriver is built, because the statics outlive a
    // single test.
    static void reset(bool dll, bool exported) {
        loaded.clear();
        freed = 0;
        dllPresent = dll;
        exportPresent = exported;
    }
};
std::vector<std::string> FakeModule::loaded;
int FakeModule::freed = 0;
bool FakeModule::dllPresent = false;
bool FakeModule::exportPresent = false;

// A second load on an already loaded driver must not call loadLibrary again, so exactly one name
// is recorded.
TEST(NvapiLoadTest, LoadsTheDriverOfItsOwnArchByName) {
    EXPECT_STREQ(sizeof(void*) == 8 ? "nvapi64.dll" : "nvapi.dll", nvapiDllName());
    FakeModule::reset(true, true);
    NvapiDriver fake(FakeModule::api());
    EXPECT_TRUE(fake.load());
    EXPECT_TRUE(fake.load());  // a second load keeps the first
    ASSERT_EQ(1u, FakeModule::loaded.size());
    EXPECT_EQ(nvapiDllName(), FakeModule::loaded[0]);
}

TEST(NvapiLoadTest, MissingDriverOrExportLeavesNothingLoaded) {
    struct Case {
        bool dll, exported;
        int freed;
    } cases[] = {{false, false, 0}, {true, false, 1}};
    for (const Case& c : cases) {
        FakeModule::reset(c.dll, c.exported);
        NvapiDriver fake(FakeModule::api());
        EXPECT_FALSE(fake.load());
        EXPECT_FALSE(fake.isLoaded());
        EXPECT_FALSE(fake.lastError().empty());
        EXPECT_EQ(c.freed, FakeModule::freed);
        EXPECT_EQ(nullptr, fake.entryPoint(NvapiOp_Initialize));
        // After a failed load, each call reports NvStatus_LibraryNotFound instead of calling
        // through a null entry point.
        EXPECT_EQ(NvStatus_LibraryNotFound, fake.Initialize());
        // Starting at 77 shows that the failed call cleared the output to 0 instead of leaving it
        // untouched.
        uint32_t bus = 77;
        EXPECT_EQ(NvStatus_LibraryNotFound, fake.GPU_GetBusId(nullptr, &bus));
        EXPECT_EQ(0u, bus);
    }
}

// A second driver over the same simulated driver. Both GPU_GetBusId calls succeed without its own
// Initialize because SetUp already initialized the simulated driver. One query against two calls
// shows the entry point is looked up once and then reused.
TEST_F(NvapiDriverTest, EntryPointsAreAskedForOnce) {
    NvapiDriver fresh;
    ASSERT_TRUE(fresh.load());
    uint32_t bus = 0;
    EXPECT_EQ(NvStatus_Ok, fresh.GPU_GetBusId(gpus_[0], &bus));
    EXPECT_EQ(NvStatus_Ok, fresh.GPU_GetBusId(gpus_[1], &bus));
    EXPECT_EQ(1u, sim().queryCount());
    EXPECT_EQ(2u, sim().callCount(kNvapiOperations[NvapiOp_GPU_GetBusId].id));
    // NvapiOp_Count lies past the last operation, so no entry point comes back for it.
    EXPECT_EQ(nullptr, driver().entryPoint(NvapiOp_Count));
}

// ---------------------------------------------------------------------------
// Records: zeroed, versioned, read at the right bytes
// ---------------------------------------------------------------------------

// Fills a record with garbage, runs the call and expects the record zeroed
// apart from its version word, and a status other than a version error.
template <typename Record, typename Call>
void expectPrepared(const char* what, uint32_t version, Call call) {
    // Filling with a non-zero byte makes any field the layer fails to clear show up in the scan
    // below.
    Record record;
    std::memset(&record, 0xCD, sizeof(record));
    NvStatus status = call(&record);
    // Checked apart from the next line so that a wrong version word is reported as such; the
    // scenario makes every operation fail with NvStatus_Error.
    EXPECT_NE(NvStatus_IncompatibleStructVersion, status) << what;
    EXPECT_EQ(NvStatus_Error, status) << what;
    EXPECT_EQ(version, record.version) << what;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    size_t dirty = 0;
    // The scan starts after the version word and counts padding bytes too, so the whole record
    // must be cleared.
    for (size_t i = sizeof(uint32_t); i < sizeof(record); ++i) dirty += bytes[i] != 0;
    EXPECT_EQ(0u, dirty) << what;
}

// Inputs that travel inside a record, the clock type of GPU_GetAllClockFrequencies and the limit
// set of GPU_GetLimitStatus, are passed as 0 so those words stay zero. The sensor index 15 and
// cooler index 7 are separate arguments and do not touch the record.
TEST_F(NvapiDriverTest, EveryRecordIsZeroedAndVersionedBeforeTheCall) {
    load(everyOperationFails(NvStatus_Error));
    NvapiDriver& d = driver();
    NvPhysicalGpuHandle g = gpus_[0];
    expectPrepared<NvDisplayDriverVersion>("driver version", 0x1008C,
                                           [&](auto* r) { return d.GetDisplayDriverVersion(nullptr, r); });
    expectPrepared<NvMemoryInfo>("memory info", 0x20018,
                                 [&](auto* r) { return d.GetDisplayDriverMemoryInfo(display_, r); });
    expectPrepared<NvThermalSettings>("thermal", 0x10044,
                                      [&](auto* r) { return d.GPU_GetThermalSettings(g, 15, r); });
    expectPrepared<NvThermalSettings>("thermal v2", 0x20044, [&](auto* r) {
        return d.GPU_GetThermalSettings(g, 15, r, kNvThermalSettingsVer2);
    });
    expectPrepared<NvCoolerSettings>("coolers", 0x40558,
                                     [&](auto* r) { return d.GPU_GetCoolerSettings(g, 7, r); });
    expectPrepared<NvPstates20Info>("P-states 2.0", 0x21CF8,
                                    [&](auto* r) { return d.GPU_GetPstates20(g, r); });
    expectPrepared<NvPstatesInfo>("P-states ex", 0x22494,
                                  [&](auto* r) { return d.GPU_GetPstatesInfoEx(g, 1, r); });
    expectPrepared<NvPstatesInfo>("older P-states", 0x22494,
                                  [&](auto* r) { return d.GPU_GetPstatesInfo(g, r); });
    expectPrepared<NvClockFrequencies>("clocks", 0x20108,
                                       [&](auto* r) { return d.GPU_GetAllClockFrequencies(g, 0, r); });
    expectPrepared<NvDynamicPstatesInfo>("utilization", 0x10048,
                                         [&](auto* r) { return d.GPU_GetDynamicPstatesInfoEx(g, r); });
    expectPrepared<NvGpuUsages>("usages", 0x10088, [&](auto* r) { return d.GPU_GetUsages(g, r); });
    expectPrepared<NvVoltages>("voltages", 0x1008C, [&](auto* r) { return d.GPU_GetVoltages(g, r); });
    expectPrepared<NvPowerEntries>("power status", 0x10048,
                                   [&](auto* r) { return d.GPU_GetPowerStatus(g, r); });
    expectPrepared<NvPowerEntries>("power limit", 0x10048,
                                   [&](auto* r) { return d.GPU_GetPowerLimit(g, r); });
    expectPrepared<NvPowerPolicies>("power policies", 0x100B8,
                                    [&](auto* r) { return d.GPU_GetPowerPolicies(g, r); });
    expectPrepared<NvLimitInfo>("limit info", 0x1004C, [&](auto* r) { return d.GPU_GetLimitInfo(g, r); });
    expectPrepared<NvLimitStatus>("limit status", 0x10550,
                                  [&](auto* r) { return d.GPU_GetLimitStatus(g, 0, r); });
}

TEST_F(NvapiDriverTest, WrongVersionWordGetsTheVersionError) {
    auto thermal =
        reinterpret_cast<NvapiFn_GPU_GetThermalSettings>(driver().entryPoint(NvapiOp_GPU_GetThermalSettings));
    ASSERT_NE(nullptr, thermal);
    NvThermalSettings settings = {};
    // Calls the raw entry point instead of the layer, so the version word set here reaches the
    // simulated driver unchanged. Each value must be refused: zero, one byte short of the 68-byte
    // record (0x10043), version 3, and the version word of a different record.
    for (uint32_t version : {0u, 0x10043u, 0x30044u, kNvPstates20InfoVer2}) {
        settings.version = version;
        EXPECT_EQ(NvStatus_IncompatibleStructVersion, thermal(gpus_[0], 15, &settings))
            << std::hex << version;
    }
}

// Each value is read through the record field a caller would use, so a field at the wrong offset
// picks up the wrong scenario value.
TEST_F(NvapiDriverTest, ValuesArriveAtTheBytesTheCallersRead) {
    NvapiDriver& d = driver();
    NvPhysicalGpuHandle g = gpus_[0];

    NvDisplayDriverVersion version;
    ASSERT_EQ(NvStatus_Ok, d.GetDisplayDriverVersion(nullptr, &version));
    EXPECT_EQ(34452u, version.driverVersion);
    EXPECT_STREQ("r343_00", version.buildBranch);
    EXPECT_STREQ("KOVA Sim Adapter", version.adapter);

    NvThermalSettings thermal;
    // Asking for every sensor returns both scenario sensors in order. The second, the board
    // sensor, reads -3 only because currentTemp is signed.
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetThermalSettings(g, kNvThermalAllSensors, &thermal));
    EXPECT_EQ(2u, thermal.count);
    EXPECT_EQ(45, thermal.sensor[0].currentTemp);
    EXPECT_EQ(-3, thermal.sensor[1].currentTemp);
    EXPECT_EQ(8u, thermal.sensor[1].target);

    NvPstates20Info p20;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetPstates20(g, &p20));
    EXPECT_EQ(1u, p20.numPstates);
    EXPECT_EQ(2u, p20.numClocks);
    // The graphics clock is a range (type 1), so freqKHz holds its minimum and maxFreqKHz its
    // maximum.
    EXPECT_EQ(135000u, p20.pstates[0].clocks[0].freqKHz);
    EXPECT_EQ(1215000u, p20.pstates[0].clocks[0].maxFreqKHz);
    EXPECT_EQ(1025000u, p20.pstates[0].baseVoltages[0].voltUV);

    NvPstatesInfo older;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetPstatesInfo(g, &older));
    // The older query returns both scenario P-states; entry 1 is P-state 8 at 850 mV.
    EXPECT_EQ(2u, older.numPstates);
    EXPECT_EQ(8u, older.pstates[1].pstateId);
    EXPECT_EQ(850u, older.pstates[1].voltages[0].milliVolts);

    NvPstatesInfo withFlags;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetPstatesInfoEx(g, 1, &withFlags));
    EXPECT_EQ(1126000u, withFlags.pstates[0].clocks[0].freqKHz);

    NvDynamicPstatesInfo utilization;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetDynamicPstatesInfoEx(g, &utilization));
    // Only the two entries the scenario lists carry the present bit; entry 2 has it clear.
    EXPECT_EQ(1u, utilization.utilization[0].flags & 1u);
    EXPECT_EQ(30u, utilization.utilization[0].percent);
    EXPECT_EQ(12u, utilization.utilization[1].percent);
    EXPECT_EQ(0u, utilization.utilization[2].flags & 1u);

    uint32_t slot = 0;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetBusSlotId(g, &slot));
    EXPECT_EQ(1u, slot);

    NvClockFrequencies clocks;
    // Asking for boost must return 1216000, not the current 1215999. Memory domain 4 has no boost
    // value in the scenario, so its present bit is clear.
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetAllClockFrequencies(g, NvClockType_Boost, &clocks));
    EXPECT_EQ(1u, clocks.domain[0].flags & 1u);
    EXPECT_EQ(1216000u, clocks.domain[0].freqKHz);
    EXPECT_EQ(0u, clocks.domain[4].flags & 1u);

    NvGpuUsages usages;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetUsages(g, &usages));
    // Usage slots 2 and 6 come from the scenario keys "2" and "6".
    EXPECT_EQ(30u, usages.usage[kNvUsageSlotGpu]);
    EXPECT_EQ(12u, usages.usage[kNvUsageSlotFrameBuffer]);

    NvCoolerSettings coolers;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetCoolerSettings(g, kNvAllCoolers, &coolers));
    EXPECT_EQ(1u, coolers.count);
    EXPECT_EQ(40u, coolers.cooler[0].currentLevel);

    NvPowerEntries power;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetPowerLimit(g, &power));
    EXPECT_EQ(1u, power.count);
    EXPECT_EQ(165000u, power.entries[0].milliWatts);

    NvPowerPolicies policies;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetPowerPolicies(g, &policies));
    EXPECT_EQ(1u, policies.count);
    EXPECT_EQ(125000u, policies.entries[0].maxMilliPercent);

    NvLimitInfo info;
    NvLimitStatus limits;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetLimitInfo(g, &info));
    // The limit set comes from GPU_GetLimitInfo, which is 5 in the scenario; the set one above it
    // is refused with NvStatus_InvalidArgument.
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetLimitStatus(g, info.limitSet, &limits));
    EXPECT_EQ(10u, limits.mask);
    EXPECT_EQ(NvStatus_InvalidArgument, d.GPU_GetLimitStatus(g, info.limitSet + 1, &limits));

    NvMemoryInfo memory;  // display 1 shows GPU 0 first
    ASSERT_EQ(NvStatus_Ok, d.GetDisplayDriverMemoryInfo(display_, &memory));
    EXPECT_EQ(4194304u, memory.dedicatedKB);
    EXPECT_EQ(3145728u, memory.currentAvailableDedicatedKB);

    uint32_t deviceId = 0, subSystemId = 0;
    // Revision and extended IDs are passed as null, which the call must accept while still filling
    // the other two outputs.
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetPCIIdentifiers(g, &deviceId, &subSystemId, nullptr, nullptr));
    EXPECT_EQ(0x13C010DEu, deviceId);
    EXPECT_EQ(0x31701462u, subSystemId);

    uint32_t width = 0, location = 0;
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetMemoryBusInfo(g, &width, &location));
    EXPECT_EQ(256u, width);
    EXPECT_EQ(1u, location);

    NvShortString name;
    // GPU 1's scenario gives little besides its name, so this shows the bare GPU answers too.
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetFullName(gpus_[1], name));
    EXPECT_STREQ("GeForce GTX 750", name);
}

// A set value must be readable both through the driver and through the simulation's own state.
// 110000 milli-percent lies within the policy's range of 50000 to 125000.
TEST_F(NvapiDriverTest, SetOperationsReachTheDriver) {
    NvapiDriver& d = driver();
    uint32_t supported = 0, level = 0;
    ASSERT_EQ(NvStatus_Ok, d.GPU_QueryIlluminationSupport(gpus_[0], 0, &supported));
    EXPECT_EQ(1u, supported);
    ASSERT_EQ(NvStatus_Ok, d.GPU_SetIllumination(gpus_[0], 0, 75));
    ASSERT_EQ(NvStatus_Ok, d.GPU_GetIllumination(gpus_[0], 0, &level));
    EXPECT_EQ(75u, level);
    EXPECT_EQ(75u, sim().illumination(0));
    ASSERT_EQ(NvStatus_Ok, d.GPU_SetPowerTarget(gpus_[0], 110000));
    EXPECT_EQ(110000u, sim().powerTarget(0));
    // The second GPU has no lighting.
    EXPECT_EQ(NvStatus_NotSupported, d.GPU_SetIllumination(gpus_[1], 0, 75));
}

// ---------------------------------------------------------------------------
// Handles, counts, statuses
// ---------------------------------------------------------------------------

TEST_F(NvapiDriverTest, HandlesStayPointerSized) {
    uintptr_t raw = reinterpret_cast<uintptr_t>(gpus_[0]);
    // Handles above 0x80000000 have a high bit set. On 64-bit builds, cutting such a handle to 32
    // bits and sign-extending it yields a different value, which the driver refuses.
    EXPECT_GT(raw, 0x80000000u);
    if (sizeof(void*) == 8) {
        EXPECT_GT(static_cast<uint64_t>(raw), 0xFFFFFFFFull);
        // Keeping 32 bits and widening them with their sign loses the GPU.
        auto widened = static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(raw)));
        uint32_t bus = 0;
        EXPECT_EQ(NvStatus_ExpectedPhysicalGpuHandle,
                  driver().GPU_GetBusId(reinterpret_cast<NvPhysicalGpuHandle>(widened), &bus));
    }
    uint32_t bus = 0;
    ASSERT_EQ(NvStatus_Ok, driver().GPU_GetBusId(gpus_[0], &bus));
    EXPECT_EQ(3u, bus);

    NvPhysicalGpuHandle onDisplay[kNvMaxPhysicalGpus];
    uint32_t count = 0;
    // Display 1 lists GPUs 0 and 1, and the returned handles must equal the enumerated ones in
    // that order.
    ASSERT_EQ(NvStatus_Ok, driver().GetPhysicalGPUsFromDisplay(display_, onDisplay, &count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(gpus_[0], onDisplay[0]);
    EXPECT_EQ(gpus_[1], onDisplay[1]);
}

TEST_F(NvapiDriverTest, EnumeratedCountsAreBoundedByTheirTables) {
    std::string text = kScenario;
    // Inserting at index 1 puts these keys before the scenario's own. The claimed counts far
    // exceed kNvMaxPhysicalGpus and kNvMaxLogicalGpus, and the single display claims 999 GPUs.
    text.insert(1, R"("physical_gpu_count": 1000, "logical_gpu_count": 4000000000,
                    "displays": [{"gpus": [0], "gpu_count": 999}],)");
    // The scenario's own "displays" comes later in the text and wins; drop it.
    text.erase(text.find(R"("displays": [{"gpus": [1]})"),
               std::string(R"("displays": [{"gpus": [1]}, {"gpus": [0, 1]}],)").size());
    load(text);
    NvPhysicalGpuHandle physical[kNvMaxPhysicalGpus];
    NvLogicalGpuHandle logical[kNvMaxLogicalGpus];
    uint32_t count = 0;
    ASSERT_EQ(NvStatus_Ok, driver().EnumPhysicalGPUs(physical, &count));
    // Each count is expected back capped at the size of its table, which is the length of the
    // caller's array.
    EXPECT_EQ(kNvMaxPhysicalGpus, count);
    ASSERT_EQ(NvStatus_Ok, driver().EnumLogicalGPUs(logical, &count));
    EXPECT_EQ(kNvMaxLogicalGpus, count);
    NvDisplayHandle display = nullptr;
    ASSERT_EQ(NvStatus_Ok, driver().EnumNvidiaDisplayHandle(0, &display));
    ASSERT_EQ(NvStatus_Ok, driver().GetPhysicalGPUsFromDisplay(display, physical, &count));
    EXPECT_EQ(kNvMaxPhysicalGpus, count);
}

TEST_F(NvapiDriverTest, CallsBeforeInitializeAreRefused) {
    // Unload leaves the shared driver uninitialized; the next SetUp initializes it again.
    ASSERT_EQ(NvStatus_Ok, driver().Unload());
    uint32_t bus = 0;
    EXPECT_EQ(NvStatus_ApiNotInitialized, driver().GPU_GetBusId(gpus_[0], &bus));
    load(R"({"gpus": []})");
    // A scenario with no GPUs makes Initialize report NvStatus_NvidiaDeviceNotFound.
    EXPECT_EQ(NvStatus_NvidiaDeviceNotFound, driver().Initialize());
    // The status -2 forced on Initialize is expected back as NvStatus_LibraryNotFound.
    load(R"({"status": {"Initialize": -2}, "gpus": [{"bus": 1}]})");
    EXPECT_EQ(NvStatus_LibraryNotFound, driver().Initialize());
}

TEST_F(NvapiDriverTest, ValuesAndStatusesChangeOverTime) {
    // A value or status given as a sequence advances one step per call. The temperature reads 40
    // then 95, and the tach query fails once with -1 before it succeeds. gpus_[0] from SetUp still
    // reaches the new scenario's single GPU without a new Initialize.
    load(R"({"gpus": [{"thermal": {"sensors": [{"target": 1, "current": {"sequence": [40, 95]}}]},
                     "status": {"GPU_GetTachReading": {"sequence": [-1, 0]}}, "tach_rpm": 900}]})");
    NvThermalSettings thermal;
    ASSERT_EQ(NvStatus_Ok, driver().GPU_GetThermalSettings(gpus_[0], kNvThermalAllSensors, &thermal));
    EXPECT_EQ(40, thermal.sensor[0].currentTemp);
    ASSERT_EQ(NvStatus_Ok, driver().GPU_GetThermalSettings(gpus_[0], kNvThermalAllSensors, &thermal));
    EXPECT_EQ(95, thermal.sensor[0].currentTemp);
    uint32_t rpm = 0;
    EXPECT_EQ(NvStatus_Error, driver().GPU_GetTachReading(gpus_[0], &rpm));
    EXPECT_EQ(NvStatus_Ok, driver().GPU_GetTachReading(gpus_[0], &rpm));
    EXPECT_EQ(900u, rpm);
    EXPECT_EQ(2u, sim().callCount(kNvapiOperations[NvapiOp_GPU_GetTachReading].id));
    // Under id 0 the test expects four calls since the reset: the two thermal reads and the two
    // tach reads.
    EXPECT_EQ(4u, sim().callCount(0));
}

TEST_F(NvapiDriverTest, ScenarioFileIsFollowedWhileItChanges) {
    // A relative path, so the file lands in the working directory.
    const char* path = "nvapi_layer_test_scenario.json";
    auto write = [&](const char* text) {
        FILE* f = std::fopen(path, "wb");
        // An ASSERT inside the lambda returns only from the lambda.
        ASSERT_NE(nullptr, f);
        std::fputs(text, f);
        std::fclose(f);
    };
    write(R"({"gpus": [{"bus": 4}]})");
    ASSERT_EQ(0, _putenv((std::string(NVAPI_SIM_SCENARIO_ENV "=") + path).c_str()));
    // A null scenario makes the simulation read the file named by the environment variable set
    // just above.
    ASSERT_EQ(0, sim().loadScenario(nullptr)) << sim().lastError();
    ASSERT_EQ(NvStatus_Ok, driver().Initialize());
    NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
    uint32_t count = 0, bus = 0;
    ASSERT_EQ(NvStatus_Ok, driver().EnumPhysicalGPUs(gpus, &count));
    ASSERT_EQ(NvStatus_Ok, driver().GPU_GetBusId(gpus[0], &bus));
    EXPECT_EQ(4u, bus);

    write(R"({"gpus": [{"bus": 12}]})");
    Sleep(250);  // the driver looks at the file at most every 100 ms
    // The handle enumerated before the file changed still resolves and now reports bus 12.
    ASSERT_EQ(NvStatus_Ok, driver().GPU_GetBusId(gpus[0], &bus));
    EXPECT_EQ(12u, bus);

    // An empty value removes the variable from the process environment, and the file is then
    // deleted, so later tests cannot pick it up. Initialize with neither present must not succeed.
    ASSERT_EQ(0, _putenv(NVAPI_SIM_SCENARIO_ENV "="));
    std::remove(path);
    EXPECT_NE(NvStatus_Ok, driver().Initialize());
}

TEST_F(NvapiDriverTest, ReadyMadeScenariosLoad) {
    // Each ready-made scenario under NVAPI_SIM_SCENARIOS_DIR must load, initialize, enumerate and
    // answer a thermal query for its first GPU. The results overwrite the fixture's gpus_ and
    // numGpus_.
    for (const char* name : {"two_nvidia_gpus.json"}) {
        // Binary mode hands the scenario text over byte for byte.
        std::ifstream in(std::string(NVAPI_SIM_SCENARIOS_DIR "/") + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        std::stringstream text;
        text << in.rdbuf();
        load(text.str());
        EXPECT_EQ(NvStatus_Ok, driver().Initialize()) << name;
        NvThermalSettings thermal;
        EXPECT_EQ(NvStatus_Ok, driver().EnumPhysicalGPUs(gpus_, &numGpus_)) << name;
        EXPECT_EQ(NvStatus_Ok, driver().GPU_GetThermalSettings(gpus_[0], kNvThermalAllSensors, &thermal))
            << name;
    }
}

}  // namespace

// The AMD back end against the simulated AMD Display Library (tests/sim_adl),
// through the facade where the programs read it.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "amd_adapters.h"
#include "fake_machine.h"
#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "probix.h"
#include "probix_state.h"
#include "render_window.h"
#include "sim_adl_control.h"

namespace {

// Stays -1 until recordingFreeLibrary sees one of the ADL modules freed. It then holds the
// simulator's count of ADL_Main_Control_Destroy calls at that moment, so a test can check that
// Destroy ran before the unload. SetUp resets it.
int g_destroysAtLastUnload = -1;

// Major 5 fails the "major > 5" check in isWindowsVistaOrLater, so the multi-GPU query takes the
// ExtEscape path, which noDisplayDC then stops at once.
void windowsXp(GpuInfoVersion* version) {
    std::memset(version, 0, sizeof *version);
    version->present = true;
    version->major = 5;
    version->minor = 1;
}

// No multi-GPU escape: the display driver cannot be opened.
HDC noDisplayDC(const char*, const char*) { return nullptr; }

// The check runs before FreeLibrary, while the module still answers to its name. Each matching
// unload overwrites the value, so a test sees the count from the last one.
BOOL recordingFreeLibrary(HMODULE module) {
    if (module == GetModuleHandleA("atiadlxx.dll") || module == GetModuleHandleA("atiadlxy.dll"))
        g_destroysAtLastUnload = sim_adl::callCount("ADL_Main_Control_Destroy");
    return FreeLibrary(module);
}

// Starts from the real Win32 table and swaps four entries: loads go to the simulator, frees are
// recorded, the OS reports major 5, and no display context opens. The multi-GPU count therefore
// falls back to 1.
GpuInfoPlatform testPlatform() {
    GpuInfoPlatform platform = gpuInfoWin32Platform();
    platform.loadLibrary = sim_adl::redirectingLoadLibrary;
    platform.freeLibrary = recordingFreeLibrary;
    platform.getVersionEx = windowsXp;
    platform.createDC = noDisplayDC;
    return platform;
}

// Members are built in declaration order, so platform exists before platformOverride installs it,
// and the override is active before SetUp runs. TearDown releases the library and frees the GPU
// list so each test starts with no GPUs; tests that loop over cases do the same between cases.
class AmdBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim_adl::selectBuild(sim_adl::Build_Full);
        g_destroysAtLastUnload = -1;
        Probix::getInstance();
        caps = g_probix.currentRenderWindow->getCaps();
    }

    void TearDown() override {
        caps->ATI_Release();
        freeGpuList(g_probix.gpuList);
    }

    // The scenario has to be set before ATI_Init, which reads it. The argument may be a fixture
    // path or inline JSON text; both forms are used below.
    bool start(const std::string& scenario) {
        sim_adl::setScenario(scenario);
        return caps->ATI_Init();
    }

    // No bounds check is made here. Tests assert getNumGPUs before calling this.
    const GpuInfo& gpu(unsigned i) { return *static_cast<GpuInfo*>(g_probix.gpuList.getData(i)); }

    GpuInfoPlatform platform = testPlatform();
    GpuInfoPlatformOverride platformOverride{platform};
    HardwareCaps* caps = nullptr;
};

// --- the two kinds of board, as tables of what the facade answers ------------

struct PerfLevelRow {
    float gpuMHz, memMHz, volts;
};

// One fixture file with every value the facade should answer for its single GPU.
struct BoardCase {
    const char* fixture;
    int adapterIndex;
    int bus;
    int overdriveVersion;
    const char* name;
    const char* codename;
    int vendor, device, subVendor, subDevice;
    const char* memoryType;
    float temperatures[2];                          // two reads in a row
    float fanPercent, fanRpm;
    float usage;
    int level;
    float engineMHz, memoryMHz;
    float volts;                                    // NAN: the board does not report it
    std::vector<PerfLevelRow> perfLevels;
};

// Lets gtest show the fixture file name instead of a byte dump of the struct.
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.fixture; }

class AmdBoardTest : public AmdBackendTest, public ::testing::WithParamInterface<BoardCase> {};

// Checks identity first, then two temperature reads in a row, fan, usage, the current P-state, and
// every performance level. Finally it checks that the index one past the last level is refused.
TEST_P(AmdBoardTest, FacadeAnswersWhatTheDriverReports) {
    const BoardCase& c = GetParam();
    ASSERT_TRUE(start(sim_adl::fixture(c.fixture)));
    ASSERT_EQ(Probix::getNumGPUs(), 1);

    EXPECT_EQ(gpu(0).backendKind, GpuBackendKind_Amd);
    EXPECT_EQ(gpu(0).adlAdapterIndex, c.adapterIndex);
    EXPECT_EQ(gpu(0).overdriveVersion, c.overdriveVersion);
    EXPECT_EQ(Probix::getGPUBusId(0), c.bus);
    EXPECT_STREQ(Probix::getGPUName(0), c.name);
    EXPECT_STREQ(gpu(0).codename, c.codename);
    EXPECT_STREQ(Probix::getGPUMemoryType(0), c.memoryType);
    int vendor = 0, device = 0, subVendor = 0, subDevice = 0;
    ASSERT_TRUE(Probix::getGPUPCIIds(0, &vendor, &device, &subVendor, &subDevice));
    EXPECT_EQ(vendor, c.vendor);
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(subVendor, c.subVendor);
    EXPECT_EQ(subDevice, c.subDevice);

    // Two successive reads must return the fixture's successive samples; for the first board that
    // is 63 and then 64.25, not the 61.5 taken at detection.
    for (float expected : c.temperatures) {
        float temperature = -1.0f;
        ASSERT_TRUE(Probix::getGPUTemperatures(0, &temperature, nullptr, nullptr, nullptr));
        EXPECT_FLOAT_EQ(temperature, expected);
    }
    float percent = -1.0f, rpm = -1.0f;
    ASSERT_TRUE(Probix::getGPUFanSpeed(0, &percent, &rpm));
    EXPECT_FLOAT_EQ(percent, c.fanPercent);
    EXPECT_FLOAT_EQ(rpm, c.fanRpm);
    float usage = -1.0f;
    ASSERT_TRUE(Probix::getGPUUsage(0, &usage, nullptr));
    EXPECT_FLOAT_EQ(usage, c.usage);

    int level = -1;
    float engine = -1.0f, memory = -1.0f, shader = -1.0f, volts = -7.0f;
    ASSERT_TRUE(Probix::getGPUCurrentPState(0, &level, &engine, &memory, &shader, &volts));
    EXPECT_EQ(level, c.level);
    EXPECT_FLOAT_EQ(engine, c.engineMHz);
    EXPECT_FLOAT_EQ(memory, c.memoryMHz);
    EXPECT_FLOAT_EQ(shader, 0.0f);
    // -7 is a sentinel. When the table holds NAN, the facade must leave the volts output
    // untouched.
    EXPECT_FLOAT_EQ(volts, std::isnan(c.volts) ? -7.0f : c.volts);

    ASSERT_EQ(Probix::getGPUNumPStates(0), static_cast<int>(c.perfLevels.size()));
    for (size_t n = 0; n < c.perfLevels.size(); ++n) {
        int id = -1;
        float gpuMHz = 0, memMHz = 0, shaderMHz = -1.0f, levelVolts = 0;
        ASSERT_TRUE(Probix::getGPUPState(0, static_cast<int>(n), &id, &gpuMHz, &memMHz, &shaderMHz,
                                         &levelVolts));
        // Every level answers id 0 and shader 0, whatever the board.
        EXPECT_EQ(id, 0);
        EXPECT_FLOAT_EQ(gpuMHz, c.perfLevels[n].gpuMHz);
        EXPECT_FLOAT_EQ(memMHz, c.perfLevels[n].memMHz);
        EXPECT_FLOAT_EQ(shaderMHz, 0.0f);
        EXPECT_FLOAT_EQ(levelVolts, c.perfLevels[n].volts);
    }
    // All outputs are null here, so only the range check can make the call answer false.
    EXPECT_FALSE(Probix::getGPUPState(0, static_cast<int>(c.perfLevels.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr));
}

// The second board has no performance levels, so getGPUNumPStates must answer 0 and index 0 is
// already out of range.
INSTANTIATE_TEST_SUITE_P(
    Boards, AmdBoardTest,
    ::testing::Values(
        // Three records on bus 1; the temperature read at detection takes 61.5.
        BoardCase{"od5_board.json",
                  0,
                  1,
                  5,
                  "ATI Radeon HD 5870",
                  "Cypress",
                  0x1002,
                  0x6898,
                  0x174B,
                  0xE140,
                  "GDDR5",
                  {63.0f, 64.25f},
                  35.0f,
                  1850.0f,
                  87.0f,
                  2,
                  850.0f,
                  1200.0f,
                  1.163f,
                  {{157.0f, 300.0f, 0.95f}, {600.0f, 1200.0f, 1.05f}, {850.0f, 1200.0f, 1.163f}}},
        // Two records on bus 2, the first not present: the second one is the GPU.
        BoardCase{"od6_board.json",
                  5,
                  2,
                  6,
                  "AMD Radeon HD 7970",
                  "Tahiti XT",
                  0x1002,
                  0x6798,
                  0x174B,
                  0x3000,
                  "GDDR5",
                  {58.0f, 58.0f},
                  40.0f,
                  1500.0f,
                  99.0f,
                  1,
                  925.0f,
                  1375.0f,
                  NAN,
                  {}}));

// --- adapter records --------------------------------------------------------

AdlAdapterInfo adapterRecord(int index, int bus, int vendor = 1002, int present = 1,
                             int exists = 1) {
    // memset zeroes every field not set here. The defaults give a usable record: vendor 1002
    // written in decimal, present and exists both 1.
    AdlAdapterInfo r;
    std::memset(&r, 0, sizeof r);
    r.adapterIndex = index;
    r.busNumber = bus;
    r.vendorId = vendor;
    r.present = present;
    r.exists = exists;
    return r;
}

// usableAdlAdapters returns one adapter index per bus: the first record on that bus with vendor
// 1002 and exists set. A record that fails the check does not claim its bus, so a later record on
// the same bus can still be chosen.
TEST(AmdAdapters, FirstUsableAmdRecordOfEachBusBecomesTheGpu) {
    struct Case {
        const char* what;
        std::vector<AdlAdapterInfo> records;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"one board reported three times",
         {adapterRecord(0, 3), adapterRecord(1, 3), adapterRecord(2, 3)},
         {0}},
        {"two boards", {adapterRecord(0, 3), adapterRecord(1, 3), adapterRecord(2, 4)}, {0, 2}},
        {"0x1002 written as a number is not AMD's decimal 1002", {adapterRecord(0, 3, 4098)}, {}},
        {"a record that is neither present nor existing does not claim its bus",
         {adapterRecord(0, 3, 1002, 0, 0), adapterRecord(1, 3)},
         {1}},
        {"present but not existing", {adapterRecord(0, 3, 1002, 1, 0)}, {}},
        {"another vendor's record does not claim its bus",
         {adapterRecord(0, 3, 4318), adapterRecord(1, 3)},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(usableAdlAdapters(c.records.data(), static_cast<int>(c.records.size())),
                  c.expected);
    }
}

// --- finding the library ----------------------------------------------------

TEST_F(AmdBackendTest, OnlyTheXyBuildOfTheLibraryIsEnough) {
    // Only atiadlxy.dll is available in this build, and it alone must be enough to start and stay
    // loaded.
    sim_adl::selectBuild(sim_adl::Build_XyOnly);
    ASSERT_TRUE(start(sim_adl::fixture("od5_board.json")));
    EXPECT_EQ(Probix::getNumGPUs(), 1);
    EXPECT_NE(GetModuleHandleA("atiadlxy.dll"), nullptr);
}

TEST_F(AmdBackendTest, NoUsableLibraryGivesNoAmdGpu) {
    // In both builds init fails and no module stays held. The multi-GPU count falls back to 1, and
    // a release with nothing loaded answers false.
    for (sim_adl::Build build : {sim_adl::Build_NoCaps, sim_adl::Build_None}) {
        SCOPED_TRACE(build);
        sim_adl::selectBuild(build);
        EXPECT_FALSE(start(sim_adl::fixture("od5_board.json")));
        EXPECT_EQ(Probix::getNumGPUs(), 0);
        EXPECT_EQ(caps->adlModule, nullptr);
        EXPECT_EQ(caps->getAtiMultiGPUAdapters(), 1);
        EXPECT_FALSE(caps->ATI_Release());
    }
}

// --- the driver failing -----------------------------------------------------

// The facade reads of GPU 0, each named by a letter: Temperature, Fan, Usage,
// Current P-state, P-state.
bool facadeRead(char getter) {
    // The outputs are null, so only the success flag is tested; an unknown letter answers false.
    switch (getter) {
    case 'T': return Probix::getGPUTemperatures(0, nullptr, nullptr, nullptr, nullptr);
    case 'F': return Probix::getGPUFanSpeed(0, nullptr, nullptr);
    case 'U': return Probix::getGPUUsage(0, nullptr, nullptr);
    case 'C': return Probix::getGPUCurrentPState(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    case 'P': return Probix::getGPUPState(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    return false;
}

// Inserts a "status" member right after the first '{' of the fixture. Example: {"adapters": ...}
// becomes {"status": {"ADL_Overdrive_Caps": -1},"adapters": ...}.
std::string withFailing(const char* fixture, const char* exportName) {
    // The fixture with one export forced to fail (ADL_ERR).
    std::string path = sim_adl::fixture(fixture);
    FILE* in = std::fopen(path.c_str(), "rb");
    std::string text;
    char chunk[4096];
    for (size_t n; in && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        text.append(chunk, n);
    if (in)
        std::fclose(in);
    const size_t open = text.find('{');
    return "{\"status\": {\"" + std::string(exportName) + "\": -1}," + text.substr(open + 1);
}

// Only the first three exports stop init. A failing ADL_Overdrive_Caps kills the four sensor reads
// but leaves the performance levels readable, and a failing ADL_Adapter_MemoryInfo_Get or
// ADL_Main_Control_Destroy harms no read.
TEST_F(AmdBackendTest, EachFailingExportFailsOnlyWhatNeedsIt) {
    struct Case {
        const char* failing;
        const char* fixture;
        bool starts;                                // ATI_Init's answer, with a GPU when true
        const char* failingReads;                   // letters of facadeRead
    };
    // The Overdrive 6 board has no Overdrive 5 performance levels: P never answers.
    const Case cases[] = {
        {"ADL_Main_Control_Create", "od5_board.json", false, ""},
        {"ADL_Adapter_NumberOfAdapters_Get", "od5_board.json", false, ""},
        {"ADL_Adapter_AdapterInfo_Get", "od5_board.json", false, ""},
        {"ADL_Overdrive_Caps", "od5_board.json", true, "TFUC"},
        {"ADL_Adapter_MemoryInfo_Get", "od5_board.json", true, ""},
        {"ADL_Overdrive5_Temperature_Get", "od5_board.json", true, "T"},
        {"ADL_Overdrive5_FanSpeed_Get", "od5_board.json", true, "F"},
        {"ADL_Overdrive5_ODParameters_Get", "od5_board.json", true, "P"},
        {"ADL_Overdrive5_ODPerformanceLevels_Get", "od5_board.json", true, "P"},
        {"ADL_Overdrive5_CurrentActivity_Get", "od5_board.json", true, "UC"},
        {"ADL_Overdrive6_Temperature_Get", "od6_board.json", true, "TP"},
        {"ADL_Overdrive6_FanSpeed_Get", "od6_board.json", true, "FP"},
        {"ADL_Overdrive6_CurrentStatus_Get", "od6_board.json", true, "UCP"},
        {"ADL_Main_Control_Destroy", "od5_board.json", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        EXPECT_EQ(start(withFailing(c.fixture, c.failing)), c.starts);
        EXPECT_EQ(Probix::getNumGPUs(), c.starts ? 1 : 0);
        // Reads are checked only after a successful init. Each read must succeed exactly when its
        // letter is absent from failingReads.
        for (char read : std::string(c.starts ? "TFUCP" : "")) {
            EXPECT_EQ(facadeRead(read), std::strchr(c.failingReads, read) == nullptr)
                << "read " << read;
        }
        // Release and free between cases, so each case starts with nothing loaded and no GPUs.
        caps->ATI_Release();
        freeGpuList(g_probix.gpuList);
    }
    // Even after the case whose Destroy fails, the module must end up unloaded.
    EXPECT_EQ(caps->adlModule, nullptr);
}

// An Overdrive 4 board is listed and its version kept, but all four sensor reads answer false even
// though the scenario supplies values for them.
TEST_F(AmdBackendTest, OverdriveFourBoardIsListedWithoutSensors) {
    ASSERT_TRUE(start(R"({"adapters": [{"index": 0, "bus": 1, "overdrive": {"version": 4},
        "temperature": 50000, "fan_percent": 30, "fan_rpm": 1000, "levels": [[30000, 60000, 1000]]}]})"));
    ASSERT_EQ(Probix::getNumGPUs(), 1);
    EXPECT_EQ(gpu(0).overdriveVersion, 4);
    for (char read : std::string("TFUC")) {
        EXPECT_FALSE(facadeRead(read)) << "read " << read;
    }
}

TEST_F(AmdBackendTest, BoardWithoutTachometerStillReportsItsFanPercentage) {
    // The scenario supplies only fan_percent. The percentage is still reported, and rpm is set to
    // -1 rather than left at the caller's 0.
    ASSERT_TRUE(start(R"({"adapters": [{"index": 0, "bus": 1, "fan_percent": 30}]})"));
    float percent = -1.0f, rpm = 0.0f;
    ASSERT_TRUE(Probix::getGPUFanSpeed(0, &percent, &rpm));
    EXPECT_FLOAT_EQ(percent, 30.0f);
    EXPECT_FLOAT_EQ(rpm, -1.0f) << "a missing reading is not 0 RPM";
}

// --- counts from the driver -------------------------------------------------

TEST_F(AmdBackendTest, DriverCountsAreBounded) {
    // The board text is left open, so each case can add fields before closing it with "}]}".
    const std::string board =
        R"("adapters": [{"index": 0, "bus": 1, "udid": "PCI_VEN_1002&DEV_6898&SUBSYS_E140174B",
        "levels": [[15700, 30000, 950]])";
    struct Case {
        const char* what;
        std::string scenario;
        bool starts;
        int adapterRecords;
        int perfLevels;
    };
    // An adapter count of 100000 is cut to 256 records and still finds the GPU, while -3 makes
    // init fail with none held. A huge or negative level count gives 0 P-states but keeps the GPU.
    const Case cases[] = {
        {"absurd adapter count", "{\"reported_adapters\": 100000, " + board + "}]}", true, 256, 1},
        {"negative adapter count", "{\"reported_adapters\": -3, " + board + "}]}", false, 0, 0},
        {"absurd level count", "{" + board + ", \"od_parameters_levels\": 1000000}]}", true, 1, 0},
        {"negative level count", "{" + board + ", \"od_parameters_levels\": -2}]}", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(start(c.scenario), c.starts);
        EXPECT_EQ(caps->adlNumAdapters, c.adapterRecords);
        EXPECT_EQ(Probix::getNumGPUs(), c.starts ? 1 : 0);
        // getGPUNumPStates(0) must answer 0 even in the case where no GPU was found.
        EXPECT_EQ(Probix::getGPUNumPStates(0), c.perfLevels);
        caps->ATI_Release();
        freeGpuList(g_probix.gpuList);
    }
}

TEST_F(AmdBackendTest, UnterminatedMemoryTypeIsCutToTheRecordsText) {
    // A 300-character type comes back as exactly 127 characters.
    const std::string longType(300, 'G');
    ASSERT_TRUE(start(R"({"adapters": [{"index": 0, "bus": 1, "memory": {"size": 1, "type": ")" +
                      longType + R"("}}]})"));
    EXPECT_EQ(std::strlen(Probix::getGPUMemoryType(0)), 127u);
}

// --- lifetime and threads ---------------------------------------------------

TEST_F(AmdBackendTest, RestartFindsTheSameGpusAgain) {
    sim_adl::Pin pin;
    // Counters are reset so that the Destroy count seen at unload comes from this run alone.
    sim_adl::resetCounters();
    ASSERT_TRUE(start(sim_adl::fixture("od5_board.json")));
    ASSERT_EQ(Probix::getNumGPUs(), 1);
    const std::string name = Probix::getGPUName(0);

    EXPECT_TRUE(caps->ATI_Release());
    EXPECT_EQ(g_destroysAtLastUnload, 1) << "the library must be destroyed before it is unloaded";
    freeGpuList(g_probix.gpuList);

    ASSERT_TRUE(start(sim_adl::fixture("od5_board.json")));
    ASSERT_EQ(Probix::getNumGPUs(), 1);
    // A second start after a full release must find the same name and bus.
    EXPECT_EQ(Probix::getGPUName(0), name);
    EXPECT_EQ(Probix::getGPUBusId(0), 1);
}

TEST_F(AmdBackendTest, ReadsFromTwoThreadsNeverOverlapInTheLibrary) {
    // call_delay_ms makes each simulated call last 1 ms, which widens the window in which two
    // threads could overlap. Counters are reset after init, so only the polls count: 2 threads ×
    // 25 = 50 temperature calls, and no overlap is allowed.
    ASSERT_TRUE(start(R"({"call_delay_ms": 1, "adapters": [{"index": 0, "bus": 1,
        "activity": {"percent": 50}, "temperature": 60000, "fan_percent": 20, "fan_rpm": 900}]})"));
    sim_adl::resetCounters();
    auto poll = [] {
        for (int k = 0; k < 25; ++k) {
            Probix::getGPUTemperatures(0, nullptr, nullptr, nullptr, nullptr);
            Probix::getGPUFanSpeed(0, nullptr, nullptr);
            Probix::getGPUUsage(0, nullptr, nullptr);
        }
    };
    std::thread ui(poll), monitor(poll);
    ui.join();
    monitor.join();
    EXPECT_EQ(sim_adl::callCount("ADL_Overdrive5_Temperature_Get"), 50);
    EXPECT_EQ(sim_adl::overlapCount(), 0);
}

TEST_F(AmdBackendTest, ReadsAfterReleaseAnswerFalse) {
    ASSERT_TRUE(start(sim_adl::fixture("od5_board.json")));
    // The record is taken before release. ATI_Release does not free the list (TearDown does), so
    // the pointer stays valid for the direct reads below.
    GpuInfo* record = static_cast<GpuInfo*>(g_probix.gpuList.getData(0));
    ASSERT_TRUE(caps->ATI_Release());
    EXPECT_FALSE(caps->AMD_Display_Library_ReadGpuTemperature(record));
    EXPECT_FALSE(caps->AMD_Display_Library_ReadFanSpeed(record));
    EXPECT_FALSE(caps->AMD_Display_Library_ReadGpuUsage(record));
    EXPECT_FALSE(caps->AMD_Display_Library_ReadPerfLevels(record));
}

// --- the whole library on a machine with an AMD board -------------------------

HMODULE simulatorOrNothing(const char* name) {
    // Only names starting with the two library prefixes reach the simulator. Every other load
    // fails, which is harmless here because the machine reports XP and the path taken needs no
    // extra library.
    return std::strncmp(name, "atiadlxx", 8) == 0 || std::strncmp(name, "atiadlxy", 8) == 0
               ? sim_adl::redirectingLoadLibrary(name)
               : nullptr;
}

FARPROC win32GetProcAddress(HMODULE module, const char* name) {
    return GetProcAddress(module, name);
}

// A non-null dummy handle, so the escape path goes ahead; the shown escape never uses it.
HDC displayDC(const char*, const char*) { return reinterpret_cast<HDC>(1); }
BOOL deleteDisplayDC(HDC) { return TRUE; }

// The board's driver answers the XP multi-GPU escape with two adapters.
int twoAdapterEscape(HDC, int, int, const char*, int outSize, char* out) {
    const DWORD two = 2;
    if (outSize >= 8)
        std::memcpy(out + 4, &two, sizeof two);
    return 1;
}

// Runs the full startup and shutdown twice on one faked machine. The logical GPU count (2) comes
// from the escape, the GPU name from the ADL fixture rather than the display device string, and
// the driver version from the registry key. Destroy must run once before each unload.
TEST(AmdMachine, LibraryStartsWithTheBoardAndFindsItAgainAfterARestart) {
    const char* key = "System\\CurrentControlSet\\Control\\Video\\{A1}\\0000";
    FakeMachine machine;
    machine.versionEx = FakeMachine::version(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3", 1);
    machine.addDisplay("PCI\\VEN_1002&DEV_6798&SUBSYS_3000174B&REV_00", "AMD Radeon HD 7900 Series",
                       "\\\\.\\DISPLAY1", (std::string("\\Registry\\Machine\\") + key).c_str());
    machine.setString(key, "MatchingDeviceId", "pci\\ven_1002&dev_6798");
    machine.setString(key, "DriverVersion", "14.501.1003.0");
    GpuInfoPlatform platform = gpuInfoPlatform();
    platform.loadLibrary = simulatorOrNothing;
    platform.getProcAddress = win32GetProcAddress;
    platform.freeLibrary = recordingFreeLibrary;
    platform.createDC = displayDC;
    platform.deleteDC = deleteDisplayDC;
    platform.extEscape = twoAdapterEscape;
    GpuInfoPlatformOverride withDriver(platform);
    sim_adl::selectBuild(sim_adl::Build_Full);
    sim_adl::setScenario(sim_adl::fixture("od6_board.json"));
    // The escape and display fakes are installed before the loop, so both runs see the same
    // machine.
    sim_adl::Pin pin;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start-up" : "after a restart");
        sim_adl::resetCounters();
        Probix::getInstance();
        ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 2, 1, 1));
        EXPECT_STREQ(Probix::getMainGPUName(), "AMD Radeon HD 7970");
        EXPECT_EQ(g_probix.numLogicalGpus, 2);
        ASSERT_EQ(Probix::getNumGPUs(), 1);
        EXPECT_STREQ(Probix::getGPUName(0), "AMD Radeon HD 7970");
        EXPECT_STREQ(Probix::getGPUDriverVersion(0), "14.501.1003.0");
        float temperature = 0.0f;
        EXPECT_TRUE(Probix::getGPUTemperatures(0, &temperature, nullptr, nullptr, nullptr));
        EXPECT_FLOAT_EQ(temperature, 58.0f);
        EXPECT_TRUE(Probix::shutdown());
        EXPECT_EQ(g_destroysAtLastUnload, 1) << "destroyed before it was unloaded";
    }
}

}  // namespace

/*
 * Checks the GPU record functions and the monitoring thread against a fake GPU machine. Each test
 * fills g_fake_gpus with FakeGpu boards and calls detectGpus to build the records. It then drives
 * pollGpuSensors, checkGpuLoadLimiter or the thread, and reads the results through copyGpuRecord,
 * g_app and captured log lines. GpuRecordsTest clears the load limiter and render-scene flags
 * before each test, since g_app is shared by every test. MonitoringThreadTest starts
 * gpuMonitoringThread with a chosen polling interval, and some of its tests swap the platform's
 * wait function to watch or slow the thread's waits.
 */
#include "gpu_sensor_records.h"

#include "app_state.h"
#include "fake_gpu_machine.h"
#include "gpu_monitor_thread.h"
#include "startup_options.h"
#include "readings_shown_whole.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

// A board whose temperature of 45.6789 shows up in the log as 45.679, which shows the
// three-decimal rounding. It has one P-state at 1126/3505 MHz and 1.187 V, and its fan values of
// 40 percent and 1250 RPM are kept across polls unless a test changes them.
FakeGpu nvidiaGpu(const char* name, int bus)
{
    FakeGpu gpu;
    gpu.name = name;
    gpu.bus = bus;
    gpu.memory_type = "GDDR5";
    gpu.bios = "84.04.1F.00.02";
    gpu.driver = "344.52";
    gpu.memory_mb = 4096;
    gpu.cores = 2048;
    gpu.partitions = 4;
    gpu.shader_pipes = 16;
    gpu.temperature = 45.6789f;
    gpu.core_mhz = 1215.9f;
    gpu.memory_mhz = 3505.0f;
    gpu.pstates = {{0, 1126.0f, 3505.0f, 0.0f, 1.187f}};
    gpu.fan_percent = 40.0f;
    gpu.fan_rpm = 1250.0f;
    return gpu;
}

// Three levels whose highest core clock (925, level 1) and highest memory clock (1400, level 2)
// sit on different levels, so the test can show that each maximum is picked on its own.
FakeGpu amdGpu()
{
    FakeGpu gpu;
    gpu.name = "Radeon HD 7970";
    gpu.vendor = 0x1002;
    gpu.device = 0x6798;
    gpu.sub_vendor = 0x1002;
    gpu.pstates = {{0, 300.0f, 150.0f, 0.0f, 0.85f},
                   {1, 925.0f, 1375.0f, 0.0f, 1.17f},
                   {2, 500.0f, 1400.0f, 0.0f, 1.1f}};
    return gpu;
}

// Wraps copyGpuRecord so that a missing record fails the calling test without stopping it.
GpuSensorRecord record(unsigned index)
{
    GpuSensorRecord copy;
    EXPECT_TRUE(copyGpuRecord(index, &copy));
    return copy;
}

class GpuRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_app.gpu_load_limiter = false;
        g_app.render_scene_enabled = false;
    }

    FakeGpuFacadeGuard m_facade;
    // Collects the log lines written during the test; lines() gives them in order.
    LogCapture m_log;
};

// The boards are given in bus order 3, 1, so the log listing bus 1 first proves the sort. The 580
// has no bios and 0 RPM, so it gets no Bios line and no RPM line. Only the 980 has a power policy
// and base and boost clocks, and so only it gets the "GTX 600 series" line.
TEST_F(GpuRecordsTest, DetectionSortsByBusAndLogsEveryGpu)
{
    FakeGpu second = nvidiaGpu("GeForce GTX 980", 3);
    second.max_power_policy = 125.0f;
    second.base_mhz = 1126.0f;
    second.boost_mhz = 1216.0f;
    FakeGpu first = nvidiaGpu("GeForce GTX 580", 1);
    first.bios.clear();
    first.fan_rpm = 0.0f;
    g_fake_gpus.gpus = {second, first};

    ASSERT_TRUE(detectGpus());

    // The degree sign is written as "\xB0" "C" in two literals because "\xB0C" would be read as a
    // single hex escape. The logged GPU numbers are one-based, while the record indexes are
    // zero-based.
    const std::vector<std::string> expected = {
        "Detecting GPUs...",
        "Found 2 GPUs.",
        "- GPU 1:  GeForce GTX 580",
        "  - Bus ID: 1",
        "  - Cores: 2048",
        "  - Partitions: 4",
        "  - Shader Pipes: 16",
        "  - Memory size: 4096MB",
        "  - Memory type: GDDR5",
        "  - GPU temperature: 45.679\xB0" "C",
        "  - Graphics driver: 344.52",
        "  - True clocks - GPU clock: 1215MHz - Memory clock: 3505MHz - Shader clock: 0MHz - GPU voltage: 0.000V",
        "  - PState 0 - GPU clock: 1126MHz - Memory clock: 3505MHz - Shader clock: 0MHz - GPU voltage: 1.187V",
        "  - Fan speed: 40%",
        "- GPU 2:  GeForce GTX 980",
        "  - Bus ID: 3",
        "  - Cores: 2048",
        "  - Partitions: 4",
        "  - Shader Pipes: 16",
        "  - Memory size: 4096MB",
        "  - Memory type: GDDR5",
        "  - Bios: 84.04.1F.00.02",
        "  - GPU temperature: 45.679\xB0" "C",
        "  - Graphics driver: 344.52",
        "  - True clocks - GPU clock: 1215MHz - Memory clock: 3505MHz - Shader clock: 0MHz - GPU voltage: 0.000V",
        "  - GTX 600 series - GPU base clock: 1126MHz - GPU boost clock: 1216MHz",
        "  - PState 0 - GPU clock: 1126MHz - Memory clock: 3505MHz - Shader clock: 0MHz - GPU voltage: 1.187V",
        "  - Fan speed: 40%",
        "  - Fan speed: 1250 RPM",
    };
    EXPECT_EQ(m_log.lines(), expected);
    EXPECT_EQ(g_app.gpu_count, 2u);
    EXPECT_STREQ(record(0).name, "GeForce GTX 580");
    EXPECT_FALSE(record(0).boost_gpu);
    EXPECT_TRUE(record(1).boost_gpu);
    EXPECT_EQ(record(1).base_clock, 1126.0f);
    // No poll has run yet, so the limit flag still holds its initial value of -1.
    EXPECT_EQ(record(1).limit_power, -1);
}

// For each row, the test sets every clock, P-state clock and fan reading to the row's value. It
// then looks for the whole number the row says the log shows in its place.
TEST_F(GpuRecordsTest, LoggedReadingsPastTheIntRangeAreHeldToIt)
{
    for (const ReadingShownWhole& row : kReadingsShownWhole) {
        SCOPED_TRACE(row.name);
        const std::string whole = row.whole;
        FakeGpu gpu = nvidiaGpu("GeForce GTX 980", 1);
        gpu.core_mhz = gpu.memory_mhz = gpu.fan_percent = gpu.fan_rpm = row.value;
        gpu.pstates = {{0, row.value, row.value, row.value, 1.187f}};
        g_fake_gpus.gpus = {gpu};
        // The capture keeps the lines of earlier rows, so only the lines after `before` are
        // searched.
        const size_t before = m_log.lines().size();
        ASSERT_TRUE(detectGpus());
        const std::vector<std::string> lines = m_log.lines();
        const auto logged = [&](const std::string& line) {
            return std::find(lines.begin() + before, lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(logged("  - True clocks - GPU clock: " + whole + "MHz - Memory clock: " + whole +
                           "MHz - Shader clock: 0MHz - GPU voltage: 0.000V"));
        EXPECT_TRUE(logged("  - PState 0 - GPU clock: " + whole + "MHz - Memory clock: " + whole +
                           "MHz - Shader clock: " + whole + "MHz - GPU voltage: 1.187V"));
        EXPECT_TRUE(logged("  - Fan speed: " + whole + "%"));
        EXPECT_TRUE(logged("  - Fan speed: " + whole + " RPM"));
    }
}

// With no fake boards, detection logs just two lines, leaves the array null and the count 0.
// Afterwards, both poll and static info report false.
TEST_F(GpuRecordsTest, NoGpuGivesTwoLinesAndNoRecords)
{
    EXPECT_FALSE(detectGpus());
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"Detecting GPUs...", "Found 0 GPUs."}));
    EXPECT_EQ(g_app.gpu_count, 0u);
    EXPECT_EQ(g_app.gpu_records, nullptr);
    EXPECT_FALSE(pollGpuSensors());
    EXPECT_FALSE(fillGpuStaticInfo());
}

// GPU 0 reads a core clock of 0 and GPU 1 fails its clock read. Both draw the warning, which names
// them by zero-based index, unlike the one-based "GPU n:" headings.
TEST_F(GpuRecordsTest, MissingMeasuredClocksAreWarnedWithTheZeroBasedIndex)
{
    FakeGpu gpu = nvidiaGpu("GeForce GTX 580", 1);
    gpu.core_mhz = 0.0f;
    FakeGpu failing = nvidiaGpu("GeForce GTX 570", 2);
    failing.clocks_ok = false;
    g_fake_gpus.gpus = {gpu, failing};
    detectGpus();
    EXPECT_TRUE(m_log.contains("WARNING: true GPU core and memory clocks for GPU 0 are not available "
                               "on this platform. Only Pstate clocks will be displayed."));
    EXPECT_TRUE(m_log.contains("for GPU 1 are not available"));
    // A failed clock read is logged as a clock of 0 MHz.
    EXPECT_TRUE(m_log.contains("  - True clocks - GPU clock: 0MHz"));
}

// The brand prefix appears only when an adapter is detected and its primary sub vendor equals
// BRAND_PCI_VENDOR_ID. Removing "NVIDIA" keeps the blank after it, giving "KOVA  GeForce" with two
// spaces. The AMD name has no "NVIDIA", so it is prefixed whole.
TEST_F(GpuRecordsTest, RendererNameCarriesTheBrandOnlyOnBrandBoards)
{
    struct Case {
        bool adapter;
        int sub_vendor;
        const char* main_name;
        const char* expected;
    };
    const Case cases[] = {
        {true, BRAND_PCI_VENDOR_ID, "NVIDIA GeForce GTX 680", "KOVA  GeForce GTX 680"},
        {true, BRAND_PCI_VENDOR_ID, "AMD Radeon HD 7970", "KOVA AMD Radeon HD 7970"},
        {true, 0x1462, "NVIDIA GeForce GTX 680", "NVIDIA GeForce GTX 680"},
        {false, BRAND_PCI_VENDOR_ID, "NVIDIA GeForce GTX 680", "NVIDIA GeForce GTX 680"},
    };
    g_fake_gpus.gpus = {nvidiaGpu("GeForce GTX 680", 1)};
    detectGpus();
    // Each case runs fillGpuStaticInfo again over the same records, so only the adapter settings
    // differ between cases.
    for (const Case& c : cases) {
        g_fake_gpus.adapter_detected = c.adapter;
        g_fake_gpus.primary_sub_vendor = c.sub_vendor;
        g_fake_gpus.main_gpu_name = c.main_name;
        EXPECT_TRUE(fillGpuStaticInfo());
        EXPECT_STREQ(g_app.osi_renderer_name, c.expected) << c.main_name;
    }
}

// A 300-character board name is cut to a stored length of 255. A 200-character main name gives a
// 127-character renderer name, and detection alone fills that name.
TEST_F(GpuRecordsTest, LongNamesAreCut)
{
    FakeGpu gpu = nvidiaGpu("", 1);
    gpu.name = std::string(300, 'n');
    g_fake_gpus.gpus = {gpu};
    g_fake_gpus.main_gpu_name = std::string(200, 'm');
    detectGpus();
    EXPECT_EQ(record(0).name_length, 255);
    EXPECT_EQ(std::string(g_app.osi_renderer_name), std::string(127, 'm'));
}

// The fake's live values change after detection, so the poll must read them afresh; the fan speed
// of 40 is the value set in nvidiaGpu. The throttling delta of 72 is the P-state core clock of 772
// minus the true core clock of 700. The limits at slots 0 and 2 set limit_power and limit_voltage,
// and the other two flags read 0.
TEST_F(GpuRecordsTest, PollOfAnNvidiaGpuWithPStates)
{
    FakeGpu gpu = nvidiaGpu("GeForce GTX 580", 1);
    g_fake_gpus.gpus = {gpu};
    detectGpus();
    FakeGpu& live = g_fake_gpus.gpus[0];
    live.temperature = 81.5f;
    live.board_temperature = 60.0f;
    live.load = 99.0f;
    live.core_mhz = 700.0f;
    live.memory_mhz = 2004.0f;
    live.volts = 1.025f;
    live.current_pstate = {0, 772.0f, 2004.0f, 1544.0f, 1.0f};
    live.limits[0] = 1;
    live.limits[2] = 1;

    ASSERT_TRUE(pollGpuSensors());
    const GpuSensorRecord r = record(0);
    EXPECT_EQ(r.gpu_temperature, 81.5f);
    EXPECT_EQ(r.pcb_temperature, 60.0f);
    EXPECT_EQ(r.gpu_load, 99.0f);
    EXPECT_EQ(r.fan_speed_percent, 40.0f);
    EXPECT_EQ(r.true_core_clock, 700.0f);
    EXPECT_EQ(r.true_memory_clock, 2004.0f);
    EXPECT_EQ(r.true_voltage, 1.025f);
    EXPECT_EQ(r.pstate_core_clock, 772.0f);
    EXPECT_EQ(r.pstate_shader_clock, 1544.0f);
    EXPECT_EQ(r.pstate_voltage, 1.0f);
    EXPECT_FLOAT_EQ(r.throttling_delta, 72.0f);
    EXPECT_EQ(r.limit_power, 1);
    EXPECT_EQ(r.limit_temperature, 0);
    EXPECT_EQ(r.limit_voltage, 1);
    EXPECT_EQ(r.limit_overvoltage, 0);
}

TEST_F(GpuRecordsTest, FailedReadsFollowTheirOwnRules)
{
    g_fake_gpus.gpus = {nvidiaGpu("GeForce GTX 580", 1)};
    detectGpus();
    FakeGpu& live = g_fake_gpus.gpus[0];
    live.load = 50.0f;
    live.volts = 1.1f;
    live.current_pstate = {2, 405.0f, 324.0f, 810.0f, 0.9f};
    // The first poll stores known values, which the failing second poll is then checked against.
    pollGpuSensors();

    live.temperatures_ok = false;
    live.fan_ok = false;
    live.usage_ok = false;
    live.limits_ok = false;
    live.clocks_ok = false;
    live.voltage_ok = false;
    live.current_pstate_ok = false;
    pollGpuSensors();
    // When every read fails, the temperature and fan fields drop to 0 and the limit flags to -1.
    // Load, true clock, voltage and P-state keep the previous poll's values; the 1215.9 is the
    // first poll's reading of the nvidiaGpu core clock.
    const GpuSensorRecord r = record(0);
    EXPECT_EQ(r.gpu_temperature, 0.0f);    // zeroed outputs
    EXPECT_EQ(r.fan_speed_percent, 0.0f);
    EXPECT_EQ(r.fan_speed_rpm, 0.0f);
    EXPECT_EQ(r.limit_power, -1);
    EXPECT_EQ(r.gpu_load, 50.0f);          // kept
    EXPECT_EQ(r.true_core_clock, 1215.9f);
    EXPECT_EQ(r.true_voltage, 1.1f);
    EXPECT_EQ(r.pstate, 2);
    EXPECT_EQ(r.pstate_core_clock, 405.0f);
}

// A boost GPU reads power percent, power target and boost clock on each poll. Its P-state core
// clock and throttling delta stay 0, even though the fake offers a 900 MHz current P-state.
TEST_F(GpuRecordsTest, PollOfABoostGpuReadsPowerInsteadOfPStates)
{
    FakeGpu gpu = nvidiaGpu("GeForce GTX 980", 1);
    gpu.max_power_policy = 125.0f;
    gpu.base_mhz = 1126.0f;
    gpu.boost_mhz = 1216.0f;
    gpu.current_pstate = {0, 900.0f, 3505.0f, 0.0f, 1.0f};
    g_fake_gpus.gpus = {gpu};
    detectGpus();
    g_fake_gpus.gpus[0].power_percent_tdp = 85.0f;
    g_fake_gpus.gpus[0].power_target = 100.0f;
    g_fake_gpus.gpus[0].boost_mhz = 1250.0f;
    pollGpuSensors();
    const GpuSensorRecord r = record(0);
    EXPECT_EQ(r.power_percent_tdp, 85.0f);
    EXPECT_EQ(r.power_target, 100.0f);
    EXPECT_EQ(r.boost_clock, 1250.0f);
    EXPECT_EQ(r.pstate_core_clock, 0.0f);
    EXPECT_EQ(r.throttling_delta, 0.0f);
}

// The AMD record takes the highest core clock (925) and the highest memory clock (1400) across the
// levels. Its voltage of 1.17 is the highest of the three. The P-state index stays 0, and no
// shader or true core clock is read.
TEST_F(GpuRecordsTest, AnAmdGpuReportsItsHighestLevels)
{
    g_fake_gpus.gpus = {amdGpu()};
    detectGpus();
    pollGpuSensors();
    const GpuSensorRecord r = record(0);
    EXPECT_EQ(r.pstate_core_clock, 925.0f);
    EXPECT_EQ(r.pstate_memory_clock, 1400.0f);
    EXPECT_EQ(r.pstate_voltage, 1.17f);
    EXPECT_EQ(r.pstate_shader_clock, 0.0f);
    EXPECT_EQ(r.pstate, 0);
    EXPECT_EQ(r.true_core_clock, 0.0f);
}

// Vendor 0x8086 is neither NVIDIA nor AMD: its temperature is still read, but the true core clock
// stays 0.
TEST_F(GpuRecordsTest, OtherVendorsGetOnlyTheCommonSensors)
{
    FakeGpu gpu = nvidiaGpu("Some Adapter", 1);
    gpu.vendor = 0x8086;
    gpu.temperature = 50.0f;
    g_fake_gpus.gpus = {gpu};
    detectGpus();
    pollGpuSensors();
    EXPECT_EQ(record(0).gpu_temperature, 50.0f);
    EXPECT_EQ(record(0).true_core_clock, 0.0f);
}

// A boost GPU triggers at 101.0 percent against a target of 100, but not at 100.9. A non-boost GPU
// triggers when the P-state core clock is 2.5 MHz above the true clock, logged as -2MHz, but not
// at 2.0. The non-boost line is followed by a second "Adjusting" line.
TEST_F(GpuRecordsTest, LoadLimiterThresholds)
{
    struct Case {
        const char* what;
        bool boost;
        float power_percent_tdp, power_target, pstate_core, true_core;
        const char* expected_line;   // null: no reduction
    };
    const Case cases[] = {
        {"boost at 100.9 of 100", true, 100.9f, 100.0f, 0, 0, nullptr},
        {"boost at 101.0 of 100", true, 101.0f, 100.0f, 0, 0,
         "GPU 0 power draw (101%) >  power target (100%) - Adjusting rendering load in progress..."},
        {"throttling by 2.0", false, 0, 0, 1002.0f, 1000.0f, nullptr},
        {"throttling by 2.5", false, 0, 0, 1002.5f, 1000.0f, "GPU 0 throttling detected: -2MHz"},
    };
    for (const Case& c : cases) {
        FakeGpu gpu = nvidiaGpu("GeForce", 1);
        if (c.boost) {
            gpu.max_power_policy = 125.0f;
            gpu.base_mhz = 1000.0f;
            gpu.boost_mhz = 1100.0f;
            gpu.power_percent_tdp = c.power_percent_tdp;
            gpu.power_target = c.power_target;
        }
        gpu.core_mhz = c.true_core;
        gpu.current_pstate = {0, c.pstate_core, 0, 0, 0};
        g_fake_gpus.gpus = {gpu};
        detectGpus();
        pollGpuSensors();
        g_app.gpu_load_limiter = true;
        // Created after detection and polling, so it holds only the lines from the two limiter
        // calls.
        LogCapture log;
        EXPECT_TRUE(checkGpuLoadLimiter()) << c.what;
        EXPECT_TRUE(checkGpuLoadLimiter()) << c.what;
        // Both calls return true and turn the render scene on, whether or not the load is reduced.
        EXPECT_TRUE(g_app.render_scene_enabled);
        std::vector<std::string> expected;
        if (c.expected_line) {
            // once per call while the condition holds
            for (int poll = 0; poll < 2; ++poll) {
                expected.push_back(c.expected_line);
                if (!c.boost)
                    expected.push_back("Adjusting rendering load in progress...");
            }
        }
        EXPECT_EQ(log.lines(), expected) << c.what;
    }
}

// With the limiter on but no records, the call returns false. With records but the limiter off, it
// also returns false and leaves the render scene off.
TEST_F(GpuRecordsTest, LoadLimiterOffOrWithoutRecordsDoesNothing)
{
    g_app.gpu_load_limiter = true;
    EXPECT_FALSE(checkGpuLoadLimiter());
    g_fake_gpus.gpus = {nvidiaGpu("GeForce", 1)};
    detectGpus();
    g_app.gpu_load_limiter = false;
    EXPECT_FALSE(checkGpuLoadLimiter());
    EXPECT_FALSE(g_app.render_scene_enabled);
}

// Before detection there are no records, so the answer is -1. After a poll, 80.0 matches the
// second GPU exactly, since the test is at or above, while 79 already matches the first GPU at
// 79.9.
TEST_F(GpuRecordsTest, FirstGpuAtTheThreshold)
{
    FakeGpu cool = nvidiaGpu("A", 1);
    cool.temperature = 79.9f;
    FakeGpu warm = nvidiaGpu("B", 2);
    warm.temperature = 80.0f;
    g_fake_gpus.gpus = {cool, warm};
    EXPECT_EQ(firstGpuAtOrAboveTemperature(80.0f), -1);
    detectGpus();
    pollGpuSensors();
    EXPECT_EQ(firstGpuAtOrAboveTemperature(80.0f), 1);
    EXPECT_EQ(firstGpuAtOrAboveTemperature(79.0f), 0);
    EXPECT_EQ(firstGpuAtOrAboveTemperature(80.5f), -1);
}

// The poll is held inside a 300 ms temperature read. freeGpuRecords, called meanwhile, must return
// only after that read has ended. After the free, the array is null, the count is 0, and any later
// poll reports false.
TEST_F(GpuRecordsTest, FreeingWaitsForARunningPoll)
{
    FakeGpu gpu = nvidiaGpu("GeForce", 1);
    g_fake_gpus.gpus = {gpu};
    detectGpus();
    g_fake_gpus.gpus[0].slow_temperature_ms = 300;
    std::thread poller([] { pollGpuSensors(); });
    // Spins until the poller is inside the slow read, so that the free really overlaps it.
    while (!g_fake_gpus.in_slow_call)
        Sleep(1);
    EXPECT_TRUE(freeGpuRecords());
    EXPECT_FALSE(g_fake_gpus.in_slow_call) << "records freed under a running poll";
    EXPECT_EQ(g_app.gpu_records, nullptr);
    EXPECT_EQ(g_app.gpu_count, 0u);
    poller.join();
    EXPECT_FALSE(pollGpuSensors());
}

// The monitoring thread over one NVIDIA GPU; the stop flag and the polling
// interval get their defaults back at the end.
class MonitoringThreadTest : public GpuRecordsTest {
protected:
    // Builds one NVIDIA record, clears the stop flag and sets the interval before the thread
    // starts, so the thread's first loop already sees them. The caller owns the returned handle.
    HANDLE startMonitoring(int polling_interval_ms)
    {
        g_fake_gpus.gpus = {nvidiaGpu("GeForce", 1)};
        detectGpus();
        g_app.monitor_stop_requested = false;
        g_app.hardware_polling_interval = polling_interval_ms;
        return CreateThread(nullptr, 0, gpuMonitoringThread, nullptr, 0, nullptr);
    }

    // The thread in g_app.monitor_thread, once it has read `reads` temperatures.
    void startMonitoringUntilReads(int polling_interval_ms, int reads)
    {
        // Kept in g_app.monitor_thread because stopMonitoringThread works on that handle and sets
        // it to null.
        g_app.monitor_thread = startMonitoring(polling_interval_ms);
        ASSERT_NE(g_app.monitor_thread, nullptr);
        while (g_fake_gpus.temperature_reads < reads)
            Sleep(1);
    }

    // Puts back the stop flag and the 1000 ms interval, since the tests change both in the shared
    // g_app.
    void TearDown() override
    {
        g_app.monitor_stop_requested = false;
        g_app.hardware_polling_interval = 1000;
    }
};

// With a 1 ms interval, three reads come quickly, and setting the flag must end the thread within
// a second.
TEST_F(MonitoringThreadTest, PollsEveryPeriodAndStops)
{
    HANDLE thread = startMonitoring(1);
    ASSERT_NE(thread, nullptr);
    while (g_fake_gpus.temperature_reads < 3)
        Sleep(1);
    g_app.monitor_stop_requested = true;
    EXPECT_EQ(WaitForSingleObject(thread, 1000), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// The waits the thread asks for; the stop is requested after `stop_after`
// of them.
std::vector<DWORD> g_monitor_waits;
std::vector<int> g_reads_at_wait;   // GPU temperature reads so far
size_t g_monitor_stop_after = 0;
// Takes the place of the platform wait. It records the requested time and the number of reads so
// far, and requests the stop once g_monitor_stop_after waits have been seen. It always reports a
// timeout, so the thread goes on only by checking the flag.
DWORD recordMonitorWait(HANDLE, DWORD ms)
{
    g_monitor_waits.push_back(ms);
    const int reads = g_fake_gpus.temperature_reads;
    g_reads_at_wait.push_back(reads);
    if (g_monitor_waits.size() >= g_monitor_stop_after)
        g_app.monitor_stop_requested = true;
    return WAIT_TIMEOUT;
}

// One wait of the whole polling period after each poll, with the period of
// that moment; a period below 1 ms waits 1 ms.
TEST_F(MonitoringThreadTest, WaitsTheWholePeriodAfterEachPoll)
{
    PlatformGuard platform;
    g_app_platform.waitForSingleObject = recordMonitorWait;
    const struct {
        int period_ms;
        DWORD waited_ms;
    } cases[] = {{1000, 1000}, {2500, 2500}, {0, 1}, {-1, 1}};
    for (const auto& c : cases) {
        g_monitor_waits.clear();
        g_reads_at_wait.clear();
        // The stop comes at the second wait, so each thread makes exactly two waits.
        g_monitor_stop_after = 2;
        HANDLE thread = startMonitoring(c.period_ms);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
        CloseHandle(thread);
        EXPECT_EQ(g_monitor_waits, std::vector<DWORD>(2, c.waited_ms)) << c.period_ms;
        ASSERT_EQ(g_reads_at_wait.size(), 2u);
        // Exactly one temperature read between the two waits means exactly one poll per period.
        EXPECT_EQ(g_reads_at_wait[1] - g_reads_at_wait[0], 1) << "one poll between two waits";
    }
}

// A long polling interval does not hold up the exit: the stop ends the wait
// between two polls at once, and twice over (a second thread starts afresh).
TEST_F(MonitoringThreadTest, StopEndsTheWaitBetweenTwoPollsAtOnce)
{
    // Two runs show that a thread started after a stop behaves the same way.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // With a 60 s interval, the thread sits in its wait after its first poll.
        startMonitoringUntilReads(60000, 1);
        Sleep(50);   // well inside the wait after the first poll
        const int reads = g_fake_gpus.temperature_reads;

        const DWORD start = GetTickCount();
        EXPECT_TRUE(stopMonitoringThread());
        // Returning in well under 500 ms shows that the stop woke the wait rather than the wait
        // timing out.
        EXPECT_LT(GetTickCount() - start, 500u) << "the stop waited for the polling interval";
        EXPECT_EQ(g_app.monitor_thread, nullptr);
        EXPECT_EQ(reads, g_fake_gpus.temperature_reads) << "no poll after the stop";
        // Resets the read count and the stop flag so that the second run begins fresh.
        g_fake_gpus.temperature_reads = 0;
        g_app.monitor_stop_requested = false;
    }
}

// A poll stuck in a driver call: the stop gives up after two periods, never
// sooner than its floor, and says so, so that shutdown leaves the records
// alone.
TEST_F(MonitoringThreadTest, StopGivesUpOnAThreadStuckInADriverCallAfterTwoPeriods)
{
    const struct {
        int period_ms;
        DWORD limit_ms;   // how long the stop waits before it gives up
    } cases[] = {{100, kMinMonitorStopWaitMs}, {600, 1200}};
    // NOTE: GetTickCount moves in steps of up to 16 ms on Windows.
    const DWORD tick_ms = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period_ms);
        g_app.monitor_thread = startMonitoring(c.period_ms);
        ASSERT_NE(g_app.monitor_thread, nullptr);
        g_fake_gpus.gpus[0].slow_temperature_ms = 3000;
        HANDLE thread = nullptr;
        // stopMonitoringThread sets g_app.monitor_thread to null, so a duplicate handle lets the
        // test wait for the thread's end afterwards.
        DuplicateHandle(GetCurrentProcess(), g_app.monitor_thread, GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        while (!g_fake_gpus.in_slow_call)
            Sleep(1);

        const DWORD start = GetTickCount();
        EXPECT_FALSE(stopMonitoringThread());
        const DWORD waited = GetTickCount() - start;
        // Allows one GetTickCount step below the limit.
        EXPECT_GE(waited, c.limit_ms - tick_ms) << "gave up before its limit";
        EXPECT_LT(waited, c.limit_ms + 1000) << "waited for the stuck call";
        EXPECT_EQ(g_app.monitor_thread, nullptr);
        // The stop failed, so the records must still exist for the thread that is still running.
        EXPECT_NE(g_app.gpu_records, nullptr);

        // The thread comes back from the call, finds the stop and ends.
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
}

TEST_F(MonitoringThreadTest, StopOfAnIdleThreadWaitsForItsEnd)
{
    startMonitoringUntilReads(100, 1);
    EXPECT_TRUE(stopMonitoringThread());
    EXPECT_EQ(g_app.monitor_thread, nullptr);
    EXPECT_TRUE(stopMonitoringThread()) << "no thread: nothing runs";
}

// The stop waits two polling intervals: an interval of 0 would abandon a
// thread that is only waiting, a negative one would wait weeks for a driver
// call that hangs. The options file takes both; the period is still 1 ms.
TEST_F(MonitoringThreadTest, AnIntervalFromTheOptionsFileKeepsTheStopWithinTwoIntervals)
{
    // The options file changes the interval while a thread started with 100 ms is running. With 0,
    // the thread is idle and must be stopped. With -1, it is held in a 3000 ms read and must be
    // given up on. Either way, the stop returns within 2 seconds.
    ScratchFolder folder;
    const std::string path = folder.file("startup_options.xml");
    const struct {
        const char* interval;
        bool stuck;   // the thread is inside a slow driver call when stopped
    } cases[] = {{"0", false}, {"-1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        g_app.monitor_thread = startMonitoring(100);
        ASSERT_NE(g_app.monitor_thread, nullptr);
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), g_app.monitor_thread, GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        writeFileBytes(path, std::string("<kova_torvane><startup_options hardware_polling_interval=\"") +
                                 c.interval + "\"/></kova_torvane>");
        LogCapture log;
        ASSERT_TRUE(loadStartupOptions(path.c_str()));
        const int reads = g_fake_gpus.temperature_reads;
        if (c.stuck) {
            g_fake_gpus.gpus[0].slow_temperature_ms = 3000;
            while (!g_fake_gpus.in_slow_call)
                Sleep(1);
        } else {
            // Waits for a read after the options are loaded, so the thread is between polls when
            // it is stopped.
            while (g_fake_gpus.temperature_reads == reads)
                Sleep(1);
        }

        const DWORD start = GetTickCount();
        EXPECT_EQ(!c.stuck, stopMonitoringThread()) << "an idle thread ends, a stuck one is left";
        EXPECT_LT(GetTickCount() - start, 2000u);
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
}

// The period is the interval, but at least 1 ms. The stop waits two intervals, but at least 500 ms
// here: 250 gives 500, and 1000 gives 2000. INT_MAX gives INT_MAX - 1 rather than overflowing when
// doubled.
TEST(MonitoringPeriod, IsAtLeastOneMillisecondAndTheStopWaitsTwoOrHalfASecond)
{
    const struct {
        int interval_ms;
        int period_ms;
        int stop_wait_ms;
    } cases[] = {
        {0, 1, 500},           {-20, 1, 500},         {INT_MIN, 1, 500},
        {1, 1, 500},           {250, 250, 500},       {1000, 1000, 2000},
        {60000, 60000, 120000}, {INT_MAX, INT_MAX, INT_MAX - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.period_ms, monitoringPeriodMs(c.interval_ms)) << c.interval_ms;
        EXPECT_EQ(c.stop_wait_ms, monitorStopWaitMs(c.interval_ms)) << c.interval_ms;
    }
}

// A thread woken by the stop that needs a moment to end, as on a busy or
// emulated machine: with an interval of 1 ms it is still awaited, not
// abandoned.
DWORD slowToWake(HANDLE object, DWORD ms)
{
    // When the stop signal wakes the wait, a 50 ms sleep delays the thread's return, like a slow
    // wake.
    const DWORD result = WaitForSingleObject(object, ms);
    if (result == WAIT_OBJECT_0)
        Sleep(50);
    return result;
}

TEST_F(MonitoringThreadTest, AThreadSlowToWakeFromItsWaitIsAwaited)
{
    PlatformGuard platform;
    g_app_platform.waitForSingleObject = slowToWake;
    // With a 1 ms interval, the stop waits at least its floor, which is long enough to outlast the
    // 50 ms delay, so the stop still succeeds.
    startMonitoringUntilReads(1, 3);
    EXPECT_TRUE(stopMonitoringThread());
    EXPECT_EQ(g_app.monitor_thread, nullptr);
}

} // namespace

// The AMD back end against the simulated AMD Display Library (atiadlxx.dll
// beside the test, its variants in sub-folders).
#include <gtest/gtest.h>

#include <string>

#include "amd_backend.h"
#include "display_devices.h"
#include "gpu_data.h"
#include "sim_adl_control.h"

namespace {

// Only the load goes through sim_adl::redirectingLoadLibrary; symbol lookup and unloading are
// plain Win32 calls.
const adl::ModuleCalls kRedirected = {sim_adl::redirectingLoadLibrary,
                                      [](HMODULE module, const char* name) { return GetProcAddress(module, name); },
                                      [](HMODULE module) { return FreeLibrary(module); }};

// A value of -1 means the adapter-count callback never ran; SetUp resets it before each test.
int g_logged = -1;
void remember_count(void*, int adapters) { g_logged = adapters; }

class AmdBackendTest : public ::testing::Test {
 protected:
  // Each test starts with the full simulated build and an empty display table.
  void SetUp() override {
    sim_adl::selectBuild(sim_adl::Build_Full);
    clear_display_devices(&displays_);
    g_logged = -1;
  }
  void TearDown() override {
    // Releasing here unmaps the simulated library between tests; clearing the scenario leaves no
    // state for the next test.
    backend_.amd_release();
    sim_adl::setScenario("");
  }
  bool detect(const std::string& scenario) {
    sim_adl::setScenario(scenario);
    return backend_.amd_detect_gpus(&gpus_, displays_, &active_, remember_count, nullptr);
  }

  // Built with the redirected calls so detection reaches the simulated library.
  AmdBackend backend_{kRedirected};
  GpuList gpus_;
  DisplayDeviceTable displays_;
  uint64_t active_ = 0;
};

}  // namespace

TEST_F(AmdBackendTest, Overdrive6BoardIsDetectedWithItsValues) {
  ASSERT_TRUE(detect(sim_adl::fixture("od6_board.json")));
  // The callback receives the reported adapter count, 2, although only one record is made.
  EXPECT_EQ(g_logged, 2);
  ASSERT_EQ(gpus_.size(), 1u);  // the first record is not present
  const GpuData& gpu = *gpus_.at(0);
  EXPECT_EQ(gpu.adl_adapter_index, 5);
  EXPECT_EQ(gpu.vendor_id, 0x1002u);
  EXPECT_EQ(gpu.device_id, 0x6798u);
  EXPECT_EQ(gpu.subsys_device_id, 0x3000u);
  EXPECT_EQ(gpu.subsys_vendor_id, 0x174Bu);
  EXPECT_EQ(gpu.bus_id, 2);
  EXPECT_EQ(gpu.overdrive_version, 6);
  EXPECT_EQ(gpu.memory_size, 3221225472u);
  EXPECT_EQ(gpu.memory_bandwidth, 264000);
  EXPECT_STREQ(gpu.memory_type, "GDDR5");
  EXPECT_EQ(gpu.core_temp, 58.0f);
  EXPECT_EQ(gpu.core_usage, 99.0f);
  EXPECT_EQ(gpu.fan_percent, 40.0f);
  EXPECT_EQ(gpu.fan_rpm, 1500.0f);
  // All three first readings succeeded during detection.
  EXPECT_EQ(gpu.has_temperature + gpu.has_usage + gpu.has_fan, 3);
  EXPECT_EQ(gpu.active, 1u);
  EXPECT_EQ(active_, 1u);
  GpuData* live = gpus_.at(0);
  ASSERT_TRUE(backend_.amd_read_clocks(live));
  EXPECT_EQ(live->core_clock, 925.0f);
  EXPECT_EQ(live->mem_clock, 1375.0f);
  EXPECT_FALSE(backend_.amd_read_power(live));  // the board has no power control
}

// The board is listed once per output, every output active: each active
// adapter is a record; those without readings stay inactive.
TEST_F(AmdBackendTest, Overdrive5BoardGivesOneRecordPerActiveAdapter) {
  ASSERT_TRUE(detect(sim_adl::fixture("od5_board.json")));
  ASSERT_EQ(gpus_.size(), 3u);
  EXPECT_EQ(active_, 1u);
  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gpus_.at(i)->adl_adapter_index, static_cast<int>(i));
    EXPECT_EQ(gpus_.at(i)->bus_id, 1);
    // Only the first output's record is marked active.
    EXPECT_EQ(gpus_.at(i)->active, i == 0 ? 1u : 0u) << i;
  }
  const GpuData& gpu = *gpus_.at(0);
  EXPECT_EQ(gpu.overdrive_version, 5);
  EXPECT_EQ(gpu.device_id, 0x6898u);
  EXPECT_EQ(gpu.core_temp, 61.5f);
  EXPECT_EQ(gpu.core_usage, 87.0f);
  EXPECT_EQ(gpu.has_fan, 1u);
  EXPECT_EQ(gpu.fan_percent, 0.0f);  // Overdrive 5 reads no fan value
  GpuData* live = gpus_.at(0);
  ASSERT_TRUE(backend_.amd_read_clocks(live));
  EXPECT_EQ(live->core_clock, 850.0f);
  EXPECT_EQ(live->mem_clock, 1200.0f);
  // The second reading raises the maximum to 63.0, while the minimum keeps the 61.5 from
  // detection.
  ASSERT_TRUE(backend_.amd_read_temperature(live));
  EXPECT_EQ(live->core_temp, 63.0f);
  EXPECT_EQ(live->core_temp_min, 61.5f);
  EXPECT_EQ(live->core_temp_max, 63.0f);
}

// A second active adapter of the same board takes the next display entry
// that matches, not the first one again.
TEST_F(AmdBackendTest, SecondActiveAdapterOfABoardTakesTheNextDisplayEntry) {
  // Display entries 0 and 2 carry this board's id and entry 1 another vendor's, so the two
  // adapters must land on entries 0 and 2.
  const char* udid = "PCI\\VEN_1002&DEV_6798&SUBSYS_3000174B&REV_00";
  const char* names[] = {"\\\\.\\DISPLAY1", "\\\\.\\DISPLAY2", "\\\\.\\DISPLAY3"};
  const char* ids[] = {udid, "PCI\\VEN_8086&DEV_0412&SUBSYS_00000000&REV_06", udid};
  for (int i = 0; i < 3; ++i) {
    copy_text(displays_.entries[i].device_id, ids[i]);
    copy_text(displays_.entries[i].device_name, names[i]);
  }
  // Both adapters are Overdrive 6 with readings, so both records count as active.
  ASSERT_TRUE(detect(R"({"adapters": [
    {"index": 0, "bus": 2, "udid": "PCI_VEN_1002&DEV_6798&SUBSYS_3000174B&REV_00_0010A", "overdrive": {"version": 6},
     "temperature": 58000, "activity": {"engine_clock": 92500, "memory_clock": 137500, "percent": 99}},
    {"index": 1, "bus": 2, "udid": "PCI_VEN_1002&DEV_6798&SUBSYS_3000174B&REV_00_0011A", "overdrive": {"version": 6},
     "temperature": 57000, "activity": {"engine_clock": 92500, "memory_clock": 137500, "percent": 98}}]})"));
  ASSERT_EQ(gpus_.size(), 2u);
  EXPECT_EQ(active_, 2u);
  EXPECT_EQ(gpus_.at(0)->display_index, 0u);
  EXPECT_STREQ(gpus_.at(0)->display_device_name, "\\\\.\\DISPLAY1");
  // The second adapter skips entry 0, already taken by the first, and entry 1, which does not
  // match.
  EXPECT_EQ(gpus_.at(1)->display_index, 2u);
  EXPECT_STREQ(gpus_.at(1)->display_device_name, "\\\\.\\DISPLAY3");
  EXPECT_EQ(gpus_.at(1)->core_temp, 57.0f);
}

TEST_F(AmdBackendTest, Overdrive6PowerControlValues) {
  const std::string scenario = R"({"adapters": [{"index": 0, "bus": 4, "udid": "PCI_VEN_1002&DEV_67B0&SUBSYS_30001002",
    "name": "R9 290X", "overdrive": {"version": 6}, "temperature": 70000,
    "activity": {"engine_clock": 100000, "memory_clock": 125000, "percent": 50},
    "power_control": {"current": 10, "default": 0}}]})";
  ASSERT_TRUE(detect(scenario));
  ASSERT_EQ(gpus_.size(), 1u);
  // The scenario gives no fan values, so the fan reader fails during detection.
  EXPECT_EQ(gpus_.at(0)->has_fan, 0u);  // no fan readings
  // The scenario's power control is current 10 and default 0, read back as floats.
  ASSERT_TRUE(backend_.amd_read_power(gpus_.at(0)));
  EXPECT_EQ(gpus_.at(0)->od6_power_current, 10.0f);
  EXPECT_EQ(gpus_.at(0)->od6_power_default, 0.0f);
}

// The cases share one fixture with no TearDown between them, so each failed detect must leave the
// back end unloaded by itself, which is_loaded checks.
TEST_F(AmdBackendTest, FailuresReleaseTheLibraryAndMakeNoRecord) {
  struct Case {
    const char* what;
    sim_adl::Build build;
    std::string scenario;
  };
  const std::string board = R"("adapters": [{"index": 0, "bus": 1, "udid": "PCI_VEN_1002&DEV_6798"}])";
  // Each case hits a different early exit: no module, a missing required entry, zero adapters, a
  // negative count, or a failing Create status.
  const Case cases[] = {
      {"no library", sim_adl::Build_None, "{" + board + "}"},
      {"no Overdrive caps entry", sim_adl::Build_NoCaps, "{" + board + "}"},
      {"no adapter", sim_adl::Build_Full, R"({"adapters": []})"},
      {"negative count", sim_adl::Build_Full, "{\"reported_adapters\": -3, " + board + "}"},
      {"create fails", sim_adl::Build_Full, "{\"status\": {\"ADL_Main_Control_Create\": -1}, " + board + "}"},
  };
  for (const Case& c : cases) {
    sim_adl::selectBuild(c.build);
    EXPECT_FALSE(detect(c.scenario)) << c.what;
    EXPECT_FALSE(backend_.is_loaded()) << c.what;
    EXPECT_EQ(gpus_.size(), 0u) << c.what;
  }
}

TEST_F(AmdBackendTest, FallsBackToTheXyLibraryAndBoundsAHostileCount) {
  // Only the alternative library is present in this build; detection must still succeed through
  // it.
  sim_adl::selectBuild(sim_adl::Build_XyOnly);
  ASSERT_TRUE(detect(R"({"reported_adapters": 2000000000, "adapters": [{"index": 0, "bus": 1,
    "udid": "PCI_VEN_1002&DEV_6798", "overdrive": {"version": 5}, "temperature": 50000}]})"));
  // The reported 2000000000 is clamped to 256 buffer entries.
  EXPECT_EQ(backend_.adapter_count(), 256);
  EXPECT_EQ(gpus_.size(), 1u);
}

TEST_F(AmdBackendTest, ReadersFailWithoutTheirEntryPoints) {
  // The back end never detected, so every entry point is null.
  GpuList others;
  GpuData* gpu = others.append();
  gpu->overdrive_version = 6;
  EXPECT_FALSE(backend_.amd_read_temperature(gpu));
  EXPECT_FALSE(backend_.amd_read_usage(gpu));
  EXPECT_FALSE(backend_.amd_read_clocks(gpu));
  EXPECT_FALSE(backend_.amd_read_fan(gpu));
  EXPECT_FALSE(backend_.amd_read_power(gpu));
  gpu->overdrive_version = 5;
  // Overdrive 5 fan also fails, since it reports only whether its entry point exists.
  EXPECT_FALSE(backend_.amd_read_fan(gpu));
  // The failed readers left core_temp unchanged.
  EXPECT_EQ(gpu->core_temp, 0.0f);
}

TEST(AmdDriverText, CatalystAndDriverVersions) {
  struct Case {
    const char* catalyst;
    const char* driver;
    const char* text;
  };
  // The last case, with both values empty, expects driver_text to stay as gpu_data_construct left
  // it.
  const Case cases[] = {{"14.4", "14.100.0.0", "Catalyst 14.4 (14.100.0.0)"},
                        {"14.4", "", "Catalyst 14.4"},
                        {"", "14.100.0.0", "Catalyst 14.100.0.0"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    GpuData gpu;
    gpu_data_construct(&gpu);
    copy_text(gpu.reg_catalyst_version, c.catalyst);
    copy_text(gpu.reg_driver_version, c.driver);
    amd_driver_text(&gpu);
    EXPECT_STREQ(gpu.driver_text, c.text);
  }
}

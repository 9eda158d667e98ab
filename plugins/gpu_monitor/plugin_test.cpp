// The plug-in library as the host meets it: loaded by file name, driven by
// virtual slot, its GpuData records read in place, with the simulated NVIDIA
// driver beside the test (handles above 4 GB) and no AMD library scenario.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gpu_monitor.h"
#include "log_capture.h"
#include "nvapi_types.h"
#include "plugin_host.h"
#include "testing/sim_nvapi_access.h"
#include "vtable_slots.h"

namespace {

const char kPluginFile[] = "plugin_vexa3d_gpu_monitor_kosm_x64.dll";

// The first GPU's core temperature follows its sequence on each read (61, then 66 after one
// refresh); the second GPU reports a fixed 55.
const char kScenario[] = R"({
  "driver": {"version": 34452, "branch": "r343_00"},
  "gpus": [
    {"name": "GeForce GTX 980", "vbios": "84.04.1F.00.02", "bus": 3, "frame_buffer_kb": 4194304, "memory_type": 8,
     "device_id": "0x13C010DE", "subsystem_id": "0x31701462",
     "thermal": {"sensors": [{"target": 1, "current": {"sequence": [61, 66, 72]}}]},
     "clocks": {"current": {"0": 1215999, "4": 3505000}, "base": {"0": 1126000}, "boost": {"0": 1216000}},
     "illumination": {"supported": 1, "level": 50}},
    {"name": "GeForce GTX 780", "device_id": "0x100410DE", "thermal": {"sensors": [{"target": 1, "current": 55}]}}
  ]
})";

// Copies the bytes out with memcpy, so a field at any offset of the record can be read whatever
// its alignment.
template <class T>
T field_at(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
  return value;
}

class PluginTest : public ::testing::Test {
 protected:
  // The scenario is loaded before the library, so the plug-in meets the simulated driver as soon
  // as it starts.
  void load(const char* scenario) {
    ASSERT_EQ(0, sim().loadScenario(scenario)) << sim().lastError();
    ASSERT_TRUE(host_.load(kPluginFile));
    ASSERT_EQ(host_.get_plugin()->get_type(), vexa3d::PLUGIN_TYPE_GPU_MONITOR);
    monitor_ = static_cast<GpuMonitor*>(host_.get_plugin());
  }
  void TearDown() override {
    // Unloads only a library that is still loaded, so a test that failed before or during load
    // leaves nothing to unload.
    if (host_.get_state() != kova_host::PluginHost::State_Unloaded) host_.unload();
  }

  kova_host::PluginHost host_;
  GpuMonitor* monitor_ = nullptr;
};

}  // namespace

// The 56 operations must occupy slots 9 to 64 in declaration order: operation i sits in slot 9 +
// i, so get_num_gpus (the 16th) is slot 24.
TEST(GpuMonitorInterface, OperationsSitInSlots9To64InOrder) {
#define MONITOR_SLOT(fn) slot_of(&GpuMonitor::fn)
  const long slots[] = {
      MONITOR_SLOT(update_dynamic_data), MONITOR_SLOT(shm_update_dynamic_data), MONITOR_SLOT(start_polling_thread),
      MONITOR_SLOT(stop_polling_thread), MONITOR_SLOT(init_overlay), MONITOR_SLOT(cleanup_overlay), MONITOR_SLOT(set_viewport), MONITOR_SLOT(get_viewport),
      MONITOR_SLOT(render_overlay), MONITOR_SLOT(draw_gpu_data), MONITOR_SLOT(draw_gpu_data_v2), MONITOR_SLOT(draw_gpu_data_v3),
      MONITOR_SLOT(set_bkg_quad_color), MONITOR_SLOT(set_bkg_quad_vertex_color), MONITOR_SLOT(set_gpu_data_color), MONITOR_SLOT(get_num_gpus),
      MONITOR_SLOT(get_gpu_data), MONITOR_SLOT(set_power_target), MONITOR_SLOT(is_illumination_supported), MONITOR_SLOT(set_illumination_level),
      MONITOR_SLOT(get_illumination_level), MONITOR_SLOT(get_cpu_name), MONITOR_SLOT(get_cpu_speed_mhz), MONITOR_SLOT(get_total_memory_kb),
      MONITOR_SLOT(get_installed_memory_mb), MONITOR_SLOT(get_os_description), MONITOR_SLOT(get_gl_string_1), MONITOR_SLOT(get_gl_string_2),
      MONITOR_SLOT(get_gl_string_3), MONITOR_SLOT(get_gl_version_major), MONITOR_SLOT(get_gl_version_minor), MONITOR_SLOT(get_gl_num_extensions),
      MONITOR_SLOT(get_gl_extension), MONITOR_SLOT(capture_gl_info), MONITOR_SLOT(get_gl_limit), MONITOR_SLOT(shm_connect), MONITOR_SLOT(shm_disconnect),
      MONITOR_SLOT(shm_open), MONITOR_SLOT(shm_close), MONITOR_SLOT(shm_read), MONITOR_SLOT(shm_build_gpu_list), MONITOR_SLOT(shm_get_num_gpus),
      MONITOR_SLOT(shm_get_gpu_name), MONITOR_SLOT(shm_get_gpu_core_temperature), MONITOR_SLOT(shm_get_gpu_mem_temperature),
      MONITOR_SLOT(shm_get_gpu_vrm_temperature), MONITOR_SLOT(shm_get_gpu_core_usage), MONITOR_SLOT(shm_get_gpu_mem_usage),
      MONITOR_SLOT(shm_get_gpu_core_clock), MONITOR_SLOT(shm_get_gpu_mem_clock), MONITOR_SLOT(shm_get_gpu_power),
      MONITOR_SLOT(shm_get_gpu_power_limit), MONITOR_SLOT(shm_get_gpu_temperature_limit), MONITOR_SLOT(shm_get_gpu_voltage_limit),
      MONITOR_SLOT(shm_get_gpu_overvoltage_limit), MONITOR_SLOT(shm_get_all_limiting_policies)};
#undef SLOT
  // Guards the count, so a listed operation added or dropped fails here before the slot loop runs.
  ASSERT_EQ(sizeof(slots) / sizeof(slots[0]), 56u);
  for (size_t i = 0; i < 56; ++i) EXPECT_EQ(slots[i], static_cast<long>(9 + i)) << "operation " << i;
}

TEST_F(PluginTest, HostReadsTheSimulatedGpusInPlaceThroughRawSlots) {
  LogCapture log;
  load(kScenario);
  ASSERT_TRUE(host_.initialize());
  typedef uint64_t (*Count)(void*);
  typedef void* (*Record)(void*, uint64_t);
  typedef const char* (*Text)(void*);
  typedef bool (*Step)(void*);
  // The two NVIDIA GPUs first, then the display adapters of other vendors
  // that the system lists (Wine's own adapter among them).
  const uint64_t count = slot_fn<Count>(monitor_, 24)(monitor_);
  // Slot 24 is get_num_gpus and slot 25 get_gpu_data, called as plain functions with the object as
  // first argument, the way the host calls them.
  ASSERT_GE(count, 2u);
  void* gpu = slot_fn<Record>(monitor_, 25)(monitor_, 0);
  ASSERT_NE(gpu, nullptr);
  // The pointer equals the record the object holds, so the host reads the plug-in's own memory.
  EXPECT_EQ(gpu, static_cast<void*>(monitor_->get_gpu_data(0)));  // the record itself, not a copy
  // An index equal to the count is past the end and gives null.
  EXPECT_EQ(slot_fn<Record>(monitor_, 25)(monitor_, count), nullptr);
  EXPECT_EQ(field_at<uint64_t>(monitor_->get_gpu_data(1), 0), 0x10DEu);
  for (uint64_t i = 2; i < count; ++i) EXPECT_EQ(monitor_->get_gpu_data(i)->active, 0u) << i;
  // The scenario's device_id packs the device code above the vendor code; the record splits it
  // into offset 0 (vendor) and offset 8 (device).
  EXPECT_EQ(field_at<uint64_t>(gpu, 0), 0x10DEu);
  EXPECT_EQ(field_at<uint64_t>(gpu, 8), 0x13C0u);
  EXPECT_STREQ(static_cast<const char*>(gpu) + 32, "GeForce GTX 980");
  EXPECT_STREQ(static_cast<const char*>(gpu) + 160, "GM204");
  EXPECT_STREQ(static_cast<const char*>(gpu) + 288, "84.04.1F.00.02");
  EXPECT_EQ(field_at<int32_t>(gpu, 416), 3);
  // frame_buffer_kb 4194304 arrives in MB: 4194304 / 1024 = 4096.
  EXPECT_EQ(field_at<uint64_t>(gpu, 448), 4096u);
  EXPECT_STREQ(static_cast<const char*>(gpu) + 528, "GDDR5");
  // The driver version 34452 is shown as R344.52, its hundreds before the dot and its last two
  // digits after it.
  EXPECT_STREQ(static_cast<const char*>(gpu) + 1112, "R344.52");
  EXPECT_EQ(field_at<float>(gpu, 1704), 61.0f);
  // The clock of 1215999 kHz is kept as whole MHz, 1215, not rounded to 1216.
  EXPECT_EQ(field_at<float>(gpu, 1852), 1215.0f);
  EXPECT_EQ(field_at<uint8_t>(gpu, 1912), 1u);
  EXPECT_EQ(field_at<uint8_t>(gpu, 2040), 1u);
  // A live refresh through slot 9 lands in the same record.
  EXPECT_TRUE(slot_fn<Step>(monitor_, 9)(monitor_));
  // After one refresh the temperature is 66, the highest seen is 66 and the lowest is 61.
  EXPECT_EQ(field_at<float>(gpu, 1704), 66.0f);
  EXPECT_EQ(field_at<float>(gpu, 1712), 66.0f);  // highest
  EXPECT_EQ(field_at<float>(gpu, 1708), 61.0f);  // lowest
  // Illumination through slot 28 reaches the driver with the whole handle.
  typedef bool (*SetLevel)(void*, uint64_t, float);
  // Slot 28 is set_illumination_level; the requested 150 reaches the driver as 100.
  EXPECT_TRUE(slot_fn<SetLevel>(monitor_, 28)(monitor_, 0, 150.0f));
  EXPECT_EQ(sim().illumination(0), 100u);
  // Index 7 is not an NVIDIA GPU in this scenario, so the call must fail.
  EXPECT_FALSE(slot_fn<SetLevel>(monitor_, 28)(monitor_, 7, 10.0f));
  // System facts.
  const std::string os = slot_fn<Text>(monitor_, 34)(monitor_);
  EXPECT_NE(os.find("64-bit"), std::string::npos) << os;
  EXPECT_NE(slot_fn<Text>(monitor_, 30)(monitor_), nullptr);
  EXPECT_GT(monitor_->get_total_memory_kb(), 0u);

  // Each line appearing exactly once shows that detection and logging ran a single time for this
  // initialize.
  EXPECT_EQ(log.count("[GpuMonitor] Num GPUs found: " + std::to_string(count)), 1);
  EXPECT_EQ(log.count("GPU0 - GeForce GTX 980"), 1);
  EXPECT_EQ(log.count("GPU0 - PCI codes: 0x10DE-0x13C0"), 1);
  EXPECT_EQ(log.count("GPU0 - BIOS: 84.04.1F.00.02"), 1);
  EXPECT_EQ(log.count("GPU0 - core temperature: 61 degC"), 1);
  EXPECT_EQ(log.count("GPU1 - core temperature: 55 degC"), 1);
}

TEST_F(PluginTest, SecondInitializeDetectsNothingAgainAndTerminateEmptiesTheList) {
  LogCapture log;
  load(kScenario);
  ASSERT_TRUE(host_.initialize());
  // Counts the driver's initialize calls through the simulator, so a second initialize that
  // reaches the driver would change the number.
  const uint32_t initializations = sim().callCount(kNvapiOperations[NvapiOp_Initialize].id);
  EXPECT_TRUE(monitor_->initialize());
  EXPECT_EQ(sim().callCount(kNvapiOperations[NvapiOp_Initialize].id), initializations);
  const uint64_t count = monitor_->get_num_gpus();
  EXPECT_GE(count, 2u);
  // A second detection would have logged the count line again.
  EXPECT_EQ(log.count("[GpuMonitor] Num GPUs found: " + std::to_string(count)), 1);
  ASSERT_TRUE(host_.terminate());
  // After terminate the list is empty, so even index 0 gives null.
  EXPECT_EQ(monitor_->get_num_gpus(), 0u);
  EXPECT_EQ(monitor_->get_gpu_data(0), nullptr);
}

TEST_F(PluginTest, WithoutDriverGpusNothingIsActiveOrReachesADriver) {
  LogCapture log;
  // With no driver GPUs the list may still hold other vendors' adapters, so count can be above
  // zero.
  load(R"({"gpus": []})");
  ASSERT_TRUE(host_.initialize());
  const uint64_t count = monitor_->get_num_gpus();
  for (uint64_t i = 0; i < count; ++i) {
    EXPECT_NE(monitor_->get_gpu_data(i)->vendor_id, 0x10DEu) << i;
    EXPECT_EQ(monitor_->get_gpu_data(i)->active, 0u) << i;
    EXPECT_FALSE(monitor_->is_illumination_supported(i)) << i;
  }
  // Index count is one past the end, so each per-GPU call must refuse it.
  EXPECT_EQ(monitor_->get_gpu_data(count), nullptr);
  EXPECT_FALSE(monitor_->set_power_target(count, 100.0f));
  float level = 0.0f;
  EXPECT_FALSE(monitor_->get_illumination_level(count, &level));
  // A refresh succeeds exactly when there is at least one GPU entry, active or not.
  EXPECT_EQ(monitor_->update_dynamic_data(), count > 0);
  EXPECT_EQ(log.count("[GpuMonitor] Num GPUs found: " + std::to_string(count)), 1);
}

// The largest temperature a driver's signed field holds becomes 2^31 as a
// float, one past int's range: the log line holds it to the range.
TEST_F(PluginTest, ACoreTemperaturePastTheIntRangeIsLoggedHeldToIt) {
  LogCapture log;
  load(R"({"gpus": [{"name": "GeForce GTX 980", "device_id": "0x13C010DE",
            "thermal": {"sensors": [{"target": 1, "current": 2147483647}]}}]})");
  ASSERT_TRUE(host_.initialize());
  // 2147483647 becomes 2147483648.0f as a float and is logged as 2147483647.
  EXPECT_EQ(log.count("GPU0 - core temperature: 2147483647 degC"), 1);
}

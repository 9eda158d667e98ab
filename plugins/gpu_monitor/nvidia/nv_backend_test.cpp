// The NVIDIA back end against the simulated driver (nvapi64.dll beside the
// test), whose physical GPU handles lie above 4 GB.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "display_devices.h"
#include "gpu_data.h"
#include "nv_backend.h"
#include "testing/sim_nvapi_access.h"

namespace {

const char kTwoGpus[] = R"({
  "driver": {"version": 34452, "branch": "r343_00"},
  "gpus": [
    {"name": "GeForce GTX 980", "vbios": "84.04.1F.00.02", "bus": 3, "slot": 2,
     "frame_buffer_kb": 4194304, "memory_bus_width": 256, "memory_location": 1, "memory_type": 8,
     "tach_rpm": 1250, "device_id": "0x13C010DE", "subsystem_id": "0x31701462",
     "thermal": {"sensors": [{"target": 1, "current": 61}, {"target": 8, "current": 38}, {"target": 2, "current": 70}]},
     "coolers": {"list": [{"type": 1, "level": 40}]},
     "utilization": [{"present": 1, "percent": 97}, {"present": 1, "percent": 40}, {"present": 0, "percent": 5},
                     {"present": 1, "percent": 3}],
     "pstates": {"list": [{"id": 0, "clocks": [{"domain": 0, "khz": 1126500}, {"domain": 4, "khz": 3505000}],
                           "voltages": [{"domain": 0, "mv": 1187}]}]},
     "clocks": {"current": {"0": 1215999, "4": 3505000}, "base": {"0": 1126000}, "boost": {"0": 1216000}},
     "voltages": [{"domain": 0, "uv": 1187000}],
     "power": {"status": {"list": [{"milli_percent": 85500, "mw": 140000}]},
               "policies": {"list": [{"policy": 0, "min": 50000, "default": 100000, "max": 125000}]}},
     "limits": {"limit_set": 1, "mask": 2},
     "illumination": {"supported": 1, "level": 50}},
    {"name": "GeForce GTX 580", "bus": 1, "memory_type": 9, "memory_bus_width": 384, "memory_location": 7,
     "device_id": "0x108010DE", "subsystem_id": "0x15803842",
     "thermal": {"sensors": [{"target": 1, "current": 0}]},
     "clocks": {"current": {"0": 772000, "4": 2004000}},
     "limits": {"limit_set": 1, "mask": 0}}
  ]
})";

class NvBackendTest : public ::testing::Test {
 protected:
  void detect(const std::string& scenario) {
    ASSERT_EQ(0, sim().loadScenario(scenario.c_str())) << sim().lastError();
    clear_display_devices(&displays_);
    ASSERT_TRUE(backend_.nv_detect_gpus(&gpus_, displays_, &active_));
    sim().resetCounts();
  }
  void TearDown() override { backend_.release(); }

  NvBackend backend_;
  GpuList gpus_;
  DisplayDeviceTable displays_;
  uint64_t active_ = 0;
};

// The scenario with the first GPU's limit mask replaced.
std::string with_limit_mask(const std::string& mask) {
  std::string text = kTwoGpus;
  const std::string limits = "\"limits\": {\"limit_set\": 1, \"mask\": 2}";
  text.replace(text.find(limits), limits.size(), "\"limits\": {\"limit_set\": 1, \"mask\": " + mask + "}");
  return text;
}

}  // namespace

TEST_F(NvBackendTest, DetectionFillsEachRecordFromTheDriver) {
  detect(kTwoGpus);
  ASSERT_EQ(gpus_.size(), 2u);
  const GpuData& gtx = *gpus_.at(0);
  EXPECT_EQ(gtx.vendor_id, 0x10DEu);
  EXPECT_EQ(gtx.device_id, 0x13C0u);
  EXPECT_EQ(gtx.subsys_vendor_id, 0x1462u);
  EXPECT_EQ(gtx.subsys_device_id, 0x3170u);
  EXPECT_STREQ(gtx.fullname, "GeForce GTX 980");
  EXPECT_STREQ(gtx.bios_version, "84.04.1F.00.02");
  EXPECT_EQ(gtx.bus_id, 3);
  EXPECT_EQ(gtx.bus_slot_id, 2);
  EXPECT_EQ(gtx.memory_size, 4096u);
  EXPECT_EQ(gtx.memory_bus_width, 256);
  EXPECT_STREQ(gtx.memory_location, "GPU dedicated");
  EXPECT_STREQ(gtx.memory_type, "GDDR5");
  EXPECT_EQ(gtx.core_temp, 61.0f);
  EXPECT_EQ(gtx.pcb_temp, 38.0f);
  EXPECT_EQ(gtx.mem_temp, 70.0f);
  EXPECT_EQ(gtx.core_usage, 97.0f);
  EXPECT_EQ(gtx.mem_usage, 40.0f);
  EXPECT_EQ(gtx.vid_usage, 0.0f);  // not present
  EXPECT_EQ(gtx.bus_usage, 3.0f);
  EXPECT_EQ(gtx.fan_rpm, 1250.0f);
  EXPECT_EQ(gtx.fan_percent, 40.0f);
  EXPECT_FLOAT_EQ(gtx.core_voltage, 1.187f);
  EXPECT_EQ(gtx.core_clock, 1215.0f);
  EXPECT_EQ(gtx.mem_clock, 3505.0f);
  EXPECT_EQ(gtx.base_clock, 1126.0f);
  EXPECT_EQ(gtx.boost_clock, 1216.0f);
  EXPECT_EQ(gtx.p0_core_clock, 1126.0f);
  EXPECT_EQ(gtx.p0_mem_clock, 3505.0f);
  EXPECT_FLOAT_EQ(gtx.p0_voltage, 1.187f);
  EXPECT_EQ(gtx.has_boost_clocks, 1u);
  EXPECT_EQ(gtx.has_temperature, 1u);
  EXPECT_EQ(gtx.has_usage, 1u);
  EXPECT_EQ(gtx.has_fan, 1u);
  EXPECT_STREQ(gtx.driver_text, "R344.52");
  EXPECT_STREQ(gtx.codename, "GM204");
  EXPECT_GT(gtx.num_shaders, 0);
  EXPECT_EQ(gtx.active, 1u);

  const GpuData& old = *gpus_.at(1);
  EXPECT_STREQ(old.memory_type, "unknown");
  EXPECT_STREQ(old.memory_location, "Unknown");
  EXPECT_EQ(old.has_boost_clocks, 0u);
  EXPECT_EQ(old.active, 0u);  // core temperature 0
  EXPECT_EQ(active_, 1u);
  EXPECT_STREQ(backend_.branch(), "r343_00");
  EXPECT_EQ(backend_.driver_version(), 34452u);
}

TEST_F(NvBackendTest, HandlesAboveFourGigabytesStayWhole) {
  detect(kTwoGpus);
  const GpuData& gtx = *gpus_.at(0);
  const uint64_t whole = reinterpret_cast<uintptr_t>(backend_.handle_of(gtx));
  EXPECT_GT(whole, 0xFFFFFFFFull);
  EXPECT_EQ(static_cast<uint32_t>(gtx.nv_handle), static_cast<uint32_t>(whole));
  // Every later query reaches the GPU through the whole handle.
  EXPECT_TRUE(backend_.nv_read_temperatures(gpus_.at(0)));
  EXPECT_TRUE(backend_.is_illumination_supported(gtx));
}

TEST_F(NvBackendTest, IlluminationLevelsAreClampedAndNanRefused) {
  detect(kTwoGpus);
  const GpuData& gtx = *gpus_.at(0);
  struct Case {
    float level;
    bool accepted;
    uint32_t sent;
  };
  const Case cases[] = {{150.0f, true, 100}, {-5.0f, true, 0}, {42.7f, true, 42},
                        {std::numeric_limits<float>::quiet_NaN(), false, 42}};
  for (const Case& c : cases) {
    EXPECT_EQ(backend_.set_illumination_level(gtx, c.level), c.accepted) << c.level;
    EXPECT_EQ(sim().illumination(0), c.sent) << c.level;
  }
  float level = -1.0f;
  EXPECT_TRUE(backend_.get_illumination_level(gtx, &level));
  EXPECT_EQ(level, 42.0f);
  EXPECT_TRUE(backend_.get_illumination_level(gtx, nullptr));
}

// The target goes to the driver as thousandths of a percent, truncated, and
// the driver's answer is the result; only values whose thousandths the
// driver's unsigned word cannot take are refused here, without a call.
TEST_F(NvBackendTest, PowerTargetIsSentAsThousandthsAndTheDriverDecides) {
  detect(kTwoGpus);
  struct Case {
    float percent;
    bool accepted;
    uint32_t sent;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {{110.0f, true, 110000},
                        {150.5f, true, 150500},  // past the policy's 125 %: the driver's to refuse
                        {0.0f, true, 0},
                        {-0.0005f, true, 0},              // -0.5 thousandths truncate to 0
                        {4294967.0f, true, 4294967040u},  // the largest float whose thousandths fit
                        {-0.001f, false, 0},
                        {-1.0f, false, 0},
                        {-5.0f, false, 0},
                        {-inf, false, 0},
                        {std::numeric_limits<float>::quiet_NaN(), false, 0},
                        {inf, false, 0},
                        {4294967.5f, false, 0},
                        {1e10f, false, 0}};
  const uint32_t set_target = kNvapiOperations[NvapiOp_GPU_SetPowerTarget].id;
  for (const Case& c : cases) {
    const uint32_t calls = sim().callCount(set_target);
    const uint32_t before = sim().powerTarget(0);
    EXPECT_EQ(backend_.set_power_target(gpus_.at(0), c.percent), c.accepted) << c.percent;
    EXPECT_EQ(sim().callCount(set_target), calls + (c.accepted ? 1 : 0)) << c.percent;
    EXPECT_EQ(sim().powerTarget(0), c.accepted ? c.sent : before) << c.percent;
  }
  EXPECT_EQ(sim().callCount(kNvapiOperations[NvapiOp_GPU_GetPowerPolicies].id), 0u) << "no policy query";
  // A driver that refuses the value gives false.
  backend_.release();
  gpus_.clear();
  std::string refusing = kTwoGpus;
  refusing.replace(refusing.find("\"driver\""), 8, "\"status\": {\"GPU_SetPowerTarget\": -5}, \"driver\"");
  detect(refusing);
  EXPECT_FALSE(backend_.set_power_target(gpus_.at(0), 100.0f));
  // Without base and boost clocks: refused, and no power reading.
  EXPECT_FALSE(backend_.set_power_target(gpus_.at(1), 100.0f));
  EXPECT_FALSE(backend_.nv_read_power(gpus_.at(1)));
  ASSERT_TRUE(backend_.nv_read_power(gpus_.at(0)));
  EXPECT_FLOAT_EQ(gpus_.at(0)->core_power_percent, 85.5f);
  EXPECT_EQ(gpus_.at(0)->core_power_mw, 140000.0f);
}

TEST_F(NvBackendTest, LimitMaskSetsTheFourFlagsAndIgnoresHigherBits) {
  struct Case {
    const char* mask;
    bool read;
    int power, temp, voltage, overvoltage;
  };
  const Case cases[] = {{"2", true, 0, 1, 0, 0}, {"255", true, 1, 1, 1, 1}, {"16", true, 0, 0, 0, 0},
                        {"9", true, 1, 0, 0, 1}, {"0", false, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    gpus_.clear();
    backend_.release();
    detect(with_limit_mask(c.mask));
    GpuData* gtx = gpus_.at(0);
    gtx->limit_power = gtx->limit_temp = 1;  // stale flags are cleared first
    EXPECT_EQ(backend_.nv_read_limits(gtx), c.read) << c.mask;
    EXPECT_EQ(gtx->limit_power, c.power) << c.mask;
    EXPECT_EQ(gtx->limit_temp, c.temp) << c.mask;
    EXPECT_EQ(gtx->limit_voltage, c.voltage) << c.mask;
    EXPECT_EQ(gtx->limit_overvoltage, c.overvoltage) << c.mask;
  }
}

TEST_F(NvBackendTest, HostileCountsAreBoundedByTheirRecords) {
  std::string text = kTwoGpus;
  text.replace(text.find("\"gpus\""), 6, "\"physical_gpu_count\": 100000, \"gpus\"");
  text = text.replace(text.find("\"coolers\": {"), 12, "\"coolers\": {\"count\": 4000000000, ");
  text = text.replace(text.find("\"pstates\": {"), 12,
                      "\"pstates\": {\"count\": 100000, \"clock_count\": 100000, \"voltage_count\": 100000, ");
  detect(text);
  EXPECT_EQ(backend_.handle_count(), 2u);
  EXPECT_EQ(gpus_.size(), 2u);
  const GpuData& gtx = *gpus_.at(0);
  EXPECT_EQ(gtx.fan_percent, 40.0f);
  EXPECT_EQ(gtx.p0_core_clock, 1126.0f);
}

TEST_F(NvBackendTest, RecordWithoutHandleMakesNoDriverCall) {
  detect(kTwoGpus);
  GpuList others;
  GpuData* intel = others.append();
  float level = 0.0f;
  EXPECT_FALSE(backend_.nv_read_usages(intel));
  EXPECT_FALSE(backend_.read_current_clocks(intel));
  EXPECT_FALSE(backend_.set_power_target(intel, 100.0f));
  EXPECT_FALSE(backend_.set_illumination_level(*intel, 50.0f));
  EXPECT_FALSE(backend_.get_illumination_level(*intel, &level));
  EXPECT_EQ(sim().callCount(0), 0u);
}

TEST_F(NvBackendTest, VersionFromTheSystemQueryWhenTheDriverQueryFails) {
  std::string text = kTwoGpus;
  text.replace(text.find("\"driver\""), 8, "\"status\": {\"GetDisplayDriverVersion\": -1}, \"driver\"");
  detect(text);
  EXPECT_EQ(backend_.driver_version(), 34452u);
  EXPECT_STREQ(backend_.branch(), "r343_00");
}

TEST(NvMemoryNames, CodesToNames) {
  const char* const types[] = {"unknown", "SDRAM", "DDR1", "DDR2", "GDDR2", "GDDR3", "GDDR4", "DDR3", "GDDR5", "unknown"};
  for (uint32_t code = 0; code < 10; ++code) EXPECT_STREQ(nv_memory_type_name(code), types[code]) << code;
  EXPECT_STREQ(nv_memory_location_name(2), "Sys shared");
  EXPECT_STREQ(nv_memory_location_name(3), "Sys dedicated");
  EXPECT_STREQ(nv_memory_location_name(0), "Unknown");
}

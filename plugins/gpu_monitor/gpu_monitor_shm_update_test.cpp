// The plug-in with a hardware-monitor block: connecting, updates from the
// block instead of the drivers, closed and damaged blocks, the polling
// thread. Loaded as the host loads it, beside the simulated NVIDIA driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gpu_monitor.h"
#include "hw_monitor_values.h"
#include "log_capture.h"
#include "nvapi_sim_control.h"
#include "plugin_host.h"
#include "testing/published_block.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GpuMonitorShmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nvapiSimControlOpen(&sim_));
    ASSERT_EQ(0, sim_.loadScenario(read_file(NVAPI_SIM_SCENARIOS_DIR "/two_nvidia_gpus.json").c_str()))
        << sim_.lastError();
    ASSERT_TRUE(host_.load((test_exe_dir() + "plugin_vexa3d_gpu_monitor_kosm_x64.dll").c_str()));
    monitor_ = static_cast<GpuMonitor*>(host_.get_plugin());
  }
  void TearDown() override { host_.unload(); }

  void initialize_with_drivers() {
    ASSERT_TRUE(host_.initialize());
    driver_gpus_ = monitor_->get_num_gpus();
    ASSERT_GT(driver_gpus_, 0u);
    driver_name_ = monitor_->get_gpu_data(0)->fullname;
  }
  void expect_driver_list() {
    ASSERT_EQ(driver_gpus_, monitor_->get_num_gpus());
    EXPECT_EQ(driver_name_, monitor_->get_gpu_data(0)->fullname);
  }

  static std::vector<uint8_t> sample(uint32_t signature, uint32_t gpus) {
    return hw_monitor_block_image(hw_monitor_sample_plan(signature, gpus));
  }

  NvapiSimControl sim_;
  kova_host::PluginHost host_;
  GpuMonitor* monitor_ = nullptr;
  GpuMonitor::u64 driver_gpus_ = 0;
  std::string driver_name_;
};

TEST_F(GpuMonitorShmTest, ConnectedBlockReplacesTheDrivers) {
  initialize_with_drivers();
  PublishedBlock block("QRHMSharedMemory", sample(kThrustlineSignature, 3));
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_EQ(3u, monitor_->get_num_gpus());
  const GpuData* gpu = monitor_->get_gpu_data(1);
  EXPECT_STREQ("Sim GPU 1", gpu->fullname);
  EXPECT_EQ(1, gpu->active);
  EXPECT_EQ(1, gpu->has_temperature);
  EXPECT_EQ(1, gpu->has_usage);

  sim_.resetCounts();
  EXPECT_TRUE(monitor_->update_dynamic_data());
  EXPECT_EQ(0u, sim_.callCount(0)) << "a connected block means no driver call";
  EXPECT_EQ(61.0f, gpu->core_temp);
  EXPECT_EQ(71.0f, gpu->mem_temp);
  EXPECT_EQ(81.0f, gpu->vrm_temp);
  EXPECT_EQ(51.0f, gpu->core_usage);
  EXPECT_EQ(31.0f, gpu->mem_usage);
  EXPECT_EQ(1501.0f, gpu->core_clock);
  EXPECT_EQ(7001.0f, gpu->mem_clock);
  // The block's values are current values only: the extremes stay as made.
  EXPECT_EQ(1000.0f, gpu->core_temp_min);
  EXPECT_EQ(-1000.0f, gpu->core_temp_max);
  EXPECT_EQ(-1000.0f, gpu->mem_temp_max);
  EXPECT_EQ(0.0f, gpu->core_usage_max);

  int power = 0, temperature = 0, voltage = -1, overvoltage = -1;
  EXPECT_TRUE(monitor_->shm_get_all_limiting_policies(2, &power, &temperature, nullptr, &overvoltage));
  EXPECT_EQ(112, power);
  EXPECT_EQ(92, temperature);
  EXPECT_EQ(0, overvoltage);  // Thrustline names no overvoltage limit
  EXPECT_FALSE(monitor_->shm_get_all_limiting_policies(3, &power, nullptr, &voltage, nullptr));
  EXPECT_EQ(-1, voltage);
  float value = -1;
  EXPECT_FALSE(monitor_->shm_get_gpu_power(3, &value));
  EXPECT_EQ(0.0f, value);
  EXPECT_FALSE(monitor_->shm_get_gpu_power(0, nullptr));
  char name[128];
  EXPECT_TRUE(monitor_->shm_get_gpu_name(2, name));
  EXPECT_STREQ("Sim GPU 2", name);
}

// The block's state is one for the library: a second monitor that found the
// drivers' GPUs stops asking the drivers once any monitor has connected.
TEST_F(GpuMonitorShmTest, ConnectedBlockSilencesTheDriversOfEveryMonitor) {
  initialize_with_drivers();
  GpuMonitor* second = static_cast<GpuMonitor*>(host_.get_create()());
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->initialize());
  sim_.resetCounts();
  EXPECT_TRUE(second->update_dynamic_data());
  EXPECT_GT(sim_.callCount(0), 0u) << "not connected: the drivers are read";

  PublishedBlock block("QRHMSharedMemory", sample(kThrustlineSignature, 2));
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  sim_.resetCounts();
  EXPECT_TRUE(second->update_dynamic_data());
  EXPECT_EQ(0u, sim_.callCount(0));
  second->terminate();
  host_.get_destroy()(second);
}

TEST_F(GpuMonitorShmTest, FailedConnectionKeepsTheDriverList) {
  initialize_with_drivers();
  EXPECT_FALSE(monitor_->shm_connect(kKovatuneSignature));  // no tool running
  expect_driver_list();
  EXPECT_FALSE(monitor_->shm_connect(0x12345678));
  expect_driver_list();
  for (const char* variant : {"gpu_count_max", "header_beyond_view", "old_version", "dead"}) {
    std::vector<uint8_t> image = sample(kKovatuneSignature, 2);
    hw_monitor_apply_variant(variant, &image);
    PublishedBlock block("KVHMSharedMemory", image);
    ASSERT_TRUE(block.ok());
    EXPECT_FALSE(monitor_->shm_connect(kKovatuneSignature)) << variant;
    expect_driver_list();
    monitor_->shm_disconnect();
  }
  // A block that lists no GPU is read but replaces nothing.
  PublishedBlock empty("KVHMSharedMemory", sample(kKovatuneSignature, 0));
  EXPECT_TRUE(monitor_->shm_connect(kKovatuneSignature));
  expect_driver_list();
}

// A tool lists two GPUs, then rewrites its block; a second connection
// rebuilds the tool's part of the list from the value records it leaves:
// none leaves none, and the GPUs the drivers found (in the same records)
// are the list again. A block that fails its checks leaves the records of
// the earlier read, so the tool's GPUs stay.
struct SecondBlock {
  const char* variant;  // of the fixture, or "no GPU"
  bool read;
  GpuMonitor::u64 tool_gpus_left;
};

void connect_twice(kova_host::PluginHost& host, NvapiSimControl& sim, bool with_drivers,
                   const SecondBlock& c) {
  GpuMonitor* monitor = static_cast<GpuMonitor*>(host.get_create()());
  ASSERT_TRUE(monitor);
  // Disconnected however the case ends: the block's name stays published
  // while any monitor holds its mapping.
  struct Destroy {
    vexa3d_destroy_plugin_fn destroy;
    void operator()(GpuMonitor* plugin) const {
      plugin->shm_disconnect();
      plugin->terminate();
      destroy(plugin);
    }
  };
  std::unique_ptr<GpuMonitor, Destroy> owner(monitor, Destroy{host.get_destroy()});
  if (with_drivers) {
    ASSERT_TRUE(monitor->initialize());
  }
  std::vector<std::string> driver_names;
  for (GpuMonitor::u64 i = 0; i < monitor->get_num_gpus(); ++i) {
    driver_names.push_back(monitor->get_gpu_data(i)->fullname);
  }
  ASSERT_EQ(with_drivers, !driver_names.empty());
  const GpuData* first = monitor->get_gpu_data(0);

  PublishedBlock block("QRHMSharedMemory", hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, 2)));
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(monitor->shm_connect(kThrustlineSignature));
  ASSERT_EQ(2u, monitor->get_num_gpus());
  EXPECT_STREQ("Sim GPU 1", monitor->get_gpu_data(1)->fullname);
  ASSERT_TRUE(monitor->update_dynamic_data());

  const bool no_gpu = std::string(c.variant) == "no GPU";
  std::vector<uint8_t> second = hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, no_gpu ? 0 : 2));
  if (!no_gpu) {
    ASSERT_TRUE(hw_monitor_apply_variant(c.variant, &second));
  }
  block.rewrite(second);
  EXPECT_EQ(c.read, monitor->shm_connect(kThrustlineSignature));
  GpuMonitor::u64 records = 9;
  EXPECT_TRUE(monitor->shm_get_num_gpus(&records));
  EXPECT_EQ(c.tool_gpus_left, records);
  if (c.tool_gpus_left > 0) {
    ASSERT_EQ(c.tool_gpus_left, monitor->get_num_gpus());
    EXPECT_STREQ("Sim GPU 0", monitor->get_gpu_data(0)->fullname);
  } else {
    ASSERT_EQ(driver_names.size(), monitor->get_num_gpus());
    for (size_t i = 0; i < driver_names.size(); ++i) {
      EXPECT_EQ(driver_names[i], monitor->get_gpu_data(i)->fullname) << i;
    }
    if (with_drivers) {
      EXPECT_EQ(first, monitor->get_gpu_data(0)) << "the record moved";
    }
    // Refreshed from the drivers again, or nothing to refresh.
    sim.resetCounts();
    EXPECT_EQ(with_drivers, monitor->update_dynamic_data());
    EXPECT_EQ(with_drivers, sim.callCount(0) > 0);
  }
}

TEST_F(GpuMonitorShmTest, AConnectionRebuildsTheToolsPartOfTheList) {
  const SecondBlock blocks[] = {{"no GPU", true, 0}, {"dead", false, 0}, {"old_version", false, 2}};
  for (bool with_drivers : {true, false}) {
    for (const SecondBlock& c : blocks) {
      SCOPED_TRACE(std::string(c.variant) + (with_drivers ? ", driver GPUs" : ", no driver GPU"));
      connect_twice(host_, sim_, with_drivers, c);
    }
  }
}

// The host may connect to a tool's block before or after initialize: either
// way the list is the block's GPUs while it lists any, and the drivers' GPUs
// once a connection finds it listing none. Detection that comes after the
// connection puts the drivers' GPUs aside, neither in the list beside the
// tool's (where an update took them for GPUs the block no longer lists and
// read them as 0 degC) nor lost.
using NameList = std::vector<std::string>;

NameList names_of(GpuMonitor* monitor) {
  NameList names;
  for (GpuMonitor::u64 i = 0; i < monitor->get_num_gpus(); ++i) names.push_back(monitor->get_gpu_data(i)->fullname);
  return names;
}

struct OwnedMonitor {
  explicit OwnedMonitor(kova_host::PluginHost& host)
      : monitor(static_cast<GpuMonitor*>(host.get_create()())), destroy(host.get_destroy()) {}
  ~OwnedMonitor() {
    monitor->shm_disconnect();
    monitor->terminate();
    destroy(monitor);
  }
  GpuMonitor* monitor;
  vexa3d_destroy_plugin_fn destroy;
};

// What detection alone finds, with no block connected.
NameList driver_names(kova_host::PluginHost& host) {
  OwnedMonitor alone(host);
  alone.monitor->initialize();
  return names_of(alone.monitor);
}

// Detection's log names the GPUs it found, the drivers', whatever the list
// shows meanwhile.
void expect_detection_logged(const LogCapture& log, const NameList& drivers, const NameList& tool) {
  EXPECT_EQ(1, log.count("[GpuMonitor] Num GPUs found: " + std::to_string(drivers.size())));
  for (size_t i = 0; i < drivers.size(); ++i) {
    EXPECT_EQ(1, log.count("GPU" + std::to_string(i) + " - " + drivers[i])) << i;
  }
  for (size_t i = 0; i < tool.size(); ++i) {
    EXPECT_EQ(0, log.count("GPU" + std::to_string(i) + " - " + tool[i])) << i;
  }
}

void connect_and_detect_in_order(kova_host::PluginHost& host, NvapiSimControl& sim, bool connect_first,
                                 const NameList& drivers) {
  const NameList tool = {"Sim GPU 0", "Sim GPU 1"};
  OwnedMonitor owner(host);
  GpuMonitor* monitor = owner.monitor;
  PublishedBlock block("QRHMSharedMemory", hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, 2)));
  ASSERT_TRUE(block.ok());
  if (connect_first) {
    EXPECT_TRUE(monitor->shm_connect(kThrustlineSignature));
    EXPECT_EQ(tool, names_of(monitor)) << "connected";
    LogCapture log;
    ASSERT_TRUE(monitor->initialize());
    expect_detection_logged(log, drivers, tool);
  } else {
    LogCapture log;
    ASSERT_TRUE(monitor->initialize());
    expect_detection_logged(log, drivers, tool);
    EXPECT_EQ(drivers, names_of(monitor)) << "initialized";
    EXPECT_TRUE(monitor->shm_connect(kThrustlineSignature));
  }
  EXPECT_EQ(tool, names_of(monitor)) << "connected and initialized";
  sim.resetCounts();
  EXPECT_TRUE(monitor->update_dynamic_data());
  EXPECT_EQ(0u, sim.callCount(0)) << "the block's GPUs are read from the block";
  EXPECT_EQ(tool, names_of(monitor)) << "updated";
  for (GpuMonitor::u64 i = 0; i < monitor->get_num_gpus(); ++i) {
    EXPECT_EQ(60.0f + i, monitor->get_gpu_data(i)->core_temp) << i;
  }

  block.rewrite(hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, 0)));
  EXPECT_TRUE(monitor->shm_connect(kThrustlineSignature));
  EXPECT_EQ(drivers, names_of(monitor)) << "connected to a block of no GPU";
  // The drivers' GPUs come back with what detection read, then are read
  // from the drivers again.
  for (GpuMonitor::u64 i = 0; i < monitor->get_num_gpus(); ++i) {
    const GpuData* gpu = monitor->get_gpu_data(i);
    if (gpu->vendor_id == 0x10DE) {
      EXPECT_GT(gpu->core_temp, 0.0f) << i << " as detection read it";
    }
  }
  sim.resetCounts();
  EXPECT_EQ(!drivers.empty(), monitor->update_dynamic_data());
  EXPECT_EQ(drivers, names_of(monitor)) << "updated from the drivers";
  for (GpuMonitor::u64 i = 0; i < monitor->get_num_gpus(); ++i) {
    const GpuData* gpu = monitor->get_gpu_data(i);
    if (gpu->vendor_id == 0x10DE) {
      EXPECT_GT(gpu->core_temp, 0.0f) << i << " read from the driver";
      EXPECT_GT(gpu->core_clock, 0.0f) << i << " read from the driver";
    }
  }
}

TEST_F(GpuMonitorShmTest, TheListDoesNotDependOnWhetherConnectionOrDetectionComesFirst) {
  for (bool with_nvidia : {true, false}) {
    if (!with_nvidia) {
      // The simulated driver finding no NVIDIA GPU, as on a machine without one.
      ASSERT_EQ(0, sim_.loadScenario(R"({"gpus": []})")) << sim_.lastError();
    }
    const NameList drivers = driver_names(host_);
    const NameList nvidia = {"GeForce GTX 980", "GeForce GTX 580"};
    if (with_nvidia) {
      ASSERT_GE(drivers.size(), 2u);
      EXPECT_EQ(nvidia, NameList(drivers.begin(), drivers.begin() + 2)) << "the NVIDIA GPUs come first";
    } else {
      for (const std::string& name : nvidia) {
        EXPECT_EQ(drivers.end(), std::find(drivers.begin(), drivers.end(), name));
      }
    }
    for (bool connect_first : {true, false}) {
      SCOPED_TRACE(std::string(connect_first ? "connect, initialize" : "initialize, connect") +
                   (with_nvidia ? ", simulated NVIDIA GPUs" : ", no NVIDIA GPU"));
      connect_and_detect_in_order(host_, sim_, connect_first, drivers);
    }
  }
}

TEST_F(GpuMonitorShmTest, ClosedBlockClearsTheValuesUntilItsToolReturns) {
  initialize_with_drivers();
  PublishedBlock block("QRHMSharedMemory", sample(kThrustlineSignature, 1));
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->update_dynamic_data());
  const GpuData* gpu = monitor_->get_gpu_data(0);
  ASSERT_EQ(60.0f, gpu->core_temp);

  block.put_u32(kBlockSignatureWord, 0xDEAD);
  sim_.resetCounts();
  EXPECT_TRUE(monitor_->update_dynamic_data());
  EXPECT_EQ(0u, sim_.callCount(0));
  GpuMonitor::u64 records = 9;
  EXPECT_TRUE(monitor_->shm_get_num_gpus(&records));
  EXPECT_EQ(0u, records);
  EXPECT_EQ(0.0f, gpu->core_temp);
  EXPECT_EQ(0.0f, gpu->core_usage);
  EXPECT_EQ(1u, monitor_->get_num_gpus());

  block.put_u32(kBlockSignatureWord, kThrustlineSignature);
  EXPECT_TRUE(monitor_->update_dynamic_data());
  EXPECT_EQ(60.0f, gpu->core_temp);
}

// A block that fails its checks at every poll keeps its last readings and
// writes nothing to the host's log: the host polls once a second.
TEST_F(GpuMonitorShmTest, ABlockFailingItsChecksIsReadQuietly) {
  initialize_with_drivers();
  PublishedBlock block("QRHMSharedMemory", sample(kThrustlineSignature, 1));
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->update_dynamic_data());
  block.put_u32(kBlockVersionWord, 0x00010000);  // older than Thrustline's lowest
  LogCapture log;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(monitor_->update_dynamic_data());
  EXPECT_EQ(std::vector<std::string>(), log.lines());
  EXPECT_EQ(60.0f, monitor_->get_gpu_data(0)->core_temp);
}

// Disconnecting drops the block's value records but leaves the GPU list as
// it is, records and values alike.
TEST_F(GpuMonitorShmTest, DisconnectLeavesTheListAsItIs) {
  initialize_with_drivers();
  PublishedBlock block("KVHMSharedMemory", sample(kKovatuneSignature, 2));
  ASSERT_TRUE(monitor_->shm_connect(kKovatuneSignature));
  ASSERT_TRUE(monitor_->update_dynamic_data());
  EXPECT_TRUE(monitor_->shm_disconnect());
  ASSERT_EQ(2u, monitor_->get_num_gpus());
  EXPECT_STREQ("Sim GPU 1", monitor_->get_gpu_data(1)->fullname);
  EXPECT_EQ(61.0f, monitor_->get_gpu_data(1)->core_temp);
  EXPECT_EQ(1501.0f, monitor_->get_gpu_data(1)->core_clock);
  GpuMonitor::u64 records = 9;
  EXPECT_TRUE(monitor_->shm_get_num_gpus(&records));
  EXPECT_EQ(0u, records);
  EXPECT_FALSE(monitor_->shm_get_num_gpus(nullptr));
  // No block and no driver GPU in the list: an update reads nothing anew.
  sim_.resetCounts();
  EXPECT_TRUE(monitor_->update_dynamic_data());
  EXPECT_EQ(0u, sim_.callCount(0));
  EXPECT_EQ(61.0f, monitor_->get_gpu_data(1)->core_temp);
}

// Connecting again to a block with as many GPUs keeps the readings of the
// values the block no longer gives; another GPU count starts afresh.
TEST_F(GpuMonitorShmTest, ReconnectWithTheSameGpuCountKeepsEarlierReadings) {
  initialize_with_drivers();
  PublishedBlock block("QRHMSharedMemory", sample(kThrustlineSignature, 2));
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->update_dynamic_data());
  const GpuData* gpu = monitor_->get_gpu_data(1);
  ASSERT_EQ(51.0f, gpu->core_usage);

  HwMonitorBlockPlan temperatures_only = hw_monitor_sample_plan(kThrustlineSignature, 2);
  temperatures_only.entries.erase(
      std::remove_if(temperatures_only.entries.begin(), temperatures_only.entries.end(),
                     [](const HwMonitorEntryPlan& e) { return e.source != "GPU temperature"; }),
      temperatures_only.entries.end());
  for (HwMonitorEntryPlan& e : temperatures_only.entries) e.reading += 5;
  block.rewrite(hw_monitor_block_image(temperatures_only));
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->update_dynamic_data());
  gpu = monitor_->get_gpu_data(1);
  EXPECT_EQ(66.0f, gpu->core_temp);
  EXPECT_EQ(51.0f, gpu->core_usage);
  EXPECT_EQ(1501.0f, gpu->core_clock);
  int power = 0;
  EXPECT_TRUE(monitor_->shm_get_gpu_power_limit(1, &power));
  EXPECT_EQ(111, power);

  HwMonitorBlockPlan one = temperatures_only;
  one.gpus.resize(1);
  one.entries.resize(1);
  block.rewrite(hw_monitor_block_image(one));
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->update_dynamic_data());
  EXPECT_EQ(65.0f, monitor_->get_gpu_data(0)->core_temp);
  EXPECT_EQ(0.0f, monitor_->get_gpu_data(0)->core_usage);
}

// Limits come from another process's block as floats: NaN and values past
// int's range give defined whole numbers, as on the overlay.
TEST_F(GpuMonitorShmTest, LimitsOutsideIntsRangeAreHeldToIt) {
  initialize_with_drivers();
  struct Case {
    float reading;
    int expected;
  };
  const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                        {1e30f, INT_MAX},
                        {-1e30f, INT_MIN},
                        {std::numeric_limits<float>::infinity(), INT_MAX},
                        {-87.9f, -87}};
  HwMonitorBlockPlan plan = hw_monitor_sample_plan(kKovatuneSignature, 1);
  PublishedBlock block("KVHMSharedMemory", hw_monitor_block_image(plan));
  ASSERT_TRUE(block.ok());
  for (const Case& c : cases) {
    for (HwMonitorEntryPlan& e : plan.entries) {
      if (e.source.find("limit") != std::string::npos) e.reading = c.reading;
    }
    block.rewrite(hw_monitor_block_image(plan));
    ASSERT_TRUE(monitor_->shm_connect(kKovatuneSignature));
    int power = 1, temperature = 1, voltage = 1, overvoltage = 1;
    EXPECT_TRUE(monitor_->shm_get_all_limiting_policies(0, &power, &temperature, &voltage, &overvoltage));
    EXPECT_EQ(c.expected, power) << c.reading;
    EXPECT_EQ(c.expected, temperature) << c.reading;
    EXPECT_EQ(c.expected, voltage) << c.reading;
    EXPECT_EQ(c.expected, overvoltage) << c.reading;
    int single = 1;
    EXPECT_TRUE(monitor_->shm_get_gpu_temperature_limit(0, &single));
    EXPECT_EQ(c.expected, single) << c.reading;
  }
}

TEST_F(GpuMonitorShmTest, PollingThreadLifecycle) {
  EXPECT_FALSE(monitor_->start_polling_thread()) << "no GPU yet";
  EXPECT_TRUE(monitor_->stop_polling_thread());
  initialize_with_drivers();
  PublishedBlock block("QRHMSharedMemory", sample(kThrustlineSignature, 2));
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->start_polling_thread());
  EXPECT_FALSE(monitor_->start_polling_thread()) << "one thread at a time";
  // The first update comes at once.
  const GpuData* gpu = monitor_->get_gpu_data(1);
  for (int i = 0; i < 500 && gpu->core_temp == 0.0f; ++i) Sleep(10);
  EXPECT_EQ(61.0f, gpu->core_temp);

  // A stop waits for the thread to wake from its interval and end.
  EXPECT_TRUE(monitor_->stop_polling_thread());
  // A restart polls again.
  block.put_u32(kBlockSignatureWord, 0xDEAD);
  ASSERT_TRUE(monitor_->start_polling_thread());
  for (int i = 0; i < 500 && gpu->core_temp != 0.0f; ++i) Sleep(10);
  EXPECT_EQ(0.0f, gpu->core_temp);
  // terminate stops the thread before it frees the records.
  EXPECT_TRUE(host_.terminate());
  EXPECT_TRUE(monitor_->start_polling_thread() == false);
}

TEST_F(GpuMonitorShmTest, DestroyingThePluginStopsItsThread) {
  initialize_with_drivers();
  ASSERT_TRUE(monitor_->start_polling_thread());
  EXPECT_TRUE(host_.unload());
}

// Every test program of the run shares one Wine session, so a tool's name
// may already be published by another program, with a smaller block. The
// fixture must refuse it: writing a larger image into that block wrote past
// its end and crashed the test program.
TEST(PublishedBlockTest, RefusesANameAlreadyPublished) {
  HANDLE other = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "KVHMSharedMemory");
  ASSERT_TRUE(other);
  ASSERT_NE(ERROR_ALREADY_EXISTS, GetLastError()) << "the name is in use by another test program";
  const std::vector<uint8_t> image = hw_monitor_block_image(hw_monitor_sample_plan(kKovatuneSignature, 8));
  ASSERT_GT(image.size(), 4096u) << "the image must not fit the other block's page";
  {
    PublishedBlock block("KVHMSharedMemory", image);
    EXPECT_FALSE(block.ok());
    EXPECT_TRUE(block.taken());
  }
  CloseHandle(other);
  PublishedBlock block("KVHMSharedMemory", image);
  EXPECT_TRUE(block.ok());
  EXPECT_FALSE(block.taken());
}

// The host thread connects, reads and disconnects while the thread updates
// and the tool changes its block's GPU count: the thread never works on a
// list or a value array being freed, and a record the host holds stays the
// record of its index however often the list is rebuilt.
TEST_F(GpuMonitorShmTest, HostCallsRacingThePollingThread) {
  initialize_with_drivers();
  const uint32_t kMostGpus = 6;
  PublishedBlock block("KVHMSharedMemory", sample(kKovatuneSignature, kMostGpus));
  ASSERT_TRUE(block.ok()) << "the name is in use by another test program";
  ASSERT_TRUE(monitor_->shm_connect(kKovatuneSignature));
  GpuData* held = monitor_->get_gpu_data(0);
  ASSERT_TRUE(held);
  ASSERT_TRUE(monitor_->start_polling_thread());
  struct Updater {
    GpuMonitor* monitor;
    volatile LONG stop;
    static DWORD WINAPI run(void* p) {
      Updater* u = static_cast<Updater*>(p);
      while (!InterlockedCompareExchange(&u->stop, 0, 0)) u->monitor->update_dynamic_data();
      return 0;
    }
  } updater = {monitor_, 0};
  HANDLE thread = CreateThread(nullptr, 0, Updater::run, &updater, 0, nullptr);
  ASSERT_TRUE(thread);
  for (int i = 0; i < 400; ++i) {
    // The block shrinks and grows in place, as a tool's does when GPUs come
    // and go; its view keeps the size of the largest.
    block.rewrite(sample(kKovatuneSignature, 1 + i % kMostGpus));
    switch (i % 3) {
      case 0: monitor_->shm_connect(kKovatuneSignature); break;
      case 1: monitor_->shm_update_dynamic_data(kKovatuneSignature); break;
      default: monitor_->shm_disconnect(); break;
    }
    if (monitor_->get_gpu_data(0) != held) {
      ADD_FAILURE() << "GPU 0's record moved in round " << i;
      break;
    }
    const float core = held->core_temp;
    EXPECT_TRUE(core == 0.0f || core == 60.0f) << core << " in round " << i;
    float value = -1;
    monitor_->shm_get_gpu_core_temperature(kMostGpus - 1, &value);
    EXPECT_TRUE(value == 0.0f || value == 65.0f) << value << " in round " << i;
    char name[128];
    if (monitor_->shm_get_gpu_name(0, name)) {
      EXPECT_STREQ("Sim GPU 0", name);
    }
  }
  InterlockedExchange(&updater.stop, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_TRUE(monitor_->stop_polling_thread());
}

}  // namespace

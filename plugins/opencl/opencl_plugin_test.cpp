// The OpenCL information plug-in against the simulated runtime: identity,
// life cycle and its log, the records the slots answer from, each runtime
// call failing in turn, a missing runtime and bad indices on every slot.
#include "opencl_plugin_impl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "opencl_enumeration.h"
#include "sim_runtime.h"

namespace {

using json = nlohmann::json;
using vexa3d::OpenCLPluginImpl;
using vexa3d::u32;
using vexa3d::u64;

// Builds the expected lifecycle log line, which carries the plug-in's id, e.g. "plugin OpenCL
// (id=N) - start()".
std::string line(const OpenCLPluginImpl& plugin, const char* step) {
  return "plugin OpenCL (id=" + std::to_string(plugin.getid()) + ") - " + step;
}

// The buffer is prefilled and the other three outputs are null, so this also checks that null
// outputs are skipped; "<refused>" keeps a refusal apart from an empty name.
std::string device_name(OpenCLPluginImpl& plugin, u32 platform, u32 device) {
  char name[128] = "unset";
  if (!plugin.get_device_info_strings(platform, device, nullptr, name, nullptr, nullptr)) {
    return "<refused>";
  }
  return name;
}

// Always asks on platform 0; if the slot refuses, -1 is returned and the EXPECT records the
// failure.
int device_type(OpenCLPluginImpl& plugin, u32 device) {
  int type = -1;
  EXPECT_TRUE(plugin.get_device_type(0, device, &type));
  return type;
}

// Reads the list by index the way a caller would: first the count, then each entry.
std::vector<std::string> extensions(OpenCLPluginImpl& plugin, u32 platform, u32 device) {
  std::vector<std::string> out;
  const u64 n = plugin.get_num_device_extensions(platform, device);
  for (u64 i = 0; i < n; ++i) out.push_back(plugin.get_device_extension(platform, device, i));
  return out;
}

// -1 marks a refusal, so callers can tell it from a platform that has 0 devices.
int num_devices(OpenCLPluginImpl& plugin) {
  int n = -1;
  return plugin.get_num_devices(0, &n) ? n : -1;
}

TEST(OpenCLPlugin, Identity) {
  OpenCLPluginImpl plugin;
  EXPECT_STREQ(plugin.get_name(), "OpenCL");
  EXPECT_STREQ(plugin.get_description(), "OpenCL computing plugin (OpenCL 1.1, 1.2).");
  EXPECT_EQ(plugin.get_type(), vexa3d::PLUGIN_TYPE_OPENCL);
  int major = -1, minor = -1, patch = -1;
  plugin.get_version(&major, &minor, &patch);
  // Packs the three numbers into one so that a single comparison checks them; e.g. 0, 1, 0 gives 0
  // + 10 + 0 = 10.
  EXPECT_EQ(major * 100 + minor * 10 + patch, 10);
}

// start without an earlier initialize runs initialize itself, which is why "initialize()" is the
// first line logged; the lines after that list each platform and device record.
TEST(OpenCLPlugin, StartLogsEveryPlatformAndDevice) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  LogCapture log;
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  const std::vector<std::string> expected = {
      line(plugin, "initialize()"),
      line(plugin, "start()"),
      "initializing OpenCL data...",
      "found 1 OpenCL platform(s)",
      "Platform 0",
      "- vendor: NVIDIA Corporation",
      "- name: KOVA Sim Platform",
      "- profile: FULL_PROFILE",
      "- version: OpenCL 1.2 CUDA 6.5.12",
      "Platform 0 - devices count: 3",
      "- Device 0 - name: GeForce GTX 980 - Compute units: 16 @ 1215MHz",
      "- Device 1 - name: GeForce GTX 970 - Compute units: 13 @ 1178MHz",
      "- Device 2 - name: Sim CPU - Compute units: 4 @ 3000MHz",
      "OpenCL data initialized ok.",
  };
  EXPECT_EQ(log.lines(), expected);
  EXPECT_EQ(log.entries()[0].first, vexa3d::LOG_LEVEL_DEBUG);
  EXPECT_EQ(log.entries()[2].first, vexa3d::LOG_LEVEL_INFO);
  // The base class's flags are not this plug-in's.
  EXPECT_FALSE(plugin.is_initialized());
  // Neither flag is expected to change after start.
  EXPECT_FALSE(plugin.is_started());

  log.clear();
  // A second start and a second initialize both succeed without logging anything, so neither one
  // enumerates or loads again.
  EXPECT_TRUE(plugin.start());
  EXPECT_TRUE(plugin.initialize());
  EXPECT_TRUE(log.lines().empty());
  // stop and terminate are idempotent: each succeeds twice, but only the first call of each logs a
  // line.
  EXPECT_TRUE(plugin.stop());
  EXPECT_TRUE(plugin.stop());
  EXPECT_TRUE(plugin.terminate());
  EXPECT_TRUE(plugin.terminate());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{line(plugin, "stop()"), line(plugin, "terminate()")}));
  // After terminate the runtime module handle is released.
  EXPECT_EQ(sim.handles_held(), 0);
}

TEST(OpenCLPlugin, RecordsHoldWhatTheRuntimeReports) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());

  int platforms = 0;
  ASSERT_TRUE(plugin.get_num_platforms(&platforms));
  EXPECT_EQ(platforms, 1);
  char vendor[128], name[128], version[128], driver[128];
  ASSERT_TRUE(plugin.get_platform_info(0, vendor, name, version));
  EXPECT_STREQ(vendor, "NVIDIA Corporation");
  EXPECT_STREQ(name, "KOVA Sim Platform");
  EXPECT_STREQ(version, "OpenCL 1.2 CUDA 6.5.12");
  // Every text output may be null; the slot still answers true.
  EXPECT_TRUE(plugin.get_platform_info(0, nullptr, nullptr, nullptr));
  EXPECT_EQ(num_devices(plugin), 3);

  ASSERT_TRUE(plugin.get_device_info_strings(0, 0, vendor, name, version, driver));
  EXPECT_STREQ(vendor, "NVIDIA Corporation");
  EXPECT_STREQ(name, "GeForce GTX 980");
  // The device's version text is its own and differs from the platform's "OpenCL 1.2 CUDA 6.5.12".
  EXPECT_STREQ(version, "OpenCL 1.2 CUDA");
  EXPECT_STREQ(driver, "344.52");

  // A GPU answers 1, a CPU 2; the type is read by its bits (GPU | default).
  EXPECT_EQ(device_type(plugin, 0), 1);
  // Device 1 carries the GPU bit together with the default bit and still reads as 1.
  EXPECT_EQ(device_type(plugin, 1), 1);
  EXPECT_EQ(device_type(plugin, 2), 2);

  int units = 0, clock = 0, power = 0;
  ASSERT_TRUE(plugin.get_device_compute_info(0, 0, &units, &clock, &power));
  EXPECT_EQ(units, 16);
  EXPECT_EQ(clock, 1215);
  EXPECT_EQ(power, 16 * 1215);
  // Null outputs are skipped here as well.
  EXPECT_TRUE(plugin.get_device_compute_info(0, 0, nullptr, nullptr, nullptr));

  // Memory sizes above 4 GB come through whole.
  EXPECT_EQ(plugin.get_device_global_mem_size(0, 0), 6442450944ull);
  // 6442450944 is 6 GiB and 4294967296 is exactly 2^32; a 32-bit field would lose the first and
  // wrap the second to 0.
  EXPECT_EQ(plugin.get_device_global_mem_size(0, 1), 4294967296ull);
  // 49152 bytes is 48 KiB.
  EXPECT_EQ(plugin.get_device_local_mem_size(0, 0), 49152u);
  u64 w = 0, h = 0, d = 0;
  ASSERT_TRUE(plugin.get_device_image2d_max_size(0, 0, &w, &h));
  EXPECT_EQ(w, 16384u);
  EXPECT_EQ(h, 16000u);
  ASSERT_TRUE(plugin.get_device_image3d_max_size(0, 0, &w, &h, &d));
  EXPECT_EQ(w, 4096u);
  EXPECT_EQ(h, 4000u);
  EXPECT_EQ(d, 2048u);
  EXPECT_TRUE(plugin.get_device_image3d_max_size(0, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(plugin.get_device_max_samplers(0, 0), 32u);
  // The sampler limit is read per device: device 0 answers 32 and device 2 answers 16.
  EXPECT_EQ(plugin.get_device_max_samplers(0, 2), 16u);

  // Two-character names are skipped; the last name, with no blank after
  // it, is kept.
  EXPECT_EQ(extensions(plugin, 0, 0),
            (std::vector<std::string>{"cl_khr_fp64", "cl_nv_device_attribute_query"}));
  // Device 1 keeps a single extension name, and device 2 keeps none.
  EXPECT_EQ(extensions(plugin, 0, 1), (std::vector<std::string>{"cl_khr_icd"}));
  EXPECT_TRUE(extensions(plugin, 0, 2).empty());
  // Device 0 has two extensions, so index 2 is one past the end and gives nullptr.
  EXPECT_EQ(plugin.get_device_extension(0, 0, 2), nullptr);
}

TEST(OpenCLPlugin, AcceleratorAnswersFour) {
  json scenario = cl_test::two_gpus_one_cpu();
  // A type of 8 carries neither the GPU bit nor the CPU bit, so it falls to the last branch and
  // answers 4.
  scenario["platforms"][0]["devices"][2]["type"] = 8;
  cl_test::SimRuntime sim(scenario);
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  EXPECT_EQ(device_type(plugin, 2), 4);
}

// 300 'P' characters and 500 'D' characters each come back as 127 characters, so the cut does not
// depend on how long the text was.
TEST(OpenCLPlugin, LongTextsCutTo127Characters) {
  json scenario = cl_test::two_gpus_one_cpu();
  scenario["platforms"][0]["name"] = std::string(300, 'P');
  scenario["platforms"][0]["devices"][0]["name"] = std::string(500, 'D');
  cl_test::SimRuntime sim(scenario);
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  char name[128];
  ASSERT_TRUE(plugin.get_platform_info(0, nullptr, name, nullptr));
  EXPECT_EQ(std::string(name), std::string(127, 'P'));
  EXPECT_EQ(device_name(plugin, 0, 0), std::string(127, 'D'));
}

// A platform record with no devices: the count is 0, the platform is still logged once, and the
// "devices count" line is left out.
TEST(OpenCLPlugin, PlatformWithoutDevices) {
  cl_test::SimRuntime sim(json::parse(R"({"platforms": [{"name": "Empty", "vendor": "KOVA"}]})"));
  LogCapture log;
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  EXPECT_EQ(num_devices(plugin), 0);
  EXPECT_EQ(log.count("- name: Empty"), 1);
  for (const std::string& l : log.lines()) EXPECT_EQ(l.find("devices count"), std::string::npos);
}

// A runtime answering absurd counts gets its platforms and devices listed
// up to a cap, not as many records as it claims.
TEST(OpenCLPlugin, CountsFromTheRuntimeAreCapped) {
  json scenario = cl_test::two_gpus_one_cpu();
  // The simulator claims 4294967295 platforms and devices; the plug-in keeps 64 platform records
  // and 256 device records instead.
  scenario["reported_platforms"] = 4294967295u;
  scenario["platforms"][0]["reported_devices"] = 4294967295u;
  cl_test::SimRuntime sim(scenario);
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  int count = 0;
  ASSERT_TRUE(plugin.get_num_platforms(&count));
  EXPECT_EQ(count, 64);
  EXPECT_EQ(num_devices(plugin), 256);
  // The slots that the runtime really filled keep their data; device 2 is still the real CPU.
  EXPECT_EQ(device_name(plugin, 0, 2), "Sim CPU");
  EXPECT_TRUE(plugin.stop());
}

// Without a runtime, initialize logs the load error and then its own failure; start fails and the
// queries refuse, but stop and terminate still succeed.
TEST(OpenCLPlugin, NoRuntime) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  sim.set_missing(true);
  LogCapture log;
  OpenCLPluginImpl plugin;
  EXPECT_FALSE(plugin.initialize());
  std::vector<std::pair<vexa3d::LOG_LEVEL, std::string>> expected = {
      {vexa3d::LOG_LEVEL_DEBUG, line(plugin, "initialize()")},
      {vexa3d::LOG_LEVEL_ERROR, "OpenCL compute layer plugin - unable to load OpenCL.dll."},
      {vexa3d::LOG_LEVEL_ERROR, line(plugin, "initialize() failed.")},
  };
  EXPECT_EQ(log.entries(), expected);
  EXPECT_FALSE(plugin.start());
  int count = -1;
  EXPECT_FALSE(plugin.get_num_platforms(&count));
  // A refused query leaves its output untouched.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(device_name(plugin, 0, 0), "<refused>");
  EXPECT_TRUE(plugin.stop());
  EXPECT_TRUE(plugin.terminate());

  // The runtime arrives later: the next initialize loads it.
  sim.set_missing(false);
  // start loads the runtime again once it is present, so a failed initialize is not remembered.
  EXPECT_TRUE(plugin.start());
  EXPECT_EQ(num_devices(plugin), 3);
}

// Each of the four entry points is hidden in turn. initialize fails without the load error,
// because the module did load. Each later initialize or start loads again, which makes 3 loads,
// and every handle is freed.
TEST(OpenCLPlugin, MissingEntryPointFailsAndFreesTheRuntime) {
  const char* entries[] = {"clGetPlatformIDs", "clGetPlatformInfo", "clGetDeviceIDs",
                           "clGetDeviceInfo"};
  for (const char* entry : entries) {
    cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
    sim.hide_entry(entry);
    LogCapture log;
    OpenCLPluginImpl plugin;
    EXPECT_FALSE(plugin.initialize()) << entry;
    EXPECT_EQ(log.lines(), (std::vector<std::string>{line(plugin, "initialize()"),
                                                     line(plugin, "initialize() failed.")}))
        << entry;
    EXPECT_FALSE(plugin.initialize());
    EXPECT_FALSE(plugin.start());
    EXPECT_EQ(sim.loads(), 3) << entry;
    EXPECT_EQ(sim.handles_held(), 0) << entry;
  }
}

TEST(OpenCLPlugin, PlatformCountFailureKeepsNothing) {
  json scenario = cl_test::two_gpus_one_cpu();
  // The platform count call fails, so start stops right after "initializing OpenCL data...", keeps
  // no records and never asks for platform info.
  scenario["status"] = {{"clGetPlatformIDs", -1001}};
  cl_test::SimRuntime sim(scenario);
  LogCapture log;
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.initialize());
  log.clear();
  EXPECT_FALSE(plugin.start());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{line(plugin, "start()"),
                                                   "initializing OpenCL data..."}));
  int count = -1;
  EXPECT_FALSE(plugin.get_num_platforms(&count));
  EXPECT_EQ(sim.call_count("clGetPlatformInfo"), 0);
}

// One runtime call (or one query of it) fails; start still lists what it
// can and the affected values read as empty or 0.
struct FailingCall {
  // Names a runtime call, optionally followed by "." and the query it is given; only that query
  // fails.
  const char* key;
  // Either one status for every call, or a "sequence" object whose statuses are given to calls in
  // turn, so {0, -5} lets the size call succeed and fails the fetch.
  json status;
  std::function<void(OpenCLPluginImpl&)> check;
};

TEST(OpenCLPlugin, EachCallFailingInTurn) {
  const FailingCall cases[] = {
      {"clGetPlatformIDs", {{"sequence", {0, -5}}},
       [](OpenCLPluginImpl& p) {
         int n = 0;
         ASSERT_TRUE(p.get_num_platforms(&n));
         EXPECT_EQ(n, 1);
         EXPECT_EQ(num_devices(p), 0);
       }},
      {"clGetPlatformInfo.0x903", -5,
       [](OpenCLPluginImpl& p) {
         char vendor[128] = "x", name[128] = "";
         ASSERT_TRUE(p.get_platform_info(0, vendor, name, nullptr));
         EXPECT_STREQ(vendor, "");
         EXPECT_STREQ(name, "KOVA Sim Platform");
         // The platform's devices are still asked for with its id.
         EXPECT_EQ(num_devices(p), 3);
       }},
      {"clGetPlatformInfo.0x902", -5,
       [](OpenCLPluginImpl& p) {
         char vendor[128] = "", name[128] = "x";
         ASSERT_TRUE(p.get_platform_info(0, vendor, name, nullptr));
         EXPECT_STREQ(name, "");
         EXPECT_STREQ(vendor, "NVIDIA Corporation");
       }},
      {"clGetPlatformInfo", -5,
       [](OpenCLPluginImpl& p) {
         char version[128] = "x";
         ASSERT_TRUE(p.get_platform_info(0, nullptr, nullptr, version));
         EXPECT_STREQ(version, "");
         EXPECT_EQ(num_devices(p), 3);
       }},
      {"clGetDeviceIDs", -5, [](OpenCLPluginImpl& p) { EXPECT_EQ(num_devices(p), 0); }},
      {"clGetDeviceIDs", {{"sequence", {0, -5}}},
       [](OpenCLPluginImpl& p) {
         ASSERT_EQ(num_devices(p), 3);
         EXPECT_EQ(device_name(p, 0, 2), "");
         EXPECT_EQ(device_type(p, 0), 4);
         EXPECT_EQ(p.get_device_global_mem_size(0, 0), 0u);
       }},
      {"clGetDeviceInfo", -30,
       [](OpenCLPluginImpl& p) {
         ASSERT_EQ(num_devices(p), 3);
         EXPECT_EQ(device_name(p, 0, 0), "");
         EXPECT_EQ(p.get_num_device_extensions(0, 0), 0u);
         EXPECT_EQ(p.get_device_max_samplers(0, 0), 0u);
       }},
      {"clGetDeviceInfo.0x102B", -5,
       [](OpenCLPluginImpl& p) {
         char vendor[128] = "", name[128] = "x";
         ASSERT_TRUE(p.get_device_info_strings(0, 0, vendor, name, nullptr, nullptr));
         EXPECT_STREQ(name, "");
         EXPECT_STREQ(vendor, "NVIDIA Corporation");
       }},
      {"clGetDeviceInfo.0x1000", -5, [](OpenCLPluginImpl& p) { EXPECT_EQ(device_type(p, 0), 4); }},
      {"clGetDeviceInfo.0x1002", -5,
       [](OpenCLPluginImpl& p) {
         int units = -1, clock = -1, power = -1;
         ASSERT_TRUE(p.get_device_compute_info(0, 0, &units, &clock, &power));
         EXPECT_EQ(units, 0);
         EXPECT_EQ(clock, 1215);
         EXPECT_EQ(power, 0);
       }},
      {"clGetDeviceInfo.0x101F", -5,
       [](OpenCLPluginImpl& p) {
         EXPECT_EQ(p.get_device_global_mem_size(0, 0), 0u);
         EXPECT_EQ(p.get_device_local_mem_size(0, 0), 49152u);
       }},
      {"clGetDeviceInfo.0x1011", -5,
       [](OpenCLPluginImpl& p) {
         u64 w = 1, h = 0;
         ASSERT_TRUE(p.get_device_image2d_max_size(0, 0, &w, &h));
         EXPECT_EQ(w, 0u);
         EXPECT_EQ(h, 16000u);
       }},
      // The size query fails: no list is fetched.
      {"clGetDeviceInfo.0x1030", -5,
       [](OpenCLPluginImpl& p) { EXPECT_EQ(p.get_num_device_extensions(0, 0), 0u); }},
      // The size query answers, the fetch fails.
      {"clGetDeviceInfo.0x1030", {{"sequence", {0, -5, 0, -5, 0, -5}}},
       [](OpenCLPluginImpl& p) {
         EXPECT_EQ(p.get_num_device_extensions(0, 0), 0u);
         EXPECT_EQ(device_name(p, 0, 1), "GeForce GTX 970");
       }},
  };
  for (const FailingCall& c : cases) {
    // Labels any failure with the key and status of the case that produced it.
    SCOPED_TRACE(std::string(c.key) + " = " + c.status.dump());
    json scenario = cl_test::two_gpus_one_cpu();
    scenario["status"] = {{c.key, c.status}};
    // Each case gets a fresh simulator and plug-in, so no failure carries over.
    cl_test::SimRuntime sim(scenario);
    OpenCLPluginImpl plugin;
    ASSERT_TRUE(plugin.start());
    c.check(plugin);
    EXPECT_TRUE(plugin.stop());
    EXPECT_TRUE(plugin.terminate());
  }
}

// Each slot returns true when it answered; slots that return a value count a nonzero value as an
// answer, since device 0 has nonzero values for all of them.
TEST(OpenCLPlugin, BadIndicesOnEverySlot) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  OpenCLPluginImpl plugin;
  // Each slot with one pair of indices: true when it answered.
  const std::vector<std::pair<const char*, std::function<bool(u32, u32)>>> slots = {
      {"get_platform_info", [&](u32 p, u32) {
         char t[128];
         return plugin.get_platform_info(p, t, t, t);
       }},
      {"get_num_devices", [&](u32 p, u32) {
         int n;
         return plugin.get_num_devices(p, &n);
       }},
      {"get_device_info_strings", [&](u32 p, u32 d) {
         char t[128];
         return plugin.get_device_info_strings(p, d, t, t, t, t);
       }},
      {"get_device_type", [&](u32 p, u32 d) {
         int t;
         return plugin.get_device_type(p, d, &t);
       }},
      {"get_device_compute_info", [&](u32 p, u32 d) {
         int a, b, c;
         return plugin.get_device_compute_info(p, d, &a, &b, &c);
       }},
      {"get_num_device_extensions", [&](u32 p, u32 d) { return plugin.get_num_device_extensions(p, d) != 0; }},
      {"get_device_extension", [&](u32 p, u32 d) { return plugin.get_device_extension(p, d, 0) != nullptr; }},
      {"get_device_global_mem_size", [&](u32 p, u32 d) { return plugin.get_device_global_mem_size(p, d) != 0; }},
      {"get_device_local_mem_size", [&](u32 p, u32 d) { return plugin.get_device_local_mem_size(p, d) != 0; }},
      {"get_device_image2d_max_size", [&](u32 p, u32 d) {
         u64 a, b;
         return plugin.get_device_image2d_max_size(p, d, &a, &b);
       }},
      {"get_device_image3d_max_size", [&](u32 p, u32 d) {
         u64 a, b, c;
         return plugin.get_device_image3d_max_size(p, d, &a, &b, &c);
       }},
      {"get_device_max_samplers", [&](u32 p, u32 d) { return plugin.get_device_max_samplers(p, d) != 0; }},
  };
  // Platform 1 is one past the single platform and device 3 is one past the three devices;
  // 0xFFFFFFFF checks the maximum index for each.
  const std::pair<u32, u32> bad[] = {{1, 0}, {0xFFFFFFFFu, 0}, {0, 3}, {0, 0xFFFFFFFFu}};
  for (const auto& slot : slots) {
    // Before start every slot refuses, even at 0, 0.
    EXPECT_FALSE(slot.second(0, 0)) << slot.first << " before start";
  }
  ASSERT_TRUE(plugin.start());
  for (const auto& slot : slots) {
    EXPECT_TRUE(slot.second(0, 0)) << slot.first;
    for (const auto& indices : bad) {
      const bool platform_only = std::string(slot.first) == "get_platform_info" ||
                                 std::string(slot.first) == "get_num_devices";
      // These two slots ignore the device index, so a pair with the valid platform 0 would answer;
      // those pairs are skipped.
      if (platform_only && indices.first == 0) continue;
      EXPECT_FALSE(slot.second(indices.first, indices.second))
          << slot.first << "(" << indices.first << ", " << indices.second << ")";
    }
  }
  // A null count or type output is refused even when the indices are valid.
  EXPECT_FALSE(plugin.get_num_platforms(nullptr));
  EXPECT_FALSE(plugin.get_num_devices(0, nullptr));
  EXPECT_FALSE(plugin.get_device_type(0, 0, nullptr));
  ASSERT_TRUE(plugin.stop());
  // After stop the records are gone, and every slot refuses again.
  for (const auto& slot : slots) EXPECT_FALSE(slot.second(0, 0)) << slot.first << " after stop";
}

TEST(OpenCLPlugin, StopThenStartEnumeratesAgain) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  ASSERT_TRUE(plugin.stop());
  const int asked = sim.call_count("clGetPlatformIDs");
  json scenario = cl_test::two_gpus_one_cpu();
  // Erasing the CPU device in between proves that the second start enumerates the runtime again
  // rather than reusing the old list.
  scenario["platforms"][0]["devices"].erase(2);
  sim.set_scenario(scenario);
  ASSERT_TRUE(plugin.start());
  EXPECT_GT(sim.call_count("clGetPlatformIDs"), asked);
  EXPECT_EQ(num_devices(plugin), 2);
}

// terminate releases the runtime but leaves the records readable until stop; the start after that
// loads the runtime a second time.
TEST(OpenCLPlugin, TerminateUnloadsAndInitializeLoadsAgain) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  EXPECT_EQ(sim.handles_held(), 1);
  ASSERT_TRUE(plugin.terminate());
  EXPECT_EQ(sim.handles_held(), 0);
  // The records stay until stop.
  EXPECT_EQ(num_devices(plugin), 3);
  ASSERT_TRUE(plugin.stop());
  ASSERT_TRUE(plugin.start());
  EXPECT_EQ(sim.loads(), 2);
  EXPECT_EQ(sim.handles_held(), 1);
  EXPECT_EQ(num_devices(plugin), 3);
}

}  // namespace

// Only an answer of 1 names local memory; 2, CL_NONE (0) and a failed query
// all read "Global".
TEST(OpenCLPlugin, LocalMemoryTypeText) {
  const struct {
    json status;
    const char* device0;
  } cases[] = {{json::object(), "Local"}, {{{"clGetDeviceInfo.0x1022", -30}}, "Global"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status.dump());
    json scenario = cl_test::two_gpus_one_cpu();
    scenario["status"] = c.status;
    cl_test::SimRuntime sim(scenario);
    kova_cl::ClRuntimeModule runtime;
    kova_cl::ClQueryApi api;
    // Loads the runtime and resolves the query functions directly, then runs the enumeration
    // without start.
    ASSERT_TRUE(runtime.load());
    ASSERT_TRUE(kova_cl::resolve_query_api(runtime, &api));
    // A plug-in instance is passed where enumerate_platforms takes its log.
    OpenCLPluginImpl log;
    std::vector<opencl_plugin::ClPlatformRecord> platforms;
    ASSERT_TRUE(opencl_plugin::enumerate_platforms(api, &log, &platforms));
    ASSERT_EQ(platforms.size(), 1u);
    ASSERT_EQ(platforms[0].devices.size(), 3u);
    EXPECT_STREQ(platforms[0].devices[0].localMemType, c.device0);
    EXPECT_STREQ(platforms[0].devices[1].localMemType, "Global");  // answers 2
    EXPECT_STREQ(platforms[0].devices[2].localMemType, "Global");  // answers CL_NONE
  }
}

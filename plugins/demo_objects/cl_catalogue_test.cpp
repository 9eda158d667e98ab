// DemoLib's OpenCL loader and catalogue against the simulated runtime (and
// the machine's runtime where there is one): loading on first need, the
// catalogue slots, the selected-device list, failing calls, a missing
// runtime and bad indices on every slot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cl_entry_points.h"
#include "demo_lib.h"
#include "direct_runtime.h"
#include "log_capture.h"
#include "sim_runtime.h"
#include "vexa3d/texture.h"

namespace {

using json = nlohmann::json;
using vexa3d::u64;

// The error line each failed attempt to load the runtime writes; the missing-runtime test counts
// it.
const char kNoRuntimeLine[] = "OpenCL init - unable to load OpenCL.dll.";

// Starts at 99 so that a call that answers true without writing fails the caller's count check.
u64 devices_by_type(DemoLib& plugin, int type) {
  u64 n = 99;
  EXPECT_TRUE(plugin.get_num_cl_devices_by_type(0, type, &n));
  return n;
}

// Starts at -1 so that an answer left unwritten cannot pass for a real kind.
int device_kind(DemoLib& plugin, u64 device) {
  int kind = -1;
  EXPECT_TRUE(plugin.get_cl_device_type(0, device, &kind));
  return kind;
}

// A refusal gives "<refused>", distinct from every device name, including the empty name a failed
// query leaves.
std::string device_name(DemoLib& plugin, u64 device) {
  char name[128] = "unset";
  return plugin.get_cl_device_name(0, device, name) ? name : "<refused>";
}

// A single GPU device of type 4 with no default bit; the reload test switches to it to see that a
// new load reads the new scenario.
json one_device_platform() {
  return json::parse(R"({"platforms": [{"name": "One", "devices": [{"name": "Only", "type": 4}]}]})");
}

TEST(DemoLibCatalogue, ListsPlatformsAndDevicesOnFirstNeed) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  DemoLib plugin;
  // Constructing DemoLib loads nothing; the first count loads the runtime and the later ensure
  // reuses it, so loads stays at 1.
  EXPECT_EQ(sim.loads(), 0);
  u64 count = 0;
  ASSERT_TRUE(plugin.get_num_cl_platforms(&count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(sim.loads(), 1);
  EXPECT_TRUE(plugin.ensure_cl_catalogue());
  EXPECT_EQ(sim.loads(), 1);

  char name[128];
  ASSERT_TRUE(plugin.get_cl_platform_name(0, name));
  EXPECT_STREQ(name, "KOVA Sim Platform");
  ASSERT_TRUE(plugin.get_num_cl_devices(0, &count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(device_name(plugin, 0), "GeForce GTX 980");
  EXPECT_EQ(device_name(plugin, 2), "Sim CPU");

  // GPUs (one of them with the default bit too) answer 2, the CPU 1.
  EXPECT_EQ(device_kind(plugin, 0), 2);
  // Device 1 has type 5, the GPU bit with the default bit, and still answers 2.
  EXPECT_EQ(device_kind(plugin, 1), 2);
  EXPECT_EQ(device_kind(plugin, 2), 1);
  // Counting by 2 finds both GPUs and counting by 1 finds the CPU.
  EXPECT_EQ(devices_by_type(plugin, 2), 2u);
  EXPECT_EQ(devices_by_type(plugin, 1), 1u);
  // Any other argument counts the devices with the default bit.
  EXPECT_EQ(devices_by_type(plugin, 0), 1u);
  // 7 counts the same as 0: only device 1 carries the default bit.
  EXPECT_EQ(devices_by_type(plugin, 7), 1u);

  u64 units = 0, clock = 0;
  // Device 1 is the second GPU: 13 units at 1178 MHz, straight from the scenario.
  ASSERT_TRUE(plugin.get_cl_device_config(0, 1, &units, &clock));
  EXPECT_EQ(units, 13u);
  EXPECT_EQ(clock, 1178u);
  // Either output may be null; the call still answers true and fills the other.
  EXPECT_TRUE(plugin.get_cl_device_config(0, 1, nullptr, &clock));
  EXPECT_TRUE(plugin.get_cl_device_config(0, 1, &units, nullptr));
}

// A runtime answering absurd counts gets its platforms and devices listed
// up to a cap, not as many records as it claims.
TEST(DemoLibCatalogue, CountsFromTheRuntimeAreCapped) {
  json scenario = cl_test::two_gpus_one_cpu();
  // 4294967295 is the largest cl_uint; the answers come back as 64 and 256, kMaxPlatforms and
  // kMaxDevicesPerPlatform.
  scenario["reported_platforms"] = 4294967295u;
  scenario["platforms"][0]["reported_devices"] = 4294967295u;
  cl_test::SimRuntime sim(scenario);
  DemoLib plugin;
  u64 count = 0;
  ASSERT_TRUE(plugin.get_num_cl_platforms(&count));
  EXPECT_EQ(count, 64u);
  ASSERT_TRUE(plugin.get_num_cl_devices(0, &count));
  EXPECT_EQ(count, 256u);
  // The scenario's real third device is still listed within the capped records.
  EXPECT_EQ(device_name(plugin, 2), "Sim CPU");
  // A listed platform beyond the one the scenario defines answers true with no devices.
  ASSERT_TRUE(plugin.get_num_cl_devices(1, &count));
  EXPECT_EQ(count, 0u);
}

TEST(DemoLibCatalogue, PlainTypesCountNoDefaultDevice) {
  json scenario = cl_test::two_gpus_one_cpu();
  // Device 1 loses its default bit (5 becomes 4), so counting by 0 finds none.
  scenario["platforms"][0]["devices"][1]["type"] = 4;
  cl_test::SimRuntime sim(scenario);
  DemoLib plugin;
  EXPECT_EQ(devices_by_type(plugin, 2), 2u);
  EXPECT_EQ(devices_by_type(plugin, 1), 1u);
  EXPECT_EQ(devices_by_type(plugin, 0), 0u);
}

TEST(DemoLibCatalogue, RecordsHoldComputePowerAndExtensions) {
  json scenario = cl_test::two_gpus_one_cpu();
  // Adds to the CPU a text with a two-character name and a trailing blank.
  scenario["platforms"][0]["devices"][2]["extensions"] = "cl_khr_fp64 ab cl_khr_icd ";
  cl_test::SimRuntime sim(scenario);
  ClEntryPoints cl;
  ASSERT_TRUE(cl.load_opencl());
  ASSERT_TRUE(cl.is_loaded());
  const ClPlatformRecord* p = cl.platform(0);
  ASSERT_NE(p, nullptr);
  // 16 x 1215 = 19440 plus 13 x 1178 = 15314 gives 34754 for the GPUs; the CPU gives 4 x 3000 =
  // 12000.
  EXPECT_EQ(p->gpuComputePower, 16u * 1215 + 13u * 1178);
  EXPECT_EQ(p->cpuComputePower, 4u * 3000);
  EXPECT_EQ(p->totalComputePower, p->gpuComputePower + p->cpuComputePower);
  EXPECT_STREQ(p->vendor, "NVIDIA Corporation");
  EXPECT_STREQ(p->version, "OpenCL 1.2 CUDA 6.5.12");
  // Platform extensions are not read into the record, though the scenario gives the platform an
  // extension text.
  EXPECT_TRUE(p->extensions.empty());
  ASSERT_NE(p->platformId, nullptr);

  const ClDeviceRecord* gpu = cl.device(0, 0);
  ASSERT_NE(gpu, nullptr);
  // The scenario gives the vendor id as the text "0x10DE"; the record holds it as a number.
  EXPECT_EQ(gpu->vendorId, 0x10DEu);
  EXPECT_STREQ(gpu->driverVersion, "344.52");
  EXPECT_STREQ(gpu->profile, "FULL_PROFILE");
  EXPECT_EQ(gpu->computePower, 16u * 1215);
  // "ab" is shorter than kMinDeviceExtensionName (3) and is dropped, leaving two of the three
  // names.
  ASSERT_EQ(gpu->extensions.size(), 2u);
  EXPECT_STREQ(gpu->extensions[0].text, "cl_khr_fp64");
  // The last name, with no blank after it, is kept.
  EXPECT_STREQ(gpu->extensions[1].text, "cl_nv_device_attribute_query");
  // Three names each followed by a blank, one of two characters: two kept.
  const ClDeviceRecord* cpu = cl.device(0, 2);
  ASSERT_NE(cpu, nullptr);
  ASSERT_EQ(cpu->extensions.size(), 2u);
  EXPECT_STREQ(cpu->extensions[1].text, "cl_khr_icd");
  // Indices past the three devices and the single platform give null rather than a record.
  EXPECT_EQ(cl.device(0, 3), nullptr);
  EXPECT_EQ(cl.platform(1), nullptr);
}

TEST(DemoLibCatalogue, EntryPointsRequiredAndOptional) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  ClEntryPoints cl;
  // Before load_opencl every entry slot is null.
  for (int e = 0; e < ClEntry_Count; ++e) EXPECT_EQ(cl.entry(static_cast<ClEntry>(e)), nullptr);
  // Hidden before load_opencl, since exports are resolved while loading.
  sim.hide_entry("clFlush");
  ASSERT_TRUE(cl.load_opencl());
  // Every entry the simulated runtime exports; the optional ones it lacks
  // (and the hidden one) stay null.
  for (int e = 0; e < ClEntry_Count; ++e) {
    const bool exported = e != ClEntry_Flush && e != ClEntry_CreateContextFromType &&
                          e != ClEntry_GetExtensionFunctionAddressForPlatform;
    // kClEntryNames is indexed by ClEntry, so a failing check names its entry point.
    EXPECT_EQ(cl.entry(static_cast<ClEntry>(e)) != nullptr, exported) << kClEntryNames[e];
  }
  // The last name in the table sits at ClEntry_Count - 1, so the name table ends where the enum
  // does.
  EXPECT_STREQ(kClEntryNames[ClEntry_Count - 1], "clGetExtensionFunctionAddressForPlatform");
  cl.unload_opencl();
  EXPECT_FALSE(cl.is_loaded());
  // Unloading clears the catalogue and every entry and frees the single handle, so handles_held
  // returns to 0.
  EXPECT_EQ(cl.num_platforms(), 0u);
  EXPECT_EQ(cl.entry(ClEntry_GetPlatformIDs), nullptr);
  EXPECT_EQ(sim.handles_held(), 0);
}

TEST(DemoLibCatalogue, NullOutputsAnswerFalseWithoutLoading) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  DemoLib plugin;
  // Null outputs are refused before the runtime is needed, which the zero load count at the end
  // confirms.
  EXPECT_FALSE(plugin.get_num_cl_platforms(nullptr));
  EXPECT_FALSE(plugin.get_cl_platform_name(0, nullptr));
  EXPECT_FALSE(plugin.get_num_cl_devices_by_type(0, 2, nullptr));
  EXPECT_FALSE(plugin.get_num_cl_devices(0, nullptr));
  EXPECT_FALSE(plugin.get_cl_device_type(0, 0, nullptr));
  EXPECT_FALSE(plugin.get_cl_device_name(0, 0, nullptr));
  EXPECT_FALSE(plugin.get_cl_device_texture_id(0, 0, nullptr));
  // The selected-device slots never load.
  u64 value = 0;
  // The count slot answers true and 0 from a list that was never initialized, without loading.
  EXPECT_TRUE(plugin.cl_device_indices_count(0, &value));
  EXPECT_FALSE(plugin.cl_device_indices_set_value(0, 0, 0));
  EXPECT_FALSE(plugin.cl_device_indices_get_value(0, 0, &value));
  EXPECT_EQ(sim.loads(), 0);
}

TEST(DemoLibCatalogue, DeviceTexture) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  DemoLib plugin;
  vexa3d::Texture texture;
  int id = -1;
  // No texture has been set yet, so the id slot refuses.
  EXPECT_FALSE(plugin.get_cl_device_texture_id(0, 1, &id));
  // The texture is kept by pointer only, so it must outlive its use through the plug-in.
  ASSERT_TRUE(plugin.set_cl_device_texture(0, 1, &texture));
  ASSERT_TRUE(plugin.get_cl_device_texture_id(0, 1, &id));
  EXPECT_EQ(id, texture.getid());
  EXPECT_FALSE(plugin.get_cl_device_texture_id(0, 0, &id));
  // Device 3 and platform 1 do not exist, so setting is refused there.
  EXPECT_FALSE(plugin.set_cl_device_texture(0, 3, &texture));
  EXPECT_FALSE(plugin.set_cl_device_texture(1, 0, &texture));
}

TEST(DemoLibCatalogue, SelectedDevices) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  DemoLib plugin;
  u64 value = 0;
  // init(0, 3) fills the list with 0, 1 and 2.
  ASSERT_TRUE(plugin.cl_device_indices_init(0, 3));
  // The count slot does not check its platform argument: platform 5 still answers 3.
  ASSERT_TRUE(plugin.cl_device_indices_count(5, &value));
  EXPECT_EQ(value, 3u);
  for (u64 i = 0; i < 3; ++i) {
    ASSERT_TRUE(plugin.cl_device_indices_get_value(0, i, &value));
    EXPECT_EQ(value, i);
  }
  // Entry 0 now names device 2; the refused inits below must leave that in place.
  ASSERT_TRUE(plugin.cl_device_indices_set_value(0, 0, 2));
  // One more than the platform has: refused, the old list kept.
  EXPECT_FALSE(plugin.cl_device_indices_init(0, 4));
  // Platform 1 does not exist, so this init is refused and the list stays as it was.
  EXPECT_FALSE(plugin.cl_device_indices_init(1, 1));
  ASSERT_TRUE(plugin.cl_device_indices_get_value(0, 0, &value));
  EXPECT_EQ(value, 2u);
  // An entry index of 3 is past the three-entry list; a device of 3 is past the platform; platform
  // 1 does not exist.
  EXPECT_FALSE(plugin.cl_device_indices_set_value(0, 3, 0));
  EXPECT_FALSE(plugin.cl_device_indices_set_value(0, 0, 3));
  EXPECT_FALSE(plugin.cl_device_indices_set_value(1, 0, 0));
  EXPECT_FALSE(plugin.cl_device_indices_get_value(0, 3, &value));
  EXPECT_FALSE(plugin.cl_device_indices_get_value(0, 0, nullptr));

  // A shorter init replaces the list, so entry 1 is gone afterwards.
  ASSERT_TRUE(plugin.cl_device_indices_init(0, 1));
  ASSERT_TRUE(plugin.cl_device_indices_count(0, &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(plugin.cl_device_indices_get_value(0, 1, &value));
}

TEST(DemoLibCatalogue, OneDevicePlatformRefusesDeviceOne) {
  cl_test::SimRuntime sim(one_device_platform());
  DemoLib plugin;
  ASSERT_TRUE(plugin.cl_device_indices_init(0, 1));
  // Device 1 is one past the only device of this platform.
  EXPECT_FALSE(plugin.cl_device_indices_set_value(0, 0, 1));
  EXPECT_TRUE(plugin.cl_device_indices_set_value(0, 0, 0));
}

TEST(DemoLibCatalogue, CleanupUnloadsAndTheNextEnsureLoadsAgain) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  DemoLib plugin;
  ASSERT_TRUE(plugin.cl_device_indices_init(0, 2));
  // Initializing the list loaded the runtime, which holds one handle until cleanup.
  EXPECT_EQ(sim.handles_held(), 1);
  EXPECT_TRUE(plugin.julia4d_cleanup());
  EXPECT_EQ(sim.handles_held(), 0);
  // The count goes with the list.
  u64 value = 9;
  ASSERT_TRUE(plugin.cl_device_indices_count(0, &value));
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(plugin.cl_device_indices_get_value(0, 0, &value));
  EXPECT_FALSE(plugin.cl_device_indices_set_value(0, 0, 0));

  // The next need loads again and reads the new scenario: one device, and a second load.
  sim.set_scenario(one_device_platform());
  ASSERT_TRUE(plugin.get_num_cl_devices(0, &value));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(sim.loads(), 2);
  // Cleanup with nothing loaded still answers true and frees nothing more.
  EXPECT_TRUE(plugin.julia4d_cleanup());
  EXPECT_TRUE(plugin.julia4d_cleanup());
  EXPECT_EQ(sim.handles_held(), 0);
}

TEST(DemoLibCatalogue, NoRuntimeOneLinePerAttempt) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  // Set before DemoLib first needs the runtime, so every load attempt fails.
  sim.set_missing(true);
  LogCapture log;
  DemoLib plugin;
  EXPECT_FALSE(plugin.ensure_cl_catalogue());
  u64 count = 99;
  ASSERT_TRUE(plugin.get_num_cl_platforms(&count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(plugin.get_num_cl_devices(0, &count));
  // Three attempts (the ensure, the platform count and the device count) each try to load and each
  // log one line; the platform count still answers true with 0, while the device count refuses
  // platform 0.
  EXPECT_EQ(log.count(kNoRuntimeLine), 3);
  EXPECT_EQ(log.entries()[0].first, vexa3d::LOG_LEVEL_ERROR);
  EXPECT_EQ(log.lines().size(), 3u);

  // A failed attempt is not remembered: once the runtime is back, the next need loads it.
  sim.set_missing(false);
  EXPECT_TRUE(plugin.ensure_cl_catalogue());
  ASSERT_TRUE(plugin.get_num_cl_platforms(&count));
  EXPECT_EQ(count, 1u);
}

TEST(DemoLibCatalogue, MissingRequiredEntryPointRetriesWithoutHoldingTheRuntime) {
  const char* required[] = {"clGetPlatformIDs", "clGetPlatformInfo", "clGetDeviceIDs",
                            "clGetDeviceInfo"};
  for (const char* entry : required) {
    cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
    sim.hide_entry(entry);
    LogCapture log;
    DemoLib plugin;
    // With a required entry point missing, each attempt loads and then frees the runtime without a
    // log line, so two attempts give two loads and no held handle.
    EXPECT_FALSE(plugin.ensure_cl_catalogue()) << entry;
    EXPECT_FALSE(plugin.ensure_cl_catalogue()) << entry;
    EXPECT_TRUE(log.lines().empty()) << entry;
    EXPECT_EQ(sim.loads(), 2) << entry;
    EXPECT_EQ(sim.handles_held(), 0) << entry;
    // Unhiding the entry lets the third attempt succeed and keep its handle.
    sim.hide_entry("");
    EXPECT_TRUE(plugin.ensure_cl_catalogue()) << entry;
    EXPECT_EQ(sim.handles_held(), 1) << entry;
  }
}

// One runtime call (or one query of it) fails; the catalogue keeps what it
// could read.
struct FailingCall {
  // key is an entry name, or an entry name with a query parameter, for the simulator's status
  // table; status is one code or a sequence for successive calls.
  const char* key;
  json status;
  std::function<void(DemoLib&)> check;
};

TEST(DemoLibCatalogue, EachCallFailingInTurn) {
  const FailingCall cases[] = {
      {"clGetPlatformIDs", -1001,
       [](DemoLib& p) {
         // The runtime is loaded, with an empty catalogue.
         EXPECT_TRUE(p.ensure_cl_catalogue());
         u64 n = 9;
         ASSERT_TRUE(p.get_num_cl_platforms(&n));
         EXPECT_EQ(n, 0u);
       }},
      {"clGetPlatformIDs", {{"sequence", {0, -5}}},
       [](DemoLib& p) {
         u64 n = 9;
         ASSERT_TRUE(p.get_num_cl_platforms(&n));
         EXPECT_EQ(n, 1u);
         // The count call succeeded and the id fetch failed, so the platform is listed but has no
         // devices.
         ASSERT_TRUE(p.get_num_cl_devices(0, &n));
         EXPECT_EQ(n, 0u);
       }},
      {"clGetPlatformInfo.0x902", -5,
       [](DemoLib& p) {
         char name[128] = "x";
         ASSERT_TRUE(p.get_cl_platform_name(0, name));
         EXPECT_STREQ(name, "");
         EXPECT_EQ(device_name(p, 0), "GeForce GTX 980");
       }},
      {"clGetDeviceIDs", -1,
       [](DemoLib& p) {
         u64 n = 9;
         ASSERT_TRUE(p.get_num_cl_devices(0, &n));
         EXPECT_EQ(n, 0u);
         // With no devices, even a one-entry list is refused.
         EXPECT_FALSE(p.cl_device_indices_init(0, 1));
       }},
      {"clGetDeviceIDs", {{"sequence", {0, -5}}},
       [](DemoLib& p) {
         u64 n = 9;
         ASSERT_TRUE(p.get_num_cl_devices(0, &n));
         // The device count succeeded but the id fetch failed: three records exist, with empty
         // name and type 0.
         EXPECT_EQ(n, 3u);
         EXPECT_EQ(device_name(p, 1), "");
         EXPECT_EQ(device_kind(p, 1), 0);
       }},
      {"clGetDeviceInfo", -30,
       [](DemoLib& p) {
         // Every device query fails, so texts stay empty and numbers read 0, while the calls still
         // answer true.
         EXPECT_EQ(device_name(p, 0), "");
         u64 units = 9;
         ASSERT_TRUE(p.get_cl_device_config(0, 0, &units, nullptr));
         EXPECT_EQ(units, 0u);
       }},
      {"clGetDeviceInfo.0x1000", -5, [](DemoLib& p) { EXPECT_EQ(device_kind(p, 0), 0); }},
      {"clGetDeviceInfo.0x100C", -5,
       [](DemoLib& p) {
         // Only the clock query fails: the unit count still reads 16 and the clock reads 0.
         u64 units = 0, clock = 9;
         ASSERT_TRUE(p.get_cl_device_config(0, 0, &units, &clock));
         EXPECT_EQ(units, 16u);
         EXPECT_EQ(clock, 0u);
       }},
  };
  for (const FailingCall& c : cases) {
    // Labels each failure with the key and status of its case.
    SCOPED_TRACE(std::string(c.key) + " = " + c.status.dump());
    json scenario = cl_test::two_gpus_one_cpu();
    // The status map is put into the scenario before SimRuntime places the scenario in the
    // environment.
    scenario["status"] = {{c.key, c.status}};
    cl_test::SimRuntime sim(scenario);
    DemoLib plugin;
    c.check(plugin);
    // Each case ends with cleanup, which must free the handle whatever failed.
    EXPECT_TRUE(plugin.julia4d_cleanup());
    EXPECT_EQ(sim.handles_held(), 0);
  }
}

TEST(DemoLibCatalogue, BadIndicesOnEverySlot) {
  cl_test::SimRuntime sim(cl_test::two_gpus_one_cpu());
  DemoLib plugin;
  vexa3d::Texture texture;
  // Set before the loop so that get_cl_device_texture_id(0, 2) has a texture to answer with.
  ASSERT_TRUE(plugin.set_cl_device_texture(0, 2, &texture));
  // A three-entry list makes set_value(0, 0, 2) valid for the first check.
  ASSERT_TRUE(plugin.cl_device_indices_init(0, 3));
  // Each slot with one pair of indices: true when it answered.
  const std::vector<std::pair<const char*, std::function<bool(u64, u64)>>> slots = {
      {"get_cl_platform_name", [&](u64 p, u64) {
         char t[128];
         return plugin.get_cl_platform_name(p, t);
       }},
      {"get_num_cl_devices_by_type", [&](u64 p, u64) {
         u64 n;
         return plugin.get_num_cl_devices_by_type(p, 2, &n);
       }},
      {"get_num_cl_devices", [&](u64 p, u64) {
         u64 n;
         return plugin.get_num_cl_devices(p, &n);
       }},
      {"get_cl_device_type", [&](u64 p, u64 d) {
         int t;
         return plugin.get_cl_device_type(p, d, &t);
       }},
      {"get_cl_device_name", [&](u64 p, u64 d) {
         char t[128];
         return plugin.get_cl_device_name(p, d, t);
       }},
      {"get_cl_device_config", [&](u64 p, u64 d) {
         u64 a, b;
         return plugin.get_cl_device_config(p, d, &a, &b);
       }},
      {"get_cl_device_texture_id", [&](u64 p, u64 d) {
         int id;
         return plugin.get_cl_device_texture_id(p, d, &id);
       }},
      {"set_cl_device_texture", [&](u64 p, u64 d) { return plugin.set_cl_device_texture(p, d, &texture); }},
      {"cl_device_indices_init", [&](u64 p, u64 d) { return plugin.cl_device_indices_init(p, d + 1); }},
      {"cl_device_indices_set_value", [&](u64 p, u64 d) { return plugin.cl_device_indices_set_value(p, 0, d); }},
  };
  // Platform 1, the all-ones platform, device 3 past the three devices, and all-ones minus one,
  // which becomes all ones in the init slot's d + 1 count.
  const std::pair<u64, u64> bad[] = {{1, 2}, {~0ull, 2}, {0, 3}, {0, ~0ull - 1}};
  for (const auto& slot : slots) {
    // (0, 2) is valid for every slot, so each refusal below comes from its bad index alone.
    EXPECT_TRUE(slot.second(0, 2)) << slot.first;
    for (const auto& indices : bad) {
      const std::string name = slot.first;
      const bool platform_only = name == "get_cl_platform_name" ||
                                 name == "get_num_cl_devices_by_type" || name == "get_num_cl_devices";
      // Platform-only slots ignore the device index, so the pairs with platform 0 are valid for
      // them and are skipped.
      if (platform_only && indices.first == 0) continue;
      EXPECT_FALSE(slot.second(indices.first, indices.second))
          << slot.first << "(" << indices.first << ", " << indices.second << ")";
    }
  }
  u64 value = 0;
  // Entry indices past the three-entry list, up to all ones, are refused by both get and set.
  EXPECT_FALSE(plugin.cl_device_indices_get_value(0, 3, &value));
  EXPECT_FALSE(plugin.cl_device_indices_get_value(0, ~0ull, &value));
  EXPECT_FALSE(plugin.cl_device_indices_set_value(0, ~0ull, 0));
}


TEST(DemoLibCatalogueOnThisMachine, ListsWhatTheRuntimeReports) {
  cl_test::DirectRuntime direct;
  if (!direct.load()) GTEST_SKIP() << "no OpenCL runtime here";
  const std::vector<cl_platform_id> platforms = direct.platforms();
  if (platforms.empty()) GTEST_SKIP() << "the OpenCL runtime has no platform";

  ClEntryPoints cl;
  ASSERT_TRUE(cl.load_opencl());
  // Asserted before the per-platform checks, which index the records by the directly listed ids.
  ASSERT_EQ(cl.num_platforms(), platforms.size());
  for (u64 p = 0; p < platforms.size(); ++p) {
    const ClPlatformRecord* platform = cl.platform(p);
    // Record texts are cut to 127 characters, so the direct text is cut the same before comparing.
    EXPECT_EQ(platform->name, direct.platform_text(platforms[p], ClPlatform_Name).substr(0, 127));
    EXPECT_EQ(platform->vendor, direct.platform_text(platforms[p], ClPlatform_Vendor).substr(0, 127));
    const std::vector<cl_device_id> devices = direct.devices(platforms[p]);
    ASSERT_EQ(platform->devices.size(), devices.size());
    for (std::size_t d = 0; d < devices.size(); ++d) {
      const ClDeviceRecord& device = platform->devices[d];
      EXPECT_EQ(device.deviceId, devices[d]);
      EXPECT_EQ(device.name, direct.device_text(devices[d], ClDevice_Name).substr(0, 127));
      // The full cl_device_type is compared, default bit included, not the kind the plug-in
      // reports.
      EXPECT_EQ(device.type, direct.device_value<cl_device_type>(devices[d], ClDevice_Type));
      EXPECT_EQ(device.computeUnits, direct.device_value<cl_uint>(devices[d], ClDevice_MaxComputeUnits));
      EXPECT_EQ(device.maxClockMHz, direct.device_value<cl_uint>(devices[d], ClDevice_MaxClockFrequency));
      // The helper keeps names by the same length rules as the plug-ins, so counts and texts
      // compare one for one.
      const std::vector<std::string> expected =
          cl_test::extension_names_as_kept(direct.device_text(devices[d], ClDevice_Extensions));
      ASSERT_EQ(device.extensions.size(), expected.size());
      for (std::size_t e = 0; e < expected.size(); ++e) EXPECT_EQ(device.extensions[e].text, expected[e]);
    }
  }
}

}  // namespace

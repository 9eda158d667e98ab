// The GPU monitor plug-in's NVIDIA back end against a driver whose every
// answer comes from the input: statuses, GPU counts and handles, texts
// without terminators, and records with any counts and values, through the
// same driver layer and record structs the simulated driver serves.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "display_devices.h"
#include "fake_nvapi_driver.h"
#include "fake_gpuinfo_platform.h"
#include "fuzz_check.h"
#include "gpu_data.h"
#include "nv_backend.h"

namespace {

bool ends_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

void check_record(const GpuData& gpu) {
  FUZZ_CHECK(ends_within(gpu.fullname, sizeof gpu.fullname));
  FUZZ_CHECK(ends_within(gpu.bios_version, sizeof gpu.bios_version));
}

void read_everything(NvBackend& backend, GpuData* gpu) {
  backend.nv_read_usages(gpu);
  backend.nv_read_fan(gpu);
  backend.nv_read_temperatures(gpu);
  backend.nv_read_voltage(gpu);
  backend.nv_read_pstates(gpu);
  backend.nv_read_power(gpu);
  backend.nv_read_limits(gpu);
  backend.nv_read_memory_info(gpu);
  backend.nv_read_ram_type(gpu);
  backend.nv_read_bios_version(gpu);
  backend.nv_read_fullname(gpu);
  backend.read_current_clocks(gpu);
  float level = 0;
  backend.is_illumination_supported(*gpu);
  backend.get_illumination_level(*gpu, &level);
  backend.set_illumination_level(*gpu, g_driver.value<uint8_t>());
  backend.set_power_target(gpu, float(g_driver.value<uint8_t>()));
  check_record(*gpu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  g_driver.start(&input);
  fakeGpuInfoPlatform() = GpuInfoPlatform{};

  DisplayDeviceTable displays;
  clear_display_devices(&displays);
  GpuList gpus;
  uint64_t active = 0;
  {
    NvBackend backend(fakeNvapiModule());
    if (backend.nv_detect_gpus(&gpus, displays, &active)) {
      FUZZ_CHECK(backend.handle_count() <= kNvMaxPhysicalGpus && gpus.size() == backend.handle_count());
      FUZZ_CHECK(active <= gpus.size());
      FUZZ_CHECK(ends_within(backend.branch(), 128));
      // Polls read every value again, with new answers each time.
      for (int poll = 0; poll < 3 && g_driver.has_more(); ++poll)
        for (uint64_t g = 0; g < gpus.size() && g_driver.has_more(); ++g) read_everything(backend, gpus.at(g));
    }
  }
  g_driver.start(nullptr);
  return 0;
}

// The GPU-information library's NVIDIA back end, in the monitoring
// utility's build (which reads the most), against a driver whose every
// answer comes from the input, loaded through the library's platform table:
// start-up, enumeration, every record of every GPU, and the reads by GPU
// index, including indexes past the GPUs the driver reported.
#include <cstdint>
#include <cstring>

#include "fake_gpuinfo_platform.h"
#include "fake_nvapi_driver.h"
#include "fuzz_check.h"
#include "gpu_info.h"
#include "hardware_caps.h"
#include "log_file.h"
#include "probix_state.h"

namespace {

int g_dll;
HMODULE load_library(const char*) { return reinterpret_cast<HMODULE>(&g_dll); }
FARPROC get_proc_address(HMODULE, const char* name) {
  return strcmp(name, "nvapi_QueryInterface") == 0 ? reinterpret_cast<FARPROC>(fakeNvapiQueryInterface())
                                                    : nullptr;
}
BOOL free_library(HMODULE) { return TRUE; }

bool ends_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

void read_by_index(HardwareCaps& caps, unsigned i) {
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  int id = 0;
  caps.NVAPI_ReadPstate(i, int(g_driver.value<uint8_t>()), &id, &a, &b, &c, &d);
  caps.NVAPI_ReadCurrentPstate(i, &id, &a, &b, &c, &d);
  caps.NVAPI_ReadGpuVoltage(i, &a);
  caps.NVAPI_ReadClockFrequencies(i, int(g_driver.value<uint8_t>()), &a, &b);
  caps.NVAPI_ReadPowerChannel(i, &a, &b);
  caps.NVAPI_ReadPowerLimit(i, &a, &b);
  caps.NVAPI_ReadPowerPolicies(i, &a, &b, &c, &d, &e, &f);
}

void read_record(HardwareCaps& caps, GpuInfo* gpu) {
  caps.NVAPI_ReadGpuTemperatures(gpu);
  caps.NVAPI_ReadGpuUsages(gpu);
  caps.NVAPI_ReadFanSpeed(gpu);
  caps.NVAPI_ReadLimitingPolicies(gpu);
  caps.NVAPI_ReadMemoryUsage(gpu);
  caps.NVAPI_ReadIRQ(gpu);
  FUZZ_CHECK(ends_within(gpu->fullName, sizeof gpu->fullName));
  FUZZ_CHECK(ends_within(gpu->biosString, sizeof gpu->biosString));
}

}  // namespace

// The library's other start-up steps, which HardwareCaps::init() calls and
// this target never does: their Windows, display-list and AMD code is not
// built here.
bool HardwareCaps::_queryCPUInfo() { return false; }
void HardwareCaps::_queryDisplayAdapters() {}
bool HardwareCaps::_addIntelS3GPUs() { return false; }
bool HardwareCaps::ATI_Init() { return false; }
bool HardwareCaps::ATI_Release() { return false; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  g_driver.start(&input);
  GpuInfoPlatform& platform = fakeGpuInfoPlatform();
  platform = GpuInfoPlatform{};
  platform.loadLibrary = load_library;
  platform.getProcAddress = get_proc_address;
  platform.freeLibrary = free_library;
  {
    HardwareCaps caps;
    caps.NVAPI_Init();
    FUZZ_CHECK(caps.nvNumPhysicalGpus <= kNvMaxPhysicalGpus);
    FUZZ_CHECK(ends_within(caps.nvAdapterString, sizeof caps.nvAdapterString));
    for (int poll = 0; poll < 2 && g_driver.has_more(); ++poll) {
      for (unsigned g = 0; g < g_probix.gpuList.getCount() && g_driver.has_more(); ++g)
        read_record(caps, static_cast<GpuInfo*>(g_probix.gpuList.getData(g)));
      for (unsigned i = 0; i <= caps.nvNumPhysicalGpus + 1 && g_driver.has_more(); ++i) read_by_index(caps, i);
    }
    read_by_index(caps, 64);
    read_by_index(caps, 0xFFFFFFFFu);
    caps._freeGpuList();
  }
  g_driver.start(nullptr);
  return 0;
}

// The GPU-information library's AMD back end, in the monitoring utility's
// build, against a display library whose every answer comes from the input,
// loaded through the library's platform table: start-up, adapter records,
// every record's reads, and release.
#include <cstdint>
#include <cstring>

#include "amd_multigpu.h"
#include "fake_adl_library.h"
#include "fake_gpuinfo_platform.h"
#include "fuzz_check.h"
#include "gpu_info.h"
#include "hardware_caps.h"
#include "probix_state.h"

namespace {

bool ends_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

void read_record(HardwareCaps& caps, GpuInfo* gpu) {
  caps.AMD_Display_Library_ReadGpuTemperature(gpu);
  caps.AMD_Display_Library_ReadFanSpeed(gpu);
  caps.AMD_Display_Library_ReadGpuUsage(gpu);
  caps.AMD_Display_Library_ReadPerfLevels(gpu);
  int level = 0;
  float engine = 0, memory = 0, volts = 0;
  caps.AMD_Display_Library_ReadCurrentActivity(gpu, &level, &engine, &memory, &volts);
  FUZZ_CHECK(ends_within(gpu->fullName, sizeof gpu->fullName));
  FUZZ_CHECK(ends_within(gpu->biosString, sizeof gpu->biosString));
}

}  // namespace

// The board's adapter count comes from a display-driver escape, not from the
// display library: any count the driver might answer.
int AtiMultiGPUAdapters() { return g_library.has_more() ? g_library.value<uint8_t>() % 20 : 1; }

// The library's other start-up steps, which HardwareCaps::init() calls and
// this target never does: their Windows, display-list and NVIDIA code is not
// built here.
bool HardwareCaps::_queryCPUInfo() { return false; }
void HardwareCaps::_queryDisplayAdapters() {}
bool HardwareCaps::_addIntelS3GPUs() { return false; }
void HardwareCaps::NVAPI_Init() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  g_library.start(&input);
  GpuInfoPlatform& platform = fakeGpuInfoPlatform();
  platform = GpuInfoPlatform{};
  platform.loadLibrary = fakeAdlLibrary().loadLibrary;
  platform.getProcAddress = fakeAdlLibrary().getProcAddress;
  platform.freeLibrary = fakeAdlLibrary().freeLibrary;
  {
    HardwareCaps caps;
    if (caps.ATI_Init()) {
      FUZZ_CHECK(caps.getAtiMultiGPUAdapters() >= 1);
      for (int poll = 0; poll < 2 && g_library.has_more(); ++poll)
        for (unsigned g = 0; g < g_probix.gpuList.getCount() && g_library.has_more(); ++g)
          read_record(caps, static_cast<GpuInfo*>(g_probix.gpuList.getData(g)));
    }
    caps.ATI_Release();
    caps._freeGpuList();
  }
  g_library.start(nullptr);
  return 0;
}

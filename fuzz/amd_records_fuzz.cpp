// The GPU monitor plug-in's AMD back end against a display library whose
// every answer comes from the input.
#include <cstdint>
#include <cstring>

#include "amd_backend.h"
#include "display_devices.h"
#include "fake_adl_library.h"
#include "fake_gpuinfo_platform.h"
#include "fuzz_check.h"
#include "gpu_data.h"

namespace {

// True when a NUL byte lies within the first size bytes, that is, the string ends inside its
// array.
bool ends_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

// Runs every reader on one GPU. Then, whatever the fake library answered, both text fields must
// still end inside their arrays.
void read_everything(AmdBackend& backend, GpuData* gpu) {
  backend.amd_read_temperature(gpu);
  backend.amd_read_usage(gpu);
  backend.amd_read_clocks(gpu);
  backend.amd_read_fan(gpu);
  backend.amd_read_power(gpu);
  FUZZ_CHECK(ends_within(gpu->fullname, sizeof gpu->fullname));
  FUZZ_CHECK(ends_within(gpu->driver_text, sizeof gpu->driver_text));
}

// Adapter log callback: discards everything.
void log_adapters(void*, int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  g_library.start(&input);
  // Resets the fake platform so that one input's state cannot leak into the next run.
  fakeGpuInfoPlatform() = GpuInfoPlatform{};

  DisplayDeviceTable displays;
  clear_display_devices(&displays);
  GpuList gpus;
  uint64_t active = 0;
  {
    AmdBackend backend(fakeAdlLibrary());
    if (backend.amd_detect_gpus(&gpus, displays, &active, log_adapters, nullptr)) {
      FUZZ_CHECK(active <= gpus.size());
      FUZZ_CHECK(gpus.size() <= uint64_t(backend.adapter_count()));
      // At most three polls, and they stop once the input is used up.
      for (int poll = 0; poll < 3 && g_library.has_more(); ++poll)
        for (uint64_t g = 0; g < gpus.size() && g_library.has_more(); ++g) read_everything(backend, gpus.at(g));
    }
  }
  // Detaches the provider before input, a local, goes out of scope. The backend was destroyed in
  // the block above, while the provider was still attached.
  g_library.start(nullptr);
  return 0;
}

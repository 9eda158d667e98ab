// The GPU monitor plug-in's AMD back end against a display library whose
// every answer comes from the input: statuses, adapter counts, adapter
// records with any indexes, texts without terminators and Overdrive records
// with any values, in the library's own record structs.
#include <cstdint>
#include <cstring>

#include "adl/adl_library.h"
#include "amd_backend.h"
#include "display_devices.h"
#include "fake_driver_answers.h"
#include "fake_gpuinfo_platform.h"
#include "fuzz_check.h"
#include "gpu_data.h"

namespace {

DriverAnswers g_library;

int status() { return g_library.succeeds() ? adl::kOk : -1; }

// What the library writes through each kind of argument.
template <class T>
void answer(T) {}
void answer(void*) {}  // a record of a kind the caller names: not asked for
void answer(int* value) {
  if (value) *value = g_library.value<int>();
}
template <class Record>
typename std::enable_if<std::is_class<Record>::value>::type answer(Record* record) {
  if (record) g_library.record(record);
}

template <class Fn>
struct FakeEntry;
template <class... Args>
struct FakeEntry<int (*)(Args...)> {
  static int call(Args... args) {
    (answer(args), ...);
    return status();
  }
};

// The adapter table: as many records as the caller's buffer holds, every
// byte from the input.
int adapter_info(adl::AdapterInfo* records, int bytes) {
  if (records && bytes > 0) g_library.bytes(records, size_t(bytes));
  return status();
}

template <class Fn>
FARPROC entry() {
  return reinterpret_cast<FARPROC>(&FakeEntry<Fn>::call);
}

int g_module;
HMODULE load_library(const char*) { return g_library.succeeds() ? reinterpret_cast<HMODULE>(&g_module) : nullptr; }
FARPROC get_proc_address(HMODULE, const char* name) {
  // A library may lack any export.
  if (!g_library.succeeds()) return nullptr;
  if (strcmp(name, "ADL_Adapter_AdapterInfo_Get") == 0) return reinterpret_cast<FARPROC>(&adapter_info);
#define ADL_ENTRY(export_name, type, required) \
  if (strcmp(name, #export_name) == 0) return entry<adl::type>();
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
  return nullptr;
}
BOOL free_library(HMODULE) { return TRUE; }
const adl::ModuleCalls kFakeLibrary = {load_library, get_proc_address, free_library};

bool ends_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

void read_everything(AmdBackend& backend, GpuData* gpu) {
  backend.read_temperature(gpu);
  backend.read_usage(gpu);
  backend.read_clocks(gpu);
  backend.read_fan(gpu);
  backend.read_power(gpu);
  FUZZ_CHECK(ends_within(gpu->fullname, sizeof gpu->fullname));
  FUZZ_CHECK(ends_within(gpu->driver_text, sizeof gpu->driver_text));
}

void log_adapters(void*, int) {}

}  // namespace

// The fuzz build loads no real library.
const adl::ModuleCalls adl::kWin32ModuleCalls = kFakeLibrary;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  g_library.start(&input);
  fakeGpuInfoPlatform() = GpuInfoPlatform{};

  DisplayDeviceTable displays;
  clear_display_devices(&displays);
  GpuList gpus;
  uint64_t active = 0;
  {
    AmdBackend backend(kFakeLibrary);
    if (backend.detect(&gpus, displays, &active, log_adapters, nullptr)) {
      FUZZ_CHECK(active <= gpus.size());
      FUZZ_CHECK(gpus.size() <= uint64_t(backend.adapter_count()));
      for (int poll = 0; poll < 3 && g_library.has_more(); ++poll)
        for (uint64_t g = 0; g < gpus.size() && g_library.has_more(); ++g) read_everything(backend, gpus.at(g));
    }
  }
  g_library.start(nullptr);
  return 0;
}

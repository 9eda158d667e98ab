// The GPU monitor plug-in's NVIDIA back end against a driver whose every
// answer comes from the input: statuses, GPU counts and handles, texts
// without terminators, and records with any counts and values, through the
// same driver layer and record structs the simulated driver serves.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "display_devices.h"
#include "fake_driver_answers.h"
#include "fake_gpuinfo_platform.h"
#include "fuzz_check.h"
#include "gpu_data.h"
#include "nv_backend.h"
#include "nvapi_signatures.h"

namespace {

DriverAnswers g_driver;

NvStatus status() { return g_driver.succeeds() ? NvStatus_Ok : NvStatus_Error; }

// What the driver writes through each kind of argument.
template <class T>
void answer(T) {}
// Handles passed in are the driver's own: nothing to write.
void answer(NvPhysicalGpuHandle) {}
void answer(NvDisplayHandle) {}
void answer(uint32_t* value) {
  if (value) *value = g_driver.value<uint32_t>();
}
void answer(int32_t* value) {
  if (value) *value = g_driver.value<int32_t>();
}
void answer(char* text) {  // every text argument is a short string
  if (text) g_driver.bytes(text, kNvShortStringSize);
}
void answer(NvPhysicalGpuHandle* handles) {  // the interface's whole table
  if (handles) g_driver.bytes(handles, sizeof(NvPhysicalGpuHandle) * kNvMaxPhysicalGpus);
}
void answer(NvLogicalGpuHandle* handles) {
  if (handles) g_driver.bytes(handles, sizeof(NvLogicalGpuHandle) * kNvMaxLogicalGpus);
}
void answer(NvDisplayHandle* handle) {
  if (handle) g_driver.bytes(handle, sizeof *handle);
}
template <class Record>
typename std::enable_if<std::is_class<Record>::value>::type answer(Record* record) {
  if (record) g_driver.record(record);
}

template <class Fn>
struct FakeOperation;
template <class... Args>
struct FakeOperation<NvStatus (*)(Args...)> {
  static NvStatus call(Args... args) {
    (answer(args), ...);
    return status();
  }
};

template <class Fn>
void* fake() {
  return reinterpret_cast<void*>(&FakeOperation<Fn>::call);
}

void* fake_for(NvapiOp op) {
  switch (op) {
#define OWN(name) \
  case NvapiOp_##name: return fake<NvapiFn_##name>();
#define SHARED(name, type) \
  case NvapiOp_##name: return fake<NvapiFn_##type>();
    OWN(Initialize) OWN(Unload) OWN(GetInterfaceVersionString) OWN(GetDisplayDriverVersion)
    OWN(SYS_GetDriverAndBranchVersion) OWN(GetDisplayDriverMemoryInfo) OWN(EnumNvidiaDisplayHandle)
    OWN(EnumPhysicalGPUs) OWN(EnumLogicalGPUs) OWN(GetPhysicalGPUsFromDisplay)
    SHARED(GPU_GetFullName, GpuText) SHARED(GPU_GetVbiosVersionString, GpuText)
    OWN(GPU_GetPCIIdentifiers) OWN(GPU_GetMemoryBusInfo)
    SHARED(GPU_GetBusId, GpuValue) SHARED(GPU_GetBusSlotId, GpuValue) SHARED(GPU_GetIRQ, GpuValue)
    SHARED(GPU_GetCurrentPCIEDownstreamWidth, GpuValue) SHARED(GPU_GetPhysicalFrameBufferSize, GpuValue)
    SHARED(GPU_GetGpuCoreCount, GpuValue) SHARED(GPU_GetShaderPipeCount, GpuValue)
    SHARED(GPU_GetPartitionCount, GpuValue) SHARED(GPU_GetMemoryType, GpuValue)
    SHARED(GPU_GetTachReading, GpuValue)
    OWN(GPU_GetAllClockFrequencies) OWN(GPU_GetPstates20) OWN(GPU_GetPstatesInfoEx) OWN(GPU_GetPstatesInfo)
    OWN(GPU_GetCurrentPstate) OWN(GPU_GetDynamicPstatesInfoEx) OWN(GPU_GetUsages) OWN(GPU_GetVoltages)
    OWN(GPU_GetThermalSettings) OWN(GPU_GetCoolerSettings)
    SHARED(GPU_GetPowerStatus, GpuPowerEntries) SHARED(GPU_GetPowerLimit, GpuPowerEntries)
    SHARED(GPU_SetPowerTarget, GpuPowerEntries)
    OWN(GPU_GetPowerPolicies) OWN(GPU_GetLimitInfo) OWN(GPU_GetLimitStatus)
    SHARED(GPU_QueryIlluminationSupport, GpuIllumination) SHARED(GPU_GetIllumination, GpuIllumination)
    SHARED(GPU_SetIllumination, GpuIllumination)
#undef OWN
#undef SHARED
    default: return nullptr;
  }
}

void* query_interface(uint32_t id) {
  // A driver may leave out any operation.
  if (!g_driver.succeeds()) return nullptr;
  switch (id) {
#define NVAPI_OPERATION(name, id, what) \
  case id: return fake_for(NvapiOp_##name);
#include "nvapi_operations.inc"
#undef NVAPI_OPERATION
    default: return nullptr;
  }
}

int g_dll;
void* load_library(const char*) { return &g_dll; }
void* get_proc_address(void*, const char* name) {
  return strcmp(name, "nvapi_QueryInterface") == 0 ? reinterpret_cast<void*>(&query_interface) : nullptr;
}
void free_library(void*) {}
const NvapiModuleApi kFakeModule = {load_library, get_proc_address, free_library};

bool ends_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

void check_record(const GpuData& gpu) {
  FUZZ_CHECK(ends_within(gpu.fullname, sizeof gpu.fullname));
  FUZZ_CHECK(ends_within(gpu.bios_version, sizeof gpu.bios_version));
}

void read_everything(NvBackend& backend, GpuData* gpu) {
  backend.read_usages(gpu);
  backend.read_fan(gpu);
  backend.read_temperatures(gpu);
  backend.read_voltage(gpu);
  backend.read_pstates(gpu);
  backend.read_power(gpu);
  backend.read_limits(gpu);
  backend.read_memory_info(gpu);
  backend.read_ram_type(gpu);
  backend.read_bios_version(gpu);
  backend.read_fullname(gpu);
  backend.read_current_clocks(gpu);
  float level = 0;
  backend.is_illumination_supported(*gpu);
  backend.get_illumination_level(*gpu, &level);
  backend.set_illumination_level(*gpu, g_driver.value<uint8_t>());
  backend.set_power_target(gpu, float(g_driver.value<uint8_t>()));
  check_record(*gpu);
}

}  // namespace

// The fuzz build loads no real driver.
const NvapiModuleApi& nvapiWin32ModuleApi() { return kFakeModule; }
const char* nvapiDllName() { return "nvapi64.dll"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  g_driver.start(&input);
  fakeGpuInfoPlatform() = GpuInfoPlatform{};

  DisplayDeviceTable displays;
  clear_display_devices(&displays);
  GpuList gpus;
  uint64_t active = 0;
  {
    NvBackend backend(kFakeModule);
    if (backend.detect(&gpus, displays, &active)) {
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

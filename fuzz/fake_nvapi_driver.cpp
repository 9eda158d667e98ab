// An NVIDIA driver whose every answer comes from the fuzz input, for the
// library's and the plug-in's NVIDIA back ends.
#include "fake_nvapi_driver.h"

#include <cstring>

#include "nvapi_signatures.h"

// start() must be given the input before the driver is loaded; the order of the reader's calls
// decides which bytes each answer takes.
DriverAnswers g_driver;

namespace {

// Taken after the outputs are filled, one byte per call; with the input used up, every status is
// NvStatus_Error.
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
// kNvShortStringSize bytes from the input, zeros after any shortfall, but no terminator is forced
// when the input fills them all.
void answer(char* text) {  // every text argument is a short string
  if (text) g_driver.bytes(text, kNvShortStringSize);
}
// The whole kNvMaxPhysicalGpus table is written whatever count the driver reports, so the caller's
// buffer must be of the interface's full size.
void answer(NvPhysicalGpuHandle* handles) {  // the interface's whole table
  if (handles) g_driver.bytes(handles, sizeof(NvPhysicalGpuHandle) * kNvMaxPhysicalGpus);
}
void answer(NvLogicalGpuHandle* handles) {
  if (handles) g_driver.bytes(handles, sizeof(NvLogicalGpuHandle) * kNvMaxLogicalGpus);
}
void answer(NvDisplayHandle* handle) {
  if (handle) g_driver.bytes(handle, sizeof *handle);
}
// Any other class record goes through record(), which keeps the first 4 bytes, the version word
// the caller set, and fills the rest.
template <class Record>
typename std::enable_if<std::is_class<Record>::value>::type answer(Record* record) {
  if (record) g_driver.record(record);
}

template <class Fn>
struct FakeOperation;
template <class... Args>
struct FakeOperation<NvStatus (*)(Args...)> {
  // The comma fold runs left to right, so outputs take input bytes in parameter order and the
  // status byte comes last.
  static NvStatus call(Args... args) {
    (answer(args), ...);
    return status();
  }
};

template <class Fn>
void* fake() {
  return reinterpret_cast<void*>(&FakeOperation<Fn>::call);
}

// SHARED maps operations with one signature onto one instantiation; an operation not listed gives
// null, as a missing one would.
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

// One byte decides whether the id is served before it is looked up; ids not listed in
// nvapi_operations.inc give null.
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
// Only nvapi_QueryInterface is exported; load_library and free_library never fail.
void* get_proc_address(void*, const char* name) {
  return strcmp(name, "nvapi_QueryInterface") == 0 ? reinterpret_cast<void*>(&query_interface) : nullptr;
}
void free_library(void*) {}

}  // namespace

const NvapiModuleApi& fakeNvapiModule() {
  static const NvapiModuleApi module = {load_library, get_proc_address, free_library};
  return module;
}

// Gives the query function directly, without going through the loader.
void* fakeNvapiQueryInterface() { return reinterpret_cast<void*>(&query_interface); }

// The fuzz build loads no real driver.
const NvapiModuleApi& nvapiWin32ModuleApi() { return fakeNvapiModule(); }
// The name is handed to callers, but load_library ignores it.
const char* nvapiDllName() { return "nvapi64.dll"; }

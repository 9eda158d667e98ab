// NVIDIA back end: stands in as "no driver found" until NVAPI support lands.

#include "hardware_caps.h"

// Sets the three display-handle and GPU counts and the driver version to zero, and empties both
// text fields by writing a terminator at index 0. A caller reading them after this sees no
// displays, no GPUs and blank strings.
void HardwareCaps::NVAPI_Init() {
    nvNumDisplayHandles = 0;
    nvNumPhysicalGpus = 0;
    nvNumLogicalGpus = 0;
    nvDriverVersion = 0;
    nvAdapterString[0] = '\0';
    nvBuildBranch[0] = '\0';
}

// Every reader from here to the end returns false and writes nothing through its pointers, so the
// caller's GpuInfo and out-parameters keep whatever they held before. Callers should read no
// output after a false return.
bool HardwareCaps::NVAPI_ReadGpuTemperatures(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_ReadGpuUsages(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_ReadFanSpeed(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_ReadPCIIdentifiers(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_ReadMemoryType(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_ReadPstateTable(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_ReadLimitingPolicies(GpuInfo*) { return false; }
// The per-GPU readers take the GPU index first. Like the record readers, they never dereference a
// pointer, so null arguments are passed through untouched.
bool HardwareCaps::NVAPI_ReadPstate(unsigned, int, int*, float*, float*, float*, float*) {
    return false;
}
bool HardwareCaps::NVAPI_ReadCurrentPstate(unsigned, int*, float*, float*, float*, float*) {
    return false;
}
bool HardwareCaps::NVAPI_ReadPstate20(unsigned, int, int*, float*, float*, float*, float*) {
    return false;
}
bool HardwareCaps::NVAPI_ReadCurrentPstate20(unsigned, int*, float*, float*, float*, float*) {
    return false;
}
bool HardwareCaps::NVAPI_ReadGpuVoltage(unsigned, float*) { return false; }
bool HardwareCaps::NVAPI_ReadClockFrequencies(unsigned, int, float*, float*) { return false; }
bool HardwareCaps::NVAPI_ReadPowerChannel(unsigned, float*, float*) { return false; }
bool HardwareCaps::NVAPI_ReadPowerPolicies(unsigned, float*, float*, float*, float*, float*,
                                           float*) {
    return false;
}
bool HardwareCaps::NVAPI_ReadPowerLimit(unsigned, float*, float*) { return false; }

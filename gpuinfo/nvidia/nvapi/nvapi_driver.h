// The NVAPI driver layer: loads the driver DLL by name, resolves every
// operation by its interface id through "nvapi_QueryInterface", and calls
// it with a record that has been zeroed and given its version word. Callers
// never write a version word nor see a raw entry point.
//
// Every operation returns the driver's status (NvStatus_Ok = 0); an
// operation the driver does not offer answers NvStatus_NoImplementation and
// a driver that is not loaded NvStatus_LibraryNotFound. Output records are
// prepared even then, so a failed call never leaves stale bytes behind.
// Counts the driver reports for our own arrays (GPUs, display GPUs) come
// back bounded by those arrays.
#pragma once

#include <atomic>
#include <cstring>
#include <cstdint>
#include <string>

#include "nvapi_module.h"
#include "nvapi_signatures.h"
#include "nvapi_structs.h"
#include "nvapi_types.h"

class NvapiDriver {
public:
    explicit NvapiDriver(const NvapiModuleApi& module = nvapiWin32ModuleApi());
    ~NvapiDriver();
    NvapiDriver(const NvapiDriver&) = delete;
    NvapiDriver& operator=(const NvapiDriver&) = delete;

    // Loads the DLL and its query export; true when both are there (also
    // when already loaded). On failure nothing stays loaded; see lastError.
    bool load();
    bool isLoaded() const { return queryInterface_I != nullptr; }
    // Forgets the DLL and its entry points without freeing it, so that the
    // next load asks the loader again.
    void forget();
    // Frees the DLL and forgets every entry point (no driver call is made:
    // callers run Unload first when they initialised the driver).
    void release();
    const std::string& lastError() const { return error_; }

    // Entry point of an operation. Found pointers are kept; a missing one is
    // asked for again on the next call.
    void* entryPoint(NvapiOp op);

    // [Section] start-up and driver
    NvStatus Initialize();
    NvStatus Unload();
    NvStatus GetInterfaceVersionString(NvShortString text);
    NvStatus GetDisplayDriverVersion(NvDisplayHandle display, NvDisplayDriverVersion* out);
    NvStatus SYS_GetDriverAndBranchVersion(uint32_t* version, NvShortString branch);
    NvStatus GetDisplayDriverMemoryInfo(NvDisplayHandle display, NvMemoryInfo* out);

    // [Section] enumeration
    NvStatus EnumNvidiaDisplayHandle(uint32_t index, NvDisplayHandle* out);
    NvStatus EnumPhysicalGPUs(NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus], uint32_t* count);
    NvStatus EnumLogicalGPUs(NvLogicalGpuHandle (&handles)[kNvMaxLogicalGpus], uint32_t* count);
    NvStatus GetPhysicalGPUsFromDisplay(NvDisplayHandle display,
                                        NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus], uint32_t* count);

    // [Section] identity (single values are preset to 0)
    NvStatus GPU_GetFullName(NvPhysicalGpuHandle gpu, NvShortString name);
    NvStatus GPU_GetPCIIdentifiers(NvPhysicalGpuHandle gpu, uint32_t* deviceId, uint32_t* subSystemId,
                                   uint32_t* revisionId, uint32_t* extDeviceId);
    NvStatus GPU_GetBusId(NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus GPU_GetBusSlotId(NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus GPU_GetIRQ(NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus GPU_GetVbiosVersionString(NvPhysicalGpuHandle gpu, NvShortString text);
    NvStatus GPU_GetCurrentPCIEDownstreamWidth(NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus GPU_GetPhysicalFrameBufferSize(NvPhysicalGpuHandle gpu, uint32_t* kilobytes);
    NvStatus GPU_GetGpuCoreCount(NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus GPU_GetShaderPipeCount(NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus GPU_GetPartitionCount(NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus GPU_GetMemoryBusInfo(NvPhysicalGpuHandle gpu, uint32_t* busWidth, uint32_t* location);
    NvStatus GPU_GetMemoryType(NvPhysicalGpuHandle gpu, uint32_t* code);

    // [Section] performance states and clocks
    NvStatus GPU_GetAllClockFrequencies(NvPhysicalGpuHandle gpu, uint32_t clockType, NvClockFrequencies* out);
    NvStatus GPU_GetPstates20(NvPhysicalGpuHandle gpu, NvPstates20Info* out);
    NvStatus GPU_GetPstatesInfoEx(NvPhysicalGpuHandle gpu, uint32_t inputFlags, NvPstatesInfo* out);
    NvStatus GPU_GetPstatesInfo(NvPhysicalGpuHandle gpu, NvPstatesInfo* out);
    NvStatus GPU_GetCurrentPstate(NvPhysicalGpuHandle gpu, int32_t* pstateId);
    NvStatus GPU_GetDynamicPstatesInfoEx(NvPhysicalGpuHandle gpu, NvDynamicPstatesInfo* out);
    NvStatus GPU_GetUsages(NvPhysicalGpuHandle gpu, NvGpuUsages* out);
    NvStatus GPU_GetVoltages(NvPhysicalGpuHandle gpu, NvVoltages* out);

    // [Section] thermal and cooling
    NvStatus GPU_GetThermalSettings(NvPhysicalGpuHandle gpu, uint32_t sensorIndex, NvThermalSettings* out,
                                    uint32_t structVersion = kNvThermalSettingsVer1);
    NvStatus GPU_GetTachReading(NvPhysicalGpuHandle gpu, uint32_t* rpm);
    NvStatus GPU_GetCoolerSettings(NvPhysicalGpuHandle gpu, uint32_t coolerIndex, NvCoolerSettings* out);

    // [Section] power and limits
    NvStatus GPU_GetPowerStatus(NvPhysicalGpuHandle gpu, NvPowerEntries* out);
    NvStatus GPU_GetPowerPolicies(NvPhysicalGpuHandle gpu, NvPowerPolicies* out);
    NvStatus GPU_GetPowerLimit(NvPhysicalGpuHandle gpu, NvPowerEntries* out);
    NvStatus GPU_SetPowerTarget(NvPhysicalGpuHandle gpu, uint32_t milliPercent);
    NvStatus GPU_GetLimitInfo(NvPhysicalGpuHandle gpu, NvLimitInfo* out);
    NvStatus GPU_GetLimitStatus(NvPhysicalGpuHandle gpu, uint32_t limitSet, NvLimitStatus* out);

    // [Section] illumination (attribute 0: logo brightness)
    NvStatus GPU_QueryIlluminationSupport(NvPhysicalGpuHandle gpu, uint32_t attribute, uint32_t* supported);
    NvStatus GPU_GetIllumination(NvPhysicalGpuHandle gpu, uint32_t attribute, uint32_t* level);
    NvStatus GPU_SetIllumination(NvPhysicalGpuHandle gpu, uint32_t attribute, uint32_t level);

private:
    template <typename Fn>
    Fn resolve(NvapiOp op) {
        return reinterpret_cast<Fn>(entryPoint(op));
    }
    NvStatus missingStatus() const;
    NvStatus callGpuValue(NvapiOp op, NvPhysicalGpuHandle gpu, uint32_t* value);
    NvStatus callGpuText(NvapiOp op, NvPhysicalGpuHandle gpu, char* text);
    NvStatus callPowerEntries(NvapiOp op, NvPhysicalGpuHandle gpu, NvPowerEntries* out);
    NvStatus callIllumination(NvapiOp op, NvIlluminationParams* params);

    const NvapiModuleApi& module_;
    void* dll_ = nullptr;
    NvapiFn_QueryInterface queryInterface_I = nullptr;
    // NOTE: the sensor reads run on two threads at once; entry points are
    // published atomically so neither sees a torn pointer.
    std::atomic<void*> entries_[NvapiOp_Count];
    std::string error_;
};

// Zeroes a record and writes its version word.
template <typename Record>
void nvapiPrepare(Record* record, uint32_t version) {
    static_assert(sizeof(Record) >= sizeof(uint32_t), "every NVAPI record starts with its version word");
    std::memset(record, 0, sizeof(Record));
    record->version = version;
}

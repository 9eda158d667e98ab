// Entry-point types of the NVAPI operations, shared by the driver layer and
// the simulated driver so that both sides agree on every argument list.
// NvapiFn_<operation> matches the NVAPI_OPERATION of the same name.
#pragma once

#include <cstdint>

#include "nvapi_structs.h"
#include "nvapi_types.h"

#ifndef NVAPI_CALL
#define NVAPI_CALL __cdecl
#endif

// The only export of the driver DLL.
typedef void*(NVAPI_CALL* NvapiFn_QueryInterface)(uint32_t id);

typedef NvStatus(NVAPI_CALL* NvapiFn_Initialize)();
typedef NvStatus(NVAPI_CALL* NvapiFn_Unload)();
typedef NvStatus(NVAPI_CALL* NvapiFn_GetInterfaceVersionString)(char* text);
typedef NvStatus(NVAPI_CALL* NvapiFn_GetDisplayDriverVersion)(NvDisplayHandle, NvDisplayDriverVersion*);
typedef NvStatus(NVAPI_CALL* NvapiFn_SYS_GetDriverAndBranchVersion)(uint32_t* version, char* branch);
typedef NvStatus(NVAPI_CALL* NvapiFn_GetDisplayDriverMemoryInfo)(NvDisplayHandle, NvMemoryInfo*);

typedef NvStatus(NVAPI_CALL* NvapiFn_EnumNvidiaDisplayHandle)(uint32_t index, NvDisplayHandle*);
typedef NvStatus(NVAPI_CALL* NvapiFn_EnumPhysicalGPUs)(NvPhysicalGpuHandle* handles, uint32_t* count);
typedef NvStatus(NVAPI_CALL* NvapiFn_EnumLogicalGPUs)(NvLogicalGpuHandle* handles, uint32_t* count);
typedef NvStatus(NVAPI_CALL* NvapiFn_GetPhysicalGPUsFromDisplay)(NvDisplayHandle,
                                                                 NvPhysicalGpuHandle* handles,
                                                                 uint32_t* count);

// One 32-bit answer about a GPU: bus, slot, IRQ, lanes, frame buffer KB,
// core, shader-pipe and partition counts, memory type code, fan RPM.
typedef NvStatus(NVAPI_CALL* NvapiFn_GpuValue)(NvPhysicalGpuHandle, uint32_t* value);
typedef NvStatus(NVAPI_CALL* NvapiFn_GpuText)(NvPhysicalGpuHandle, char* text);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetPCIIdentifiers)(NvPhysicalGpuHandle, uint32_t* deviceId,
                                                            uint32_t* subSystemId, uint32_t* revisionId,
                                                            uint32_t* extDeviceId);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetMemoryBusInfo)(NvPhysicalGpuHandle, uint32_t* busWidth,
                                                           uint32_t* location);

typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetAllClockFrequencies)(NvPhysicalGpuHandle, NvClockFrequencies*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetPstates20)(NvPhysicalGpuHandle, NvPstates20Info*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetPstatesInfoEx)(NvPhysicalGpuHandle, NvPstatesInfo*,
                                                           uint32_t inputFlags);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetPstatesInfo)(NvPhysicalGpuHandle, NvPstatesInfo*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetCurrentPstate)(NvPhysicalGpuHandle, int32_t* pstateId);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetDynamicPstatesInfoEx)(NvPhysicalGpuHandle, NvDynamicPstatesInfo*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetUsages)(NvPhysicalGpuHandle, NvGpuUsages*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetVoltages)(NvPhysicalGpuHandle, NvVoltages*);

typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetThermalSettings)(NvPhysicalGpuHandle, uint32_t sensorIndex,
                                                             NvThermalSettings*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetCoolerSettings)(NvPhysicalGpuHandle, uint32_t coolerIndex,
                                                            NvCoolerSettings*);

// Power status, power limit and power target set share one record.
typedef NvStatus(NVAPI_CALL* NvapiFn_GpuPowerEntries)(NvPhysicalGpuHandle, NvPowerEntries*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetPowerPolicies)(NvPhysicalGpuHandle, NvPowerPolicies*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetLimitInfo)(NvPhysicalGpuHandle, NvLimitInfo*);
typedef NvStatus(NVAPI_CALL* NvapiFn_GPU_GetLimitStatus)(NvPhysicalGpuHandle, NvLimitStatus*);

typedef NvStatus(NVAPI_CALL* NvapiFn_GpuIllumination)(NvIlluminationParams*);

#include "gpu_sensor_facade.h"

#include "probix.h"

const GpuSensorFacade kProbixGpuSensorFacade = {
    Probix::getNumGPUs,
    Probix::sortGPUsByBusId,
    Probix::getGPUBusId,
    Probix::getGPUName,
    Probix::getGPUBiosString,
    Probix::getGPUDriverVersion,
    Probix::getGPUMemoryType,
    Probix::getGPUMemorySize,
    Probix::getGPUNumCores,
    Probix::getGPUNumPartitions,
    Probix::getGPUNumShaderPipes,
    Probix::getGPUPCIIds,
    Probix::getGPUPowerPolicies,
    Probix::getGPUTemperatures,
    Probix::getGPUClocks,
    Probix::getGPUNumPStates,
    Probix::getGPUPState,
    Probix::getGPUCurrentPState,
    Probix::getGPUFanSpeed,
    Probix::getGPUUsage,
    Probix::getGPUVoltage,
    Probix::getGPUPowerUsage,
    Probix::getGPUPowerLimit,
    Probix::updateGPULimitingPolicies,
    Probix::getGPULimitingPolicy,
    Probix::isDisplayAdapterDetected,
    Probix::getPrimaryVendorId,
    Probix::getPrimaryDeviceId,
    Probix::getPrimarySubVendorId,
    Probix::getMainGPUName,
};

GpuSensorFacade g_gpu_sensor_facade = kProbixGpuSensorFacade;

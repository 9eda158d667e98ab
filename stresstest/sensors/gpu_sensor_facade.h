// The GPU-information library calls that the GPU sensor records make, as a
// table of function pointers: the program fills it with the Probix facade,
// tests swap in a fake machine. Argument meanings are those of Probix.
#pragma once

struct GpuSensorFacade {
    // [SECTION] Identity, read at detection
    int (*getNumGPUs)();
    bool (*sortGPUsByBusId)();
    int (*getGPUBusId)(int gpu);
    const char* (*getGPUName)(int gpu);
    const char* (*getGPUBiosString)(int gpu);
    const char* (*getGPUDriverVersion)(int gpu);
    const char* (*getGPUMemoryType)(int gpu);
    int (*getGPUMemorySize)(int gpu);   // MB
    int (*getGPUNumCores)(int gpu);
    int (*getGPUNumPartitions)(int gpu);
    int (*getGPUNumShaderPipes)(int gpu);
    bool (*getGPUPCIIds)(int gpu, int* vendor, int* device, int* sub_vendor, int* sub_device);
    bool (*getGPUPowerPolicies)(int gpu, float* min_percent, float* min2, float* max_percent,
                                float* max2, float* default_percent, float* default2);

    // [SECTION] Sensors, read again on every call
    bool (*getGPUTemperatures)(int gpu, float* core, float* board, float* memory,
                               float* power_supply);   // degrees C
    bool (*getGPUClocks)(int gpu, int type, float* core_mhz, float* memory_mhz);   // type 0 current, 1 base, 2 boost
    int (*getGPUNumPStates)(int gpu);
    bool (*getGPUPState)(int gpu, int n, int* id, float* core_mhz, float* memory_mhz,
                         float* shader_mhz, float* volts);
    bool (*getGPUCurrentPState)(int gpu, int* id, float* core_mhz, float* memory_mhz,
                                float* shader_mhz, float* volts);
    bool (*getGPUFanSpeed)(int gpu, float* percent, float* rpm);
    bool (*getGPUUsage)(int gpu, float* gpu_usage, float* frame_buffer_usage);   // percent
    bool (*getGPUVoltage)(int gpu, float* volts);
    bool (*getGPUPowerUsage)(int gpu, float* percent_tdp, float* milliwatts);
    bool (*getGPUPowerLimit)(int gpu, float* percent, float* milliwatts);
    bool (*updateGPULimitingPolicies)(int gpu);
    bool (*getGPULimitingPolicy)(int gpu, int j, int* active, char* name);   // name: 128 characters

    // [SECTION] Primary adapter
    bool (*isDisplayAdapterDetected)();
    int (*getPrimaryVendorId)();
    int (*getPrimaryDeviceId)();
    int (*getPrimarySubVendorId)();
    const char* (*getMainGPUName)();
};

// The Probix implementation.
extern const GpuSensorFacade kProbixGpuSensorFacade;

// What the records use; tests replace it and restore kProbixGpuSensorFacade.
extern GpuSensorFacade g_gpu_sensor_facade;

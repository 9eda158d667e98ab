#include "fake_gpu_machine.h"

#include "gpu_sensor_records.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

FakeGpuMachine g_fake_gpus;

namespace {

FakeGpu* gpuAt(int i)
{
    if (i < 0 || i >= static_cast<int>(g_fake_gpus.gpus.size()))
        return nullptr;
    return &g_fake_gpus.gpus[i];
}

template <typename T>
void put(T* out, T value)
{
    if (out)
        *out = value;
}

bool putPState(const FakePState& p, int* id, float* core, float* memory, float* shader,
               float* volts)
{
    put(id, p.id);
    put(core, p.core_mhz);
    put(memory, p.memory_mhz);
    put(shader, p.shader_mhz);
    put(volts, p.volts);
    return true;
}

// Power readings exist on boost GPUs only.
bool putPower(int i, float FakeGpu::*field, float* percent, float* milliwatts)
{
    FakeGpu* gpu = gpuAt(i);
    if (!gpu || !gpu->boost_mhz)
        return false;
    put(percent, gpu->*field);
    put(milliwatts, 1000.0f);
    return true;
}

const char* textOrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

const GpuSensorFacade kFakeFacade = {
    [] { return static_cast<int>(g_fake_gpus.gpus.size()); },
    [] {
        std::stable_sort(g_fake_gpus.gpus.begin(), g_fake_gpus.gpus.end(),
                         [](const FakeGpu& a, const FakeGpu& b) { return a.bus < b.bus; });
        return true;
    },
    [](int i) { return gpuAt(i) ? gpuAt(i)->bus : -1; },
    [](int i) { return gpuAt(i) ? gpuAt(i)->name.c_str() : nullptr; },
    [](int i) { return gpuAt(i) ? textOrNull(gpuAt(i)->bios) : nullptr; },
    [](int i) { return gpuAt(i) ? textOrNull(gpuAt(i)->driver) : nullptr; },
    [](int i) { return gpuAt(i) ? textOrNull(gpuAt(i)->memory_type) : nullptr; },
    [](int i) { return gpuAt(i) ? gpuAt(i)->memory_mb : 0; },
    [](int i) { return gpuAt(i) ? gpuAt(i)->cores : 0; },
    [](int i) { return gpuAt(i) ? gpuAt(i)->partitions : 0; },
    [](int i) { return gpuAt(i) ? gpuAt(i)->shader_pipes : 0; },
    [](int i, int* vendor, int* device, int* sub_vendor, int* sub_device) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->ids_ok)
            return false;
        put(vendor, gpu->vendor);
        put(device, gpu->device);
        put(sub_vendor, gpu->sub_vendor);
        put(sub_device, gpu->sub_device);
        return true;
    },
    [](int i, float* min_percent, float*, float* max_percent, float*, float*, float*) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || gpu->max_power_policy <= 0)
            return false;
        put(min_percent, 50.0f);
        put(max_percent, gpu->max_power_policy);
        return true;
    },
    [](int i, float* core, float* board, float*, float*) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->temperatures_ok)
            return false;
        if (gpu->slow_temperature_ms) {
            g_fake_gpus.in_slow_call = true;
            Sleep(static_cast<DWORD>(gpu->slow_temperature_ms));
            g_fake_gpus.in_slow_call = false;
        }
        g_fake_gpus.temperature_reads = g_fake_gpus.temperature_reads + 1;
        put(core, gpu->temperature);
        put(board, gpu->board_temperature);
        return true;
    },
    [](int i, int type, float* core, float* memory) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->clocks_ok)
            return false;
        if (type == 0) {
            put(core, gpu->core_mhz);
            put(memory, gpu->memory_mhz);
            return true;
        }
        const float clock = type == 1 ? gpu->base_mhz : gpu->boost_mhz;
        if (clock <= 0)
            return false;
        put(core, clock);
        put(memory, gpu->memory_mhz);
        return true;
    },
    [](int i) { return gpuAt(i) ? static_cast<int>(gpuAt(i)->pstates.size()) : 0; },
    [](int i, int n, int* id, float* core, float* memory, float* shader, float* volts) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || n < 0 || n >= static_cast<int>(gpu->pstates.size()))
            return false;
        return putPState(gpu->pstates[n], id, core, memory, shader, volts);
    },
    [](int i, int* id, float* core, float* memory, float* shader, float* volts) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->current_pstate_ok)
            return false;
        return putPState(gpu->current_pstate, id, core, memory, shader, volts);
    },
    [](int i, float* percent, float* rpm) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->fan_ok)
            return false;
        put(percent, gpu->fan_percent);
        put(rpm, gpu->fan_rpm);
        return true;
    },
    [](int i, float* usage, float* frame_buffer) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->usage_ok)
            return false;
        put(usage, gpu->load);
        put(frame_buffer, 10.0f);
        return true;
    },
    [](int i, float* volts) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->voltage_ok)
            return false;
        put(volts, gpu->volts);
        return true;
    },
    [](int i, float* percent, float* milliwatts) {
        return putPower(i, &FakeGpu::power_percent_tdp, percent, milliwatts);
    },
    [](int i, float* percent, float* milliwatts) {
        return putPower(i, &FakeGpu::power_target, percent, milliwatts);
    },
    [](int i) { return gpuAt(i) != nullptr; },
    [](int i, int j, int* active, char* name) {
        FakeGpu* gpu = gpuAt(i);
        if (!gpu || !gpu->limits_ok || j < 0 || j > 3)
            return false;
        put(active, gpu->limits[j]);
        if (name)
            snprintf(name, 128, "limit %d", j);
        return true;
    },
    [] { return g_fake_gpus.adapter_detected; },
    [] { return g_fake_gpus.primary_vendor; },
    [] { return g_fake_gpus.primary_device; },
    [] { return g_fake_gpus.primary_sub_vendor; },
    [] { return g_fake_gpus.main_gpu_name.c_str(); },
};

} // namespace

FakeGpuFacadeGuard::FakeGpuFacadeGuard() : m_saved(g_gpu_sensor_facade)
{
    g_fake_gpus = FakeGpuMachine();
    g_gpu_sensor_facade = kFakeFacade;
}

FakeGpuFacadeGuard::~FakeGpuFacadeGuard()
{
    freeGpuRecords();
    g_gpu_sensor_facade = m_saved;
}

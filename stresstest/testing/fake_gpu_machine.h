// A fake machine behind the GPU sensor facade for the tests of the GPU
// records and the main dialog: a table of GPUs whose every reading and every
// failing call a test sets directly.
#pragma once

#include "gpu_sensor_facade.h"

#include <string>
#include <vector>

struct FakePState {
    int id;
    float core_mhz, memory_mhz, shader_mhz, volts;
};

struct FakeGpu {
    std::string name;
    int bus = 0;
    int vendor = 0x10DE, device = 0x13C0, sub_vendor = 0x1462, sub_device = 0x3170;
    bool ids_ok = true;
    std::string memory_type, bios, driver;
    int memory_mb = 0, cores = 0, partitions = 0, shader_pipes = 0;
    float temperature = 0, board_temperature = 0;
    bool temperatures_ok = true;
    float load = 0;
    bool usage_ok = true;
    float fan_percent = 0, fan_rpm = 0;
    bool fan_ok = true;
    float core_mhz = 0, memory_mhz = 0;   // measured, clock type 0
    bool clocks_ok = true;
    float base_mhz = 0, boost_mhz = 0;    // clock types 1 and 2
    float max_power_policy = 0;           // percent
    float volts = 0;
    bool voltage_ok = true;
    float power_percent_tdp = 0, power_target = 0;
    std::vector<FakePState> pstates;
    FakePState current_pstate = {};
    bool current_pstate_ok = true;
    int limits[4] = {0, 0, 0, 0};
    bool limits_ok = true;
    int slow_temperature_ms = 0;          // a driver call that takes this long
};

struct FakeGpuMachine {
    std::vector<FakeGpu> gpus;
    bool adapter_detected = true;
    int primary_vendor = 0x10DE, primary_device = 0x13C0, primary_sub_vendor = 0x1462;
    std::string main_gpu_name = "NVIDIA GeForce GTX 980";
    volatile bool in_slow_call = false;
    volatile int temperature_reads = 0;
};

extern FakeGpuMachine g_fake_gpus;

// Installs the fake facade over an empty machine and frees the records while
// alive; the real facade comes back at the end.
class FakeGpuFacadeGuard {
public:
    FakeGpuFacadeGuard();
    ~FakeGpuFacadeGuard();

private:
    GpuSensorFacade m_saved;
};

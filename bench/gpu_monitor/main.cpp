// gpu_monitor_bench [seconds]: runs the stress-test program's GPU monitoring
// thread on four simulated NVIDIA GPUs (two boost GPUs, two older ones) at
// the default polling interval and prints the CPU time it takes per minute,
// then the CPU time of one poll of all four GPUs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state.h"
#include "gpu_monitor_thread.h"
#include "gpu_sensor_records.h"
#include "nvapi_sim_control.h"
#include "probix.h"

namespace {

nlohmann::json boostGpu(int bus)
{
    nlohmann::json gpu = nlohmann::json::parse(R"({"name": "GeForce GTX 980", "device_id": "0x13C010DE", "tach_rpm": 1250,
     "current_pstate": 0,
     "thermal": {"sensors": [{"target": 1, "current": 64}, {"target": 8, "current": 51}]},
     "coolers": {"list": [{"type": 1, "level": 40}]},
     "usages": {"2": 97, "6": 40},
     "pstates20": {"list": [{"id": 0, "clocks": [{"domain": 0, "type": 1, "khz": 135000, "max_khz": 1215000},
                                                 {"domain": 4, "type": 0, "khz": 3505000}],
                             "voltages": [{"domain": 0, "uv": 1187000}]}]},
     "clocks": {"current": {"0": 1215999, "4": 3505000}, "base": {"0": 1126000}, "boost": {"0": 1216000}},
     "voltages": [{"domain": 0, "uv": 1187000}],
     "power": {"status": {"list": [{"milli_percent": 85000, "mw": 140000}]},
               "limit": {"list": [{"milli_percent": 100000, "mw": 165000}]},
               "policies": {"list": [{"policy": 0, "min": 50000, "default": 100000, "max": 125000}]}},
     "limits": {"limit_set": 1, "mask": 2}})");
    gpu["bus"] = bus;
    return gpu;
}

nlohmann::json olderGpu(int bus)
{
    nlohmann::json gpu = nlohmann::json::parse(R"({"name": "GeForce GTX 580", "device_id": "0x108010DE",
     "tach_rpm": 2100, "current_pstate": 0,
     "thermal": {"sensors": [{"target": 1, "current": 81}]},
     "coolers": {"list": [{"type": 1, "level": 65}]},
     "usages": {"2": 99, "6": 55},
     "pstates": {"list": [{"id": 0, "clocks": [{"domain": 0, "khz": 772000}, {"domain": 4, "khz": 2004000},
                                               {"domain": 7, "khz": 1544000}],
                           "voltages": [{"domain": 0, "mv": 1025}]}]},
     "clocks": {"current": {"0": 772000, "4": 2004000}},
     "voltages": [{"domain": 0, "uv": 1025000}],
     "limits": {"limit_set": 1, "mask": 0}})");
    gpu["bus"] = bus;
    return gpu;
}

std::string fourGpuScenario()
{
    nlohmann::json scenario;
    scenario["driver"] = {{"version", 34452}, {"branch", "r343_00"}, {"adapter", "KOVA Sim Adapter"}};
    scenario["gpus"] = {boostGpu(1), olderGpu(2), boostGpu(3), olderGpu(4)};
    return scenario.dump();
}

// User plus kernel time of a thread, milliseconds.
double cpuMs(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return -1.0;
    const auto ticks = [](FILETIME t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: gpu_monitor_bench [seconds]\n");
        return 2;
    }
    NvapiSimControl sim;
    const std::string scenario = fourGpuScenario();
    if (!nvapiSimControlOpen(&sim) || sim.loadScenario(scenario.c_str()) != 0) {
        std::fprintf(stderr, "gpu_monitor_bench: the simulated NVIDIA driver is not beside the program\n");
        return 1;
    }
    Probix::getInstance();
    if (!Probix::startup(0, 0, 32, 32, 2, 1, 1) || !detectGpus()) {
        std::fprintf(stderr, "gpu_monitor_bench: no simulated GPU found\n");
        return 1;
    }

    const int interval = g_app.hardware_polling_interval;
    g_app.monitor_stop_requested = false;
    HANDLE thread = CreateThread(nullptr, 0, gpuMonitoringThread, nullptr, 0, nullptr);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    const double thread_ms = cpuMs(thread);
    g_app.monitor_stop_requested = true;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::printf("monitoring thread, %u GPUs, interval %d ms, over %d s: %.1f ms CPU per minute\n",
                g_app.gpu_count, interval, seconds, thread_ms * 60.0 / seconds);

    // The cost of one pass, from many back to back on this thread.
    // NOTE: thread times advance in clock ticks (10 ms under Wine), hence many
    // passes.
    const int passes = 5000;
    const double before = cpuMs(GetCurrentThread());
    for (int i = 0; i < passes; ++i)
        pollGpuSensors();
    const double per_pass = (cpuMs(GetCurrentThread()) - before) / passes;
    std::printf("one poll of all %u GPUs: %.3f ms CPU (%d polls back to back), %.1f ms per minute "
                "of polls at %d ms\n",
                g_app.gpu_count, per_pass, passes, per_pass * 60000.0 / monitoringPeriodMs(interval),
                interval);

    freeGpuRecords();
    Probix::shutdown();
    return 0;
}

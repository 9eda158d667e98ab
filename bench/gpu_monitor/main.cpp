// gpu_monitor_bench [seconds]: runs the stress-test program's GPU monitoring
// thread on four simulated NVIDIA GPUs (two boost GPUs, two older ones) at
// the default polling interval and prints the CPU time it takes per minute,
// then the CPU time of one poll of all four GPUs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state.h"
#include "gpu_monitor_thread.h"
#include "gpu_sensor_records.h"
#include "nvapi_sim_control.h"
#include "probix.h"

namespace {

// The shipped two-GPU scenario (a boost GPU and an older one) with each GPU
// twice, on buses of their own; empty when the file cannot be read.
std::string fourGpuScenario()
{
    std::ifstream file(NVAPI_SIM_SCENARIOS_DIR "/two_nvidia_gpus.json");
    nlohmann::json scenario = nlohmann::json::parse(file, nullptr, false);
    if (scenario.is_discarded() || !scenario.contains("gpus"))
        return std::string();
    nlohmann::json gpus = scenario["gpus"];
    for (nlohmann::json gpu : scenario["gpus"]) {
        gpu["bus"] = gpu.value("bus", 0) + 10;
        gpus.push_back(gpu);
    }
    scenario["gpus"] = gpus;
    scenario["logical_gpus"] = gpus.size();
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
    if (scenario.empty() || !nvapiSimControlOpen(&sim) || sim.loadScenario(scenario.c_str()) != 0) {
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

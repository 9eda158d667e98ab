// vantix_poll_bench: driver calls per poll of KOVA Vantix with four
// simulated NVIDIA GPUs: detection, then 20 refreshes of every GPU in this
// process through the utility's own refresh, counted by the simulated
// driver beside it.
// vantix_poll_bench scenario <file>: writes the four-GPU scenario, for
// cpu_per_minute.sh, which measures the running program's CPU time.
#include <windows.h>

#include <cstdio>
#include <string>

#include "gpu_detection.h"
#include "monitor_state.h"
#include "nvapi_sim_control.h"
#include "probix.h"

namespace {

const char kGpu[] = R"({"name": "GeForce GTX 680", "vbios": "80.04.09.00.01", "bus": %d, "irq": 16,
  "pcie_width": 16, "frame_buffer_kb": 2097152, "cores": 1536, "memory_bus_width": 256, "memory_location": 1,
  "memory_type": 8, "current_pstate": 0, "device_id": "0x118010DE", "subsystem_id": "0x28401462",
  "thermal": {"sensors": [{"target": 1, "current": {"sequence": %s}}, {"target": 8, "current": 50}]},
  "coolers": {"list": [{"type": 1, "level": 40}]}, "tach_rpm": 1500, "usages": {"2": {"sequence": %s}, "6": 41},
  "pstates20": {"list": [{"id": 0, "clocks": [{"domain": 0, "type": 0, "khz": 1006000},
     {"domain": 4, "type": 0, "khz": 1502000}], "voltages": [{"domain": 0, "uv": 1175000}]},
     {"id": 8, "clocks": [{"domain": 0, "type": 0, "khz": 324000}], "voltages": [{"domain": 0, "uv": 987000}]}]},
  "clocks": {"current": {"0": {"sequence": %s}, "4": 1502000}, "base": {"0": 1006000}, "boost": {"0": 1058000}},
  "voltages": [{"domain": 0, "uv": 1175000}],
  "power": {"status": {"list": [{"milli_percent": 85000, "mw": 165000}]},
            "limit": {"list": [{"milli_percent": 100000, "mw": 195000}]},
            "policies": {"list": [{"policy": 0, "min": 32000, "default": 100000, "max": 132000}]}},
  "limits": {"limit_set": 1, "mask": 1},
  "memory_info": {"dedicated_kb": 2097152, "available_kb": 2097152, "current_available_kb": 1572864}})";

const int kGpus = 4;
const int kRefreshes = 20;

// Values that change at every read, as a working card's do, so every poll
// has texts to redraw.
std::string changing(int low, int step, int count) {
    std::string list = "[";
    for (int k = 0; k < count; ++k)
        list += (k ? ", " : "") + std::to_string(low + (k % 2 ? step : 0) + k % 7);
    return list + "]";
}

std::string scenario() {
    std::string gpus;
    const std::string temperatures = changing(60, 5, 600);
    const std::string loads = changing(80, 10, 600);
    const std::string clocks = changing(1006000, 52000, 600);
    for (int k = 0; k < kGpus; ++k) {
        static char gpu[sizeof kGpu + 32 * 1024];
        std::snprintf(gpu, sizeof gpu, kGpu, k + 1, temperatures.c_str(), loads.c_str(), clocks.c_str());
        gpus += (k ? ",\n" : "") + std::string(gpu);
    }
    return R"({"driver": {"version": 34452, "branch": "r343_00"}, "logical_gpus": 4, "gpus": [)" + gpus + "]}";
}

bool callsPerPoll(const std::string& text) {
    NvapiSimControl sim{};
    if (!nvapiSimControlOpen(&sim) || sim.loadScenario(text.c_str()) != 0) {
        std::printf("the simulated driver is not beside the benchmark\n");
        return false;
    }
    Probix::getInstance();
    if (!Probix::startup(0, 0, 32, 32, 4, 2, 1) || !detectGpus()) {
        std::printf("no GPU detected\n");
        return false;
    }
    sim.resetCounts();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int k = 0; k < kRefreshes; ++k)
        updateSensors();
    QueryPerformanceCounter(&end);
    const double ms = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
    std::printf("GPUs: %u\n", g_monitor.numGpus);
    std::printf("driver calls per poll (all GPUs): %.1f\n", static_cast<double>(sim.callCount(0)) / kRefreshes);
    std::printf("driver calls per poll per GPU: %.1f\n", static_cast<double>(sim.callCount(0)) / kRefreshes / kGpus);
    std::printf("time per poll in this process: %.3f ms\n", ms / kRefreshes);
    Probix::shutdown();
    return true;
}

bool writeScenario(const char* path, const std::string& text) {
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    std::fputs(text.c_str(), out);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = scenario();
    if (argc > 2 && std::string(argv[1]) == "scenario")
        return writeScenario(argv[2], text) ? 0 : 1;
    return callsPerPoll(text) ? 0 : 1;
}

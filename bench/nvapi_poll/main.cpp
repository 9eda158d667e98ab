// nvapi_poll_bench [polls]: starts the GPU-information library on the
// simulated NVIDIA driver (beside this program) and times the sensor poll
// the stress-test program's monitoring thread makes for each GPU.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "nvapi_sim_control.h"
#include "probix.h"

namespace {

// A boost GPU (P-states 2.0, base and boost clocks, power policies) and an
// older one that answers with the older P-state query only.
const char* const kScenario = R"({
  "driver": {"version": 34452, "branch": "r343_00", "adapter": "KOVA Sim Adapter"},
  "gpus": [
    {"name": "GeForce GTX 980", "bus": 1, "device_id": "0x13C010DE", "tach_rpm": 1250, "current_pstate": 0,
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
     "limits": {"limit_set": 1, "mask": 2}},
    {"name": "GeForce GTX 580", "bus": 2, "device_id": "0x108010DE", "tach_rpm": 2100, "current_pstate": 0,
     "thermal": {"sensors": [{"target": 1, "current": 81}]},
     "coolers": {"list": [{"type": 1, "level": 65}]},
     "usages": {"2": 99, "6": 55},
     "pstates": {"list": [{"id": 0, "clocks": [{"domain": 0, "khz": 772000}, {"domain": 4, "khz": 2004000},
                                               {"domain": 7, "khz": 1544000}],
                           "voltages": [{"domain": 0, "mv": 1025}]}]},
     "clocks": {"current": {"0": 772000, "4": 2004000}},
     "voltages": [{"domain": 0, "uv": 1025000}],
     "limits": {"limit_set": 1, "mask": 0}}
  ]
})";

// Whether the monitoring thread treats GPU i as a boost GPU.
bool isBoostGpu(int i) {
    // Zeroed first, so the > 0 tests below reject any figure a query left unset. A GPU counts as
    // boost only when all three queries succeed and all three figures are positive.
    float base = 0, boost = 0, maxPercent = 0;
    // The && chain stops at the first failing query, so a GPU with no base clock answers after one
    // call. Kind 1 fills base here and kind 2 fills boost.
    return Probix::getGPUClocks(i, 1, &base, nullptr) && Probix::getGPUClocks(i, 2, &boost, nullptr) &&
           Probix::getGPUPowerPolicies(i, nullptr, nullptr, &maxPercent, nullptr, nullptr, nullptr) &&
           maxPercent > 0 && base > 0 && boost > 0;
}

// One sensor poll of GPU i, as the monitoring thread makes it.
void pollGpu(int i, bool boost) {
    // The same outputs are reused by every query and their values are dropped, because only the
    // time and the number of driver calls are measured.
    float a = 0, b = 0, c = 0, d = 0;
    int id = 0, active = 0;
    char name[128];
    // Called ahead of the four per-slot reads, in the monitoring thread's order. Slots 0 to 3 are
    // read each poll whatever the GPU reports.
    Probix::updateGPULimitingPolicies(i);
    for (int j = 0; j < 4; ++j)
        Probix::getGPULimitingPolicy(i, j, &active, name);
    Probix::getGPUTemperatures(i, &a, &b, nullptr, nullptr);
    Probix::getGPUUsage(i, &a, nullptr);
    Probix::getGPUFanSpeed(i, &a, &b);
    Probix::getGPUPCIIds(i, &id, nullptr, nullptr, nullptr);
    // Kind 0 is read on every GPU; kinds 1 and 2 are read only in the boost branch below.
    Probix::getGPUClocks(i, 0, &a, &b);
    Probix::getGPUVoltage(i, &a);
    // The two branches make different calls, so calls per poll differ between boost and older
    // GPUs. The printed figure shows that difference rather than hiding it.
    if (boost) {
        Probix::getGPUClocks(i, 1, &a, &b);
        Probix::getGPUClocks(i, 2, &a, &b);
        Probix::getGPUPowerUsage(i, &a, &b);
        Probix::getGPUPowerLimit(i, &a, &b);
    } else {
        // id is reused as an output here, after getGPUPCIIds has already filled it.
        Probix::getGPUCurrentPState(i, &id, &a, &b, &c, &d);
    }
}

// Turns a counter difference into seconds. For example, 3,000,000 ticks at a frequency of
// 10,000,000 gives 0.3 s. The frequency is fixed while the system runs, so asking again on each
// call gives the same value.
double seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so such text and negative counts both reach the
    // usage message. With no argument the count is 2000.
    const int polls = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (polls <= 0) {
        std::fprintf(stderr, "usage: nvapi_poll_bench [polls]\n");
        return 2;
    }
    NvapiSimControl sim;
    // A failed open or a non-zero result from loadScenario ends the run with exit code 1, before
    // the library is started.
    if (!nvapiSimControlOpen(&sim) || sim.loadScenario(kScenario) != 0) {
        std::fprintf(stderr, "nvapi_poll_bench: the simulated NVIDIA driver is not beside the program\n");
        return 1;
    }
    Probix::getInstance();
    if (!Probix::startup(0, 0, 32, 32, 2, 1, 1)) {
        std::fprintf(stderr, "nvapi_poll_bench: the library did not start\n");
        return 1;
    }
    // After sorting, GPU indices follow bus order, so index 0 is the scenario's bus-1 GPU.
    Probix::sortGPUsByBusId();
    std::printf("full sensor poll per GPU, %d polls each (simulated driver)\n", polls);
    for (int i = 0; i < Probix::getNumGPUs(); ++i) {
        // Decided once per GPU, outside the timed loop, so the queries in isBoostGpu are not
        // timed.
        const bool boost = isBoostGpu(i);
        pollGpu(i, boost);  // warm: entry points resolved
        // Reset after the warm poll and the isBoostGpu queries, so callCount(0) covers only the
        // timed polls.
        sim.resetCounts();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        for (int n = 0; n < polls; ++n)
            pollGpu(i, boost);
        QueryPerformanceCounter(&end);
        // Average driver calls per poll. For example, 30,000 counted calls over 2,000 polls gives
        // 15.0.
        const double calls = static_cast<double>(sim.callCount(0)) / polls;
        // Microseconds per poll: seconds × 1e6 / polls. The per-call figure printed next divides
        // this by calls.
        const double micros = seconds(start, end) * 1e6 / polls;
        std::printf("GPU %d %-24s %-6s %5.1f driver calls  %8.2f us per poll  %6.2f us per call\n", i,
                    Probix::getGPUName(i), boost ? "boost" : "older", calls, micros, micros / calls);
    }
    Probix::shutdown();
    return 0;
}

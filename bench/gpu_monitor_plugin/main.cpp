// gpu_monitor_plugin_bench [updates]: loads the GPU monitor plug-in as the
// host does, with 1 to 8 simulated NVIDIA GPUs and then 1 to 8 simulated AMD
// (Overdrive 6) GPUs, and prints for each count the driver calls and the
// microseconds that one update_dynamic_data costs per GPU.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gpu_monitor.h"
#include "nvapi_sim_control.h"
#include "plugin_host.h"
#include "sim_adl_control.h"

namespace {

// File name of the plug-in DLL that each `measure` call loads and unloads again.
const char kPluginFile[] = "plugin_vexa3d_gpu_monitor_kosm_x64.dll";
// Each ADL_ENTRY line of the included list expands to its name as a string, so the array holds one
// name per listed entry point; `adl_calls` sums the simulator's counts over exactly these names,
// and a call to any entry point not in the list goes uncounted.
const char* const kAdlExports[] = {
#define ADL_ENTRY(name, type, required) #name,
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
};

// The scenario lists `gpus` identical boards that differ only in bus number, which runs from 1:
// for gpus = 3 the buses are 1, 2 and 3. A separator goes before every entry but the first, so the
// array stays valid JSON.
std::string nvidia_scenario(int gpus) {
  std::string text = "{\"driver\": {\"version\": 34452, \"branch\": \"r343_00\"}, \"gpus\": [";
  for (int i = 0; i < gpus; ++i) {
    if (i) text += ", ";
    text += "{\"name\": \"GeForce GTX 980\", \"bus\": " + std::to_string(i + 1) +
            ", \"device_id\": \"0x13C010DE\", \"tach_rpm\": 1250,"
            " \"thermal\": {\"sensors\": [{\"target\": 1, \"current\": 60}, {\"target\": 8, \"current\": 40}]},"
            " \"coolers\": {\"list\": [{\"type\": 1, \"level\": 40}]},"
            " \"utilization\": [{\"present\": 1, \"percent\": 97}, {\"present\": 1, \"percent\": 40}],"
            " \"clocks\": {\"current\": {\"0\": 1215999, \"4\": 3505000}, \"base\": {\"0\": 1126000},"
            " \"boost\": {\"0\": 1216000}},"
            " \"power\": {\"status\": {\"list\": [{\"milli_percent\": 85000, \"mw\": 140000}]}},"
            " \"limits\": {\"limit_set\": 1, \"mask\": 2}}";
  }
  return text + "]}";
}

// Adapter index counts from 0 and bus from 1, so with gpus = 2 the adapters are (index 0, bus 1)
// and (index 1, bus 2); everything else is the same for each adapter.
std::string amd_scenario(int gpus) {
  std::string text = "{\"adapters\": [";
  for (int i = 0; i < gpus; ++i) {
    if (i) text += ", ";
    text += "{\"index\": " + std::to_string(i) + ", \"bus\": " + std::to_string(i + 1) +
            ", \"udid\": \"PCI_VEN_1002&DEV_6798&SUBSYS_3000174B\", \"name\": \"AMD Radeon HD 7900 Series\","
            " \"overdrive\": {\"version\": 6}, \"temperature\": 58000, \"fan_percent\": 40, \"fan_rpm\": 1500,"
            " \"activity\": {\"engine_clock\": 92500, \"memory_clock\": 137500, \"percent\": 99},"
            " \"power_control\": {\"current\": 0, \"default\": 0}}";
  }
  return text + "]}";
}

// Total calls over all listed entry points, read after `sim_adl::resetCounters` so that only the
// timed updates are counted.
uint64_t adl_calls() {
  uint64_t total = 0;
  for (const char* name : kAdlExports) total += static_cast<uint64_t>(sim_adl::callCount(name));
  return total;
}

// `active` is summed with `+=` in `measure`, so each row starts from a new value-initialised
// Figures.
struct Figures {
  uint64_t active = 0;
  double calls_per_gpu = 0.0;
  double us_per_gpu = 0.0;
};

// Loads the plug-in, refreshes `updates` times and unloads it; the callers
// have put the scenario in place.
template <class CountCalls, class ResetCalls>
bool measure(int updates, CountCalls count_calls, ResetCalls reset_calls, Figures* figures) {
  kova_host::PluginHost host;
  if (!host.load(kPluginFile) || !host.initialize()) return false;
  GpuMonitor* monitor = static_cast<GpuMonitor*>(host.get_plugin());
  // Adds up the `active` values of the monitor's GPUs; this sum is later the divisor for both
  // figures.
  for (uint64_t i = 0; i < monitor->get_num_gpus(); ++i) figures->active += monitor->get_gpu_data(i)->active;
  // With no active GPU the divisions below would be by zero, so the row fails instead.
  if (figures->active == 0) return false;
  // The first update runs before the counters are reset and the clock starts, so whatever it does
  // differently stays out of both figures.
  monitor->update_dynamic_data();  // warm-up
  reset_calls();
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int u = 0; u < updates; ++u) monitor->update_dynamic_data();
  QueryPerformanceCounter(&end);
  const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  // GPU-updates in the run: for example 2000 updates with 4 active GPUs give 8000, and 40000
  // counted calls over them give 5.0 calls per GPU per update.
  const double per_gpu_update = static_cast<double>(updates) * static_cast<double>(figures->active);
  figures->calls_per_gpu = static_cast<double>(count_calls()) / per_gpu_update;
  figures->us_per_gpu = seconds * 1e6 / per_gpu_update;
  // A failed unload fails the row even though the figures were already filled in.
  return host.unload();
}

}  // namespace

int main(int argc, char** argv) {
  // `atoi` returns 0 for text that is not a number, which the range check below rejects.
  const int updates = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (updates < 1 || updates > 10000000) {
    std::fprintf(stderr, "usage: gpu_monitor_plugin_bench [updates, 1 to 10000000]\n");
    return 2;
  }
  NvapiSimControl nv = {};
  if (!nvapiSimControlOpen(&nv)) {
    std::fprintf(stderr, "gpu_monitor_plugin_bench: the simulated NVIDIA driver is not beside the program\n");
    return 1;
  }
  // `adl_pin` lives until `main` returns, across both the NVIDIA and the AMD loops.
  sim_adl::Pin adl_pin;
  std::printf("GPU monitor plug-in: one update_dynamic_data, %d updates per row\n", updates);
  std::printf("%-8s %5s %6s %16s %14s\n", "vendor", "GPUs", "active", "calls/GPU/update", "us/GPU/update");
  for (int gpus = 1; gpus <= 8; ++gpus) {
    // A scenario the simulated driver rejects ends the run with status 1 and no message.
    if (nv.loadScenario(nvidia_scenario(gpus).c_str()) != 0) return 1;
    Figures f;
    // The lambdas capture `nv` by reference, so each row reads and resets the same control's
    // counters.
    if (!measure(updates, [&] { return static_cast<uint64_t>(nv.callCount(0)); }, [&] { nv.resetCounts(); }, &f)) {
      std::fprintf(stderr, "gpu_monitor_plugin_bench: no simulated NVIDIA GPU found\n");
      return 1;
    }
    std::printf("%-8s %5d %6llu %16.1f %14.2f\n", "NVIDIA", gpus, static_cast<unsigned long long>(f.active),
                f.calls_per_gpu, f.us_per_gpu);
  }
  // Clears the NVIDIA board list before the AMD rows, so the simulated NVIDIA driver lists no GPUs
  // while they run; the result is not checked.
  nv.loadScenario("{\"gpus\": []}");
  for (int gpus = 1; gpus <= 8; ++gpus) {
    sim_adl::setScenario(amd_scenario(gpus));
    Figures f;
    // Plain functions serve as the counter callbacks here, in place of the lambdas used in the
    // NVIDIA rows.
    if (!measure(updates, adl_calls, sim_adl::resetCounters, &f)) {
      std::fprintf(stderr, "gpu_monitor_plugin_bench: no simulated AMD GPU found\n");
      return 1;
    }
    std::printf("%-8s %5d %6llu %16.1f %14.2f\n", "AMD", gpus, static_cast<unsigned long long>(f.active),
                f.calls_per_gpu, f.us_per_gpu);
  }
  return 0;
}

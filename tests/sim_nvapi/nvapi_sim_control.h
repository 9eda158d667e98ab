// What tests and benchmarks reach of the simulated NVIDIA driver beyond the
// real interface: its scenario and its call counters. Resolved from the
// driver DLL the process has loaded (or loads now).
#pragma once

#include <cstdint>

// Environment variable naming the scenario file.
#define NVAPI_SIM_SCENARIO_ENV "KOVA_NVAPI_SCENARIO"

struct NvapiSimControl {
  // Calls of the operation with this interface id; id 0 gives all calls.
  uint32_t (*callCount)(uint32_t id);
  // Calls of nvapi_QueryInterface.
  uint32_t (*queryCount)();
  void (*resetCounts)();
  // Replaces the scenario with a JSON text (null: back to the file named by
  // the environment variable). 0 on success.
  int (*loadScenario)(const char* json);
  const char* (*lastError)();
  // Last power target (thousandths of a percent) and illumination level
  // set on GPU number i, in enumeration order.
  uint32_t (*powerTarget)(uint32_t gpu);
  uint32_t (*illumination)(uint32_t gpu);
};

// Fills control from the simulated driver; false when the DLL is not the
// simulator or cannot be loaded.
bool nvapiSimControlOpen(NvapiSimControl* control);

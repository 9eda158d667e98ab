/*
 * Looks up the simulated NVAPI DLL for this process's bitness and fills an NvapiSimControl with
 * pointers to its test-control exports.
 */
#include "nvapi_sim_control.h"

#include <windows.h>

namespace {

template <typename Fn>
bool resolve(HMODULE dll, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  return *out != nullptr;
}

}  // namespace

bool nvapiSimControlOpen(NvapiSimControl* control) {
  const char* name = sizeof(void*) == 8 ? "nvapi64.dll" : "nvapi.dll";
  HMODULE dll = GetModuleHandleA(name);
  // Reuses an already loaded module before loading it.
  if (!dll) dll = LoadLibraryA(name);
  if (!dll) return false;
  // The && chain stops at the first missing export, leaving later fields unassigned.
  return resolve(dll, "nvapi_sim_call_count", &control->callCount) &&
         resolve(dll, "nvapi_sim_query_count", &control->queryCount) &&
         resolve(dll, "nvapi_sim_reset_counts", &control->resetCounts) &&
         resolve(dll, "nvapi_sim_load_scenario", &control->loadScenario) &&
         resolve(dll, "nvapi_sim_last_error", &control->lastError) &&
         resolve(dll, "nvapi_sim_power_target", &control->powerTarget) &&
         resolve(dll, "nvapi_sim_illumination", &control->illumination);
}

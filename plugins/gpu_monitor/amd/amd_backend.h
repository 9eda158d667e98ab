// The GPU monitor's AMD back end: binds the AMD Display Library by name,
// finds the active AMD adapters (one record each) and reads their
// values through Overdrive 5 or Overdrive 6.
#pragma once

#include <cstdint>

#include "adl/adl_library.h"
#include "display_devices.h"
#include "gpu_data.h"

class AmdBackend {
 public:
  explicit AmdBackend(const adl::ModuleCalls& calls = adl::kWin32ModuleCalls);
  ~AmdBackend();
  AmdBackend(const AmdBackend&) = delete;
  AmdBackend& operator=(const AmdBackend&) = delete;

  // Loads and starts the library and appends a record per active AMD
  // adapter. False (library released, no record) when the library is
  // missing, lacks a required entry point, does not start or reports no
  // adapter. `log` gets the adapter-count line.
  bool amd_detect_gpus(GpuList* gpus, const DisplayDeviceTable& displays, uint64_t* active_count,
              void (*log)(void* context, int adapters), void* log_context);
  // Frees the adapter buffer, stops and unloads the library.
  void amd_release();

  bool is_loaded() const { return m_module != nullptr; }
  int adapter_count() const { return m_adapter_count; }

  // Readers chosen by the record's Overdrive version (6, else 5); false,
  // fields unchanged, when an entry point is missing or the library fails.
  bool amd_read_temperature(GpuData* gpu);
  bool amd_read_usage(GpuData* gpu);
  bool amd_read_clocks(GpuData* gpu);
  bool amd_read_fan(GpuData* gpu);
  bool amd_read_power(GpuData* gpu);  // Overdrive 6 only

 private:
  bool bind();
  void fill_record(GpuData* gpu, const adl::AdapterInfo& adapter, const DisplayDeviceTable& displays,
                   const GpuList& gpus);
  void read_memory(GpuData* gpu);
  void read_overdrive_version(GpuData* gpu);
  bool od6_thermal_caps(int adapter, int* caps);
  // Engine and memory clocks (10 kHz units) and activity percent, from the
  // Overdrive 6 current status or the Overdrive 5 activity.
  struct Activity {
    int engine_clock, memory_clock, percent;
  };
  bool read_activity(const GpuData& gpu, Activity* activity);

  const adl::ModuleCalls& m_calls;
  HMODULE m_module = nullptr;
  bool m_started = false;
  AdlEntryPoints m_entry;
  int m_adapter_count = 0;
  adl::AdapterInfo* m_adapters = nullptr;
};

// AMD's driver text from the record's registry values ("Catalyst ...").
void amd_driver_text(GpuData* gpu);

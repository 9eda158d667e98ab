// The GPU monitor's NVIDIA back end: finds the NVIDIA GPUs through NVAPI,
// fills their records, and reads their live values, power and lighting.
// Every operation on a record without an NVIDIA handle returns false
// without a driver call.
#pragma once

#include <cstdint>

#include "display_devices.h"
#include "gpu_data.h"
#include "nvapi_driver.h"

class NvBackend {
 public:
  explicit NvBackend(const NvapiModuleApi& module = nvapiWin32ModuleApi());
  ~NvBackend();
  NvBackend(const NvBackend&) = delete;
  NvBackend& operator=(const NvBackend&) = delete;

  // Starts the driver and appends one record per physical GPU; false (no
  // record) when the driver does not start.
  bool nv_detect_gpus(GpuList* gpus, const DisplayDeviceTable& displays, uint64_t* active_count);
  // Unloads the driver and forgets the handles.
  void release();

  const char* branch() const { return m_branch; }
  uint64_t driver_version() const { return m_driver_version; }
  uint32_t handle_count() const { return m_handle_count; }
  // The driver's whole handle of a record; null for none.
  NvPhysicalGpuHandle handle_of(const GpuData& gpu) const;

  bool nv_read_usages(GpuData* gpu);
  bool nv_read_fan(GpuData* gpu);
  bool nv_read_temperatures(GpuData* gpu);
  bool nv_read_voltage(GpuData* gpu);
  bool nv_read_pstates(GpuData* gpu);
  bool nv_read_power(GpuData* gpu);
  bool nv_read_limits(GpuData* gpu);
  bool nv_read_memory_info(GpuData* gpu);
  bool nv_read_ram_type(GpuData* gpu);
  bool nv_read_bios_version(GpuData* gpu);
  bool nv_read_fullname(GpuData* gpu);
  // The current graphics and memory clocks.
  bool read_current_clocks(GpuData* gpu);

  // Percent of the default power limit, sent as thousandths; true when the
  // driver accepts it. NaN, infinities and negatives are refused.
  bool set_power_target(GpuData* gpu, float percent);
  bool is_illumination_supported(const GpuData& gpu);
  // The level is clamped to 0..100; NaN is refused.
  bool set_illumination_level(const GpuData& gpu, float level);
  bool get_illumination_level(const GpuData& gpu, float* level);

  NvapiDriver& driver() { return m_driver; }

 private:
  void read_driver_version();
  void fill_record(GpuData* gpu, uint32_t handle_index, const DisplayDeviceTable& displays, const GpuList& gpus);
  void read_pci_ids(GpuData* gpu);
  void read_detection_clocks(GpuData* gpu);
  void apply_database_row(GpuData* gpu);

  NvapiDriver m_driver;
  bool m_started = false;
  char m_branch[128];
  uint64_t m_driver_version = 0;
  NvPhysicalGpuHandle m_handles[kNvMaxPhysicalGpus];
  uint32_t m_handle_count = 0;
};

// Names of the driver's memory-type and memory-location codes.
const char* nv_memory_type_name(uint32_t code);
const char* nv_memory_location_name(uint32_t code);

// The refresh of the records' live values from the drivers.
#include "gpu_monitor_kosm.h"
#include "srw_lock_guard.h"

namespace {
const uint64_t kNvidiaVendor = 0x10DE;
const uint64_t kAmdVendor = 0x1002;
}  // namespace

bool GpuMonitorKOSM::update_clocks(u64 gpu) {
  GpuData* record = m_gpus.at(gpu);
  if (!record) return false;
  if (record->vendor_id == kNvidiaVendor) return m_nvidia.read_current_clocks(record);
  if (record->vendor_id == kAmdVendor) return m_amd.amd_read_clocks(record);
  return false;
}

bool GpuMonitorKOSM::update_driver_records() {
  const u64 count = m_gpus.size();
  if (count == 0) return false;
  for (u64 i = 0; i < count; ++i) {
    GpuData* gpu = m_gpus.at(i);
    if (!gpu->active) continue;
    update_clocks(i);
    if (gpu->vendor_id == kNvidiaVendor) {
      m_nvidia.nv_read_usages(gpu);
      m_nvidia.nv_read_temperatures(gpu);
      m_nvidia.nv_read_fan(gpu);
      m_nvidia.nv_read_power(gpu);
      m_nvidia.nv_read_limits(gpu);
    } else if (gpu->vendor_id == kAmdVendor) {
      m_amd.amd_read_usage(gpu);
      m_amd.amd_read_temperature(gpu);
      m_amd.amd_read_fan(gpu);
      if (gpu->overdrive_version == 6) m_amd.amd_read_power(gpu);
    }
    if (gpu->has_temperature) add_temperature_sample(i, gpu->core_temp);
  }
  return true;
}

// While a hardware-monitor block is connected its values replace the
// drivers'. A connected list whose block has gone away is still refreshed
// from it: the read clears the values and picks the block up again once its
// tool publishes it anew.
bool GpuMonitorKOSM::update_dynamic_data() {
  SrwExclusiveGuard lock(&m_update_lock);
  u64 shm_gpus = 0;
  shm_get_num_gpus(&shm_gpus);
  const u32 signature = m_shm_signature.load();
  const bool from_shm = shm_gpus > 0 || (m_gpu_list_from_shm && signature != 0);
  return from_shm ? shm_update_records(signature) : update_driver_records();
}

// The plug-in's side of the hardware-monitor shared memory: connecting, the
// GPU list built from a block, the value getters and the refresh of the
// records from the block.
#include <cstring>

#include "gpu_monitor_kosm.h"
#include "hw_monitor_shm.h"
#include "srw_lock_guard.h"
#include "whole_reading.h"

namespace {

// A reading, with 0 written first so that a failed call leaves no stale value.
bool read_value(uint64_t gpu, HwMonitorValue which, float* value) {
  if (!value) return false;
  *value = 0.0f;
  return hw_monitor_shm().value(gpu, which, value);
}

bool read_limit(uint64_t gpu, HwMonitorValue which, int* value) {
  if (!value) return false;
  *value = 0;
  float limit = 0.0f;
  if (!hw_monitor_shm().value(gpu, which, &limit)) return false;
  // NOTE: the block is written by another process: NaN or a huge value
  // must not reach a plain conversion.
  *value = whole_reading(limit);
  return true;
}

}  // namespace

bool GpuMonitorKOSM::shm_connect(u32 signature) {
  m_shm_signature = signature;
  if (!shm_open(signature)) {
    m_shm_signature = 0;
    return false;
  }
  const bool read = shm_read(signature);
  shm_build_gpu_list();
  return read;
}

bool GpuMonitorKOSM::shm_disconnect() {
  m_shm_signature = 0;
  shm_close();
  hw_monitor_shm().free_records();
  return true;
}

bool GpuMonitorKOSM::shm_open(u32 signature) { return hw_monitor_shm().open(signature); }

bool GpuMonitorKOSM::shm_close() { return hw_monitor_shm().close(); }

bool GpuMonitorKOSM::shm_read(u32 signature) { return hw_monitor_shm().read(signature); }

// The list is the tool's GPUs while the value records hold any. With none
// left (a first read that failed, a block listing no GPU, a closed block) it
// is the drivers' GPUs again, kept aside while the tool's were shown, not an
// empty list and not the tool's earlier GPUs.
bool GpuMonitorKOSM::shm_build_gpu_list() {
  SrwExclusiveGuard lock(&m_update_lock);
  tracef("Initializing GPUs list from Thrustline data.");
  const u64 count = hw_monitor_shm().gpu_count();
  if (count == 0) {
    show_driver_gpus();
    return false;
  }
  if (!m_gpu_list_from_shm) keep_driver_gpus();
  m_gpus.clear_keeping_records();
  m_active_gpu_count = 0;
  for (u64 i = 0; i < count; ++i) {
    GpuData* gpu = m_gpus.append();
    gpu->active = 1;
    gpu->has_temperature = 1;
    gpu->has_usage = 1;
    ++m_active_gpu_count;
    char name[128] = "";
    hw_monitor_shm().gpu_name(i, name);
    copy_text(gpu->fullname, name);
    tracef("- GPU%lu - %s", static_cast<unsigned long>(i), gpu->fullname);
  }
  m_gpu_list_from_shm = true;
  return true;
}

void GpuMonitorKOSM::keep_driver_gpus() { m_driver_gpus = copies_of(m_gpus); }

// Into the same records, in the same order: a pointer the host holds stays
// the record of its index.
void GpuMonitorKOSM::show_driver_gpus() {
  if (!m_gpu_list_from_shm) return;
  m_gpus.clear_keeping_records();
  m_active_gpu_count = 0;
  append_gpus(m_driver_gpus);
  m_driver_gpus.clear();
  m_gpu_list_from_shm = false;
}

bool GpuMonitorKOSM::shm_get_num_gpus(u64* count) {
  if (!count) return false;
  *count = hw_monitor_shm().gpu_count();
  return true;
}

bool GpuMonitorKOSM::shm_get_gpu_name(u64 gpu, char* name) { return hw_monitor_shm().gpu_name(gpu, name); }

bool GpuMonitorKOSM::shm_get_gpu_core_temperature(u64 gpu, float* value) {
  return read_value(gpu, HwMonitorValue_TempCore, value);
}
bool GpuMonitorKOSM::shm_get_gpu_mem_temperature(u64 gpu, float* value) {
  return read_value(gpu, HwMonitorValue_TempMemory, value);
}
bool GpuMonitorKOSM::shm_get_gpu_vrm_temperature(u64 gpu, float* value) {
  return read_value(gpu, HwMonitorValue_TempVrm, value);
}
bool GpuMonitorKOSM::shm_get_gpu_core_usage(u64 gpu, float* value) {
  return read_value(gpu, HwMonitorValue_UsageCore, value);
}
bool GpuMonitorKOSM::shm_get_gpu_mem_usage(u64 gpu, float* value) {
  return read_value(gpu, HwMonitorValue_UsageMemory, value);
}
bool GpuMonitorKOSM::shm_get_gpu_core_clock(u64 gpu, float* value) {
  return read_value(gpu, HwMonitorValue_ClockCore, value);
}
bool GpuMonitorKOSM::shm_get_gpu_mem_clock(u64 gpu, float* value) {
  return read_value(gpu, HwMonitorValue_ClockMemory, value);
}
bool GpuMonitorKOSM::shm_get_gpu_power(u64 gpu, float* value) { return read_value(gpu, HwMonitorValue_Power, value); }
bool GpuMonitorKOSM::shm_get_gpu_power_limit(u64 gpu, int* value) {
  return read_limit(gpu, HwMonitorValue_PowerLimit, value);
}
bool GpuMonitorKOSM::shm_get_gpu_temperature_limit(u64 gpu, int* value) {
  return read_limit(gpu, HwMonitorValue_TempLimit, value);
}
bool GpuMonitorKOSM::shm_get_gpu_voltage_limit(u64 gpu, int* value) {
  return read_limit(gpu, HwMonitorValue_VoltageLimit, value);
}
bool GpuMonitorKOSM::shm_get_gpu_overvoltage_limit(u64 gpu, int* value) {
  return read_limit(gpu, HwMonitorValue_OvervoltageLimit, value);
}

bool GpuMonitorKOSM::shm_get_all_limiting_policies(u64 gpu, int* power_limit, int* temperature_limit,
                                                   int* voltage_limit, int* overvoltage_limit) {
  if (gpu >= hw_monitor_shm().gpu_count()) return false;
  int scratch = 0;
  read_limit(gpu, HwMonitorValue_PowerLimit, power_limit ? power_limit : &scratch);
  read_limit(gpu, HwMonitorValue_TempLimit, temperature_limit ? temperature_limit : &scratch);
  read_limit(gpu, HwMonitorValue_VoltageLimit, voltage_limit ? voltage_limit : &scratch);
  read_limit(gpu, HwMonitorValue_OvervoltageLimit, overvoltage_limit ? overvoltage_limit : &scratch);
  return true;
}

bool GpuMonitorKOSM::shm_update_dynamic_data(u32 signature) {
  SrwExclusiveGuard lock(&m_update_lock);
  return shm_update_records(signature);
}

bool GpuMonitorKOSM::shm_update_records(u32 signature) {
  shm_read(signature);
  const u64 count = hw_monitor_shm().gpu_count();
  for (u64 i = 0; i < m_gpus.size(); ++i) {
    GpuData* gpu = m_gpus.at(i);
    // A GPU the block no longer lists has no live value to show.
    if (i >= count) {
      if (m_gpu_list_from_shm) clear_shm_live_values(gpu);
      continue;
    }
    shm_get_gpu_core_temperature(i, &gpu->core_temp);
    shm_get_gpu_mem_temperature(i, &gpu->mem_temp);
    shm_get_gpu_vrm_temperature(i, &gpu->vrm_temp);
    shm_get_gpu_core_usage(i, &gpu->core_usage);
    shm_get_gpu_mem_usage(i, &gpu->mem_usage);
    shm_get_gpu_core_clock(i, &gpu->core_clock);
    shm_get_gpu_mem_clock(i, &gpu->mem_clock);
    if (gpu->core_temp > 0.0f) add_temperature_sample(i, gpu->core_temp);
  }
  return true;
}

void GpuMonitorKOSM::clear_shm_live_values(GpuData* gpu) {
  gpu->core_temp = gpu->mem_temp = gpu->vrm_temp = 0.0f;
  gpu->core_usage = gpu->mem_usage = 0.0f;
  gpu->core_clock = gpu->mem_clock = 0.0f;
}

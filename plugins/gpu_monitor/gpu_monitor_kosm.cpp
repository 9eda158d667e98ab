/*
 * Runs the plug-in's life cycle. initialize gathers CPU, memory, OS and display facts once, then
 * detection asks the NVIDIA backend, the AMD backend and add_other_gpus in that order, logs what
 * they found, and hands copies to the GPU list under the update lock. While the list shows a
 * hardware-monitor block, those copies wait aside in m_driver_gpus instead. terminate stops the
 * polling thread before it releases the backends and deletes the records, so records handed to the
 * host stay usable only until then. The per-GPU calls look the record up with GpuList::at and
 * return false or null for an index past the end.
 */
#include "gpu_monitor_kosm.h"

#include <cstring>

#include "other_gpus.h"
#include "srw_lock_guard.h"
#include "whole_reading.h"
#include "vexa3d/core.h"
#include "vexa3d/log_mgr.h"

KOVA_PLUGIN_FACTORY(GpuMonitorKOSM)

GpuMonitorKOSM::GpuMonitorKOSM() {
  // The GL texts and limits start zeroed so their getters give empty texts and zeros until
  // capture_gl_info runs.
  clear_display_devices(&m_displays);
  set_identity("GpuMonitor", "GPU monitor plugin for vexa3d.", vexa3d::PLUGIN_TYPE_GPU_MONITOR);
  clear_system_facts(&m_system);
  std::memset(m_gl_strings, 0, sizeof(m_gl_strings));
  std::memset(m_gl_limits, 0, sizeof(m_gl_limits));
}

// NOTE: a host that forgets stop_polling_thread must not leave the thread
// running over a freed object, and one that destroys the plug-in without
// terminate must not lose what terminate frees.
GpuMonitorKOSM::~GpuMonitorKOSM() {
  stop_polling_thread();
  // delete[] of a null pointer does nothing, so this is harmless after terminate has already freed
  // the extensions.
  free_gl_extensions();
}

bool GpuMonitorKOSM::initialize() {
  // A second call returns at once, so detection runs once per initialize and terminate pair.
  if (m_initialized) return true;
  query_cpu_info(&m_system);
  query_memory_info(&m_system);
  if (query_os_description(&m_system, vexa3d::Is64BitApp()))
    tracef("Operating system detected: %s", m_system.os_description);
  // Read before detection because detection passes the table to both backends and to
  // add_other_gpus.
  query_display_devices(&m_displays);
  detect_gpus();
  m_initialized = true;
  return true;
}

// Detection fills a list of its own, handed over once complete: a host
// that connected to a tool's block before initialize shows that block's
// GPUs, possibly polled meanwhile, and the drivers' GPUs must then wait
// aside for the block to list none, as they do when the block comes later.
void GpuMonitorKOSM::detect_gpus() {
  // found owns its records and deletes them on return. Only copies reach m_gpus or m_driver_gpus,
  // so the host never holds one of detection's own records.
  GpuList found;
  u64 active = 0;
  // GpuList only appends, so the call order fixes GPU indices: NVIDIA's records first, then AMD's,
  // then any that add_other_gpus adds.
  m_nvidia.nv_detect_gpus(&found, m_displays, &active);
  m_amd.amd_detect_gpus(&found, m_displays, &active, log_amd_adapters, this);
  add_other_gpus(&found, m_displays);
  apply_board_name_fixups(&found);
  log_gpus(found);
  take_driver_gpus(found);
}

void GpuMonitorKOSM::take_driver_gpus(const GpuList& found) {
  SrwExclusiveGuard lock(&m_update_lock);
  // This replaces any drivers' GPUs already kept aside and leaves the shown list untouched.
  if (m_gpu_list_from_shm)
    m_driver_gpus = copies_of(found);
  else
    append_gpus(copies_of(found));
}

void GpuMonitorKOSM::append_gpus(const std::vector<GpuData>& gpus) {
  for (const GpuData& source : gpus) {
    // append hands back a kept record when there is one, so a pointer the host still holds sees
    // the new contents rather than freed memory.
    GpuData* gpu = m_gpus.append();
    *gpu = source;
    // The count is only added to here, never reset.
    if (gpu->active) ++m_active_gpu_count;
  }
}

// Static so it can be passed as a plain callback; self is the this that detect_gpus gave
// amd_detect_gpus.
void GpuMonitorKOSM::log_amd_adapters(void* self, int adapters) {
  static_cast<GpuMonitorKOSM*>(self)->tracef_debug("AMD/ADL - number of valid adapters present: %d", adapters);
}

void GpuMonitorKOSM::log_gpus(const GpuList& found) {
  char line[1024];
  std::snprintf(line, sizeof(line), "Num GPUs found: %d", static_cast<int>(found.size()));
  vexa3d::LogMgr::get()->tracef("[%s] %s", get_name(), line);
  for (u64 i = 0; i < found.size(); ++i) {
    const GpuData* gpu = found.at(i);
    const unsigned long index = static_cast<unsigned long>(i);
    tracef("GPU%lu - %s", index, gpu->fullname);
    // Printed only when both ids are nonzero. The cast keeps the low 32 bits and %04X pads, so an
    // id of 0x1A prints as 0x001A.
    if (gpu->vendor_id && gpu->device_id)
      tracef("GPU%lu - PCI codes: 0x%04X-0x%04X", index, static_cast<unsigned>(gpu->vendor_id),
             static_cast<unsigned>(gpu->device_id));
    if (gpu->bios_version[0]) tracef("GPU%lu - BIOS: %s", index, gpu->bios_version);
    if (gpu->core_temp > 0.0f) tracef("GPU%lu - core temperature: %d degC", index, whole_reading(gpu->core_temp));
  }
}

bool GpuMonitorKOSM::terminate() {
  // Stopped before anything is released, so the thread is not refreshing records while the
  // backends are released and the records deleted.
  stop_polling_thread();
  if (!m_initialized) return true;
  m_amd.amd_release();
  m_nvidia.release();
  shm_disconnect();
  free_gl_extensions();
  // Deletes every record; pointers the host got from get_gpu_data must not be used after this.
  m_gpus.clear();
  m_driver_gpus.clear();
  // Cleared so that the next initialize puts its detected GPUs into the list rather than aside.
  m_gpu_list_from_shm = false;
  m_active_gpu_count = 0;
  m_initialized = false;
  return true;
}

bool GpuMonitorKOSM::start() {
  // Only a flag; the polling thread has its own start and stop calls.
  m_started = true;
  return true;
}

bool GpuMonitorKOSM::stop() {
  m_started = false;
  return true;
}

GpuMonitor::u64 GpuMonitorKOSM::get_num_gpus() { return m_gpus.size(); }

GpuData* GpuMonitorKOSM::get_gpu_data(u64 gpu) { return m_gpus.at(gpu); }

bool GpuMonitorKOSM::set_power_target(u64 gpu, float percent) {
  GpuData* record = m_gpus.at(gpu);
  // Whatever the GPU's vendor, the request goes to the NVIDIA backend, whose answer is the result.
  return record && m_nvidia.set_power_target(record, percent);
}

bool GpuMonitorKOSM::is_illumination_supported(u64 gpu) {
  const GpuData* record = m_gpus.at(gpu);
  return record && m_nvidia.is_illumination_supported(*record);
}

bool GpuMonitorKOSM::set_illumination_level(u64 gpu, float level) {
  const GpuData* record = m_gpus.at(gpu);
  return record && m_nvidia.set_illumination_level(*record, level);
}

bool GpuMonitorKOSM::get_illumination_level(u64 gpu, float* level) {
  const GpuData* record = m_gpus.at(gpu);
  return record && m_nvidia.get_illumination_level(*record, level);
}

// Pointers into m_system, filled by initialize's queries and valid while the object lives.
const char* GpuMonitorKOSM::get_cpu_name() { return m_system.cpu_name; }
GpuMonitor::u64 GpuMonitorKOSM::get_cpu_speed_mhz() { return m_system.cpu_mhz; }
GpuMonitor::u64 GpuMonitorKOSM::get_total_memory_kb() { return m_system.total_memory_kb; }
GpuMonitor::u64 GpuMonitorKOSM::get_installed_memory_mb() { return m_system.installed_memory_mb; }
const char* GpuMonitorKOSM::get_os_description() { return m_system.os_description; }

// The plug-in's own polling thread: one update per interval, for hosts that
// do not call update_dynamic_data themselves.
#include "gpu_monitor_kosm.h"
#include "vexa3d/core.h"

bool GpuMonitorKOSM::start_polling_thread() {
  if (m_gpus.size() == 0) return false;
  // One thread at a time: a second would race the first over the records.
  if (m_polling_thread) return false;
  m_polling_stop.store(false);
  m_polling_thread = CreateThread(nullptr, 0, gpu_monitor_polling_thread, this, 0, nullptr);
  if (!m_polling_thread) {
    tracef_error("GPU polling thread could not be started (error %lu)", GetLastError());
    return false;
  }
  return true;
}

bool GpuMonitorKOSM::stop_polling_thread() {
  if (!m_polling_thread) return true;
  m_polling_stop.store(true);
  WaitForSingleObject(m_polling_thread, INFINITE);
  CloseHandle(m_polling_thread);
  m_polling_thread = nullptr;
  return true;
}

DWORD WINAPI GpuMonitorKOSM::gpu_monitor_polling_thread(void* self) {
  GpuMonitorKOSM* monitor = static_cast<GpuMonitorKOSM*>(self);
  GpuMonitor* slots = monitor;
  while (!monitor->m_polling_stop.load()) {
    if (monitor->m_polling_enabled.load()) slots->update_dynamic_data();
    vexa3d::ThreadSleep(monitor->m_polling_interval_ms);
  }
  return 0;
}

#include "hw_monitor_shm.h"

#include <cstring>

#include "srw_lock_guard.h"

HwMonitorShm::HwMonitorShm(const HwMonitorMappingOps* ops) : m_ops(ops) {
  InitializeSRWLock(&m_lock);
}

HwMonitorShm::~HwMonitorShm() { close_locked(); }

bool HwMonitorShm::open(uint32_t signature) {
  SrwExclusiveGuard lock(&m_lock);
  return open_locked(signature);
}

bool HwMonitorShm::close() {
  SrwExclusiveGuard lock(&m_lock);
  close_locked();
  return true;
}

bool HwMonitorShm::open_locked(uint32_t signature) {
  const HwMonitorTool* tool = hw_monitor_tool(signature);
  if (!tool) return false;
  close_locked();
  m_mapping = m_ops->open_mapping(tool->mapping_name);
  if (!m_mapping) return false;
  m_view = m_ops->map_view(m_mapping, &m_view_size);
  if (!m_view) m_view_size = 0;
  return m_view != nullptr;
}

void HwMonitorShm::close_locked() {
  if (m_view) m_ops->unmap_view(m_view);
  if (m_mapping) m_ops->close_mapping(m_mapping);
  m_view = nullptr;
  m_view_size = 0;
  m_mapping = nullptr;
}

bool HwMonitorShm::read(uint32_t signature) {
  SrwExclusiveGuard lock(&m_lock);
  if (!hw_monitor_tool(signature)) {
    m_last_result = HwMonitorParse_UnknownTool;
    return false;
  }
  if (!m_view) open_locked(signature);
  HwMonitorParseResult result = HwMonitorParse_NoBlock;
  if (m_view) result = hw_monitor_parse(m_view, m_view_size, signature, &m_records);
  if (result == HwMonitorParse_Closed) {
    result = open_locked(signature) ? hw_monitor_parse(m_view, m_view_size, signature, &m_records)
                                    : HwMonitorParse_NoBlock;
  }
  m_last_result = result;
  // A vanished or closed block has no live values left to claim.
  if (!m_view || result == HwMonitorParse_Closed) m_records.clear();
  return result == HwMonitorParse_Ok;
}

void HwMonitorShm::free_records() {
  SrwExclusiveGuard lock(&m_lock);
  std::vector<HwMonitorGpuValues>().swap(m_records);
}

HwMonitorParseResult HwMonitorShm::last_result() {
  SrwSharedGuard lock(&m_lock);
  return m_last_result;
}

uint64_t HwMonitorShm::gpu_count() {
  SrwSharedGuard lock(&m_lock);
  return m_records.size();
}

bool HwMonitorShm::gpu_name(uint64_t gpu, char* name) {
  SrwSharedGuard lock(&m_lock);
  if (!name || gpu >= m_records.size()) return false;
  const char* src = m_records[gpu].name;
  size_t n = strnlen(src, sizeof m_records[gpu].name - 1);
  std::memcpy(name, src, n);
  name[n] = 0;
  return true;
}

bool HwMonitorShm::value(uint64_t gpu, HwMonitorValue which, float* out) {
  SrwSharedGuard lock(&m_lock);
  if (!out || gpu >= m_records.size() || which < 0 || which >= HwMonitorValue_Count) return false;
  *out = m_records[gpu].values[which];
  return true;
}

HwMonitorShm& hw_monitor_shm() {
  static HwMonitorShm shm(&hw_monitor_win32_mapping_ops());
  return shm;
}

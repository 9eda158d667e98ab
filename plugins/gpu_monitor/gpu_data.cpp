/*
 * Builds GPU records in their starting state and keeps them in a list whose storage survives when
 * the count is cleared. append reuses the stored record at the current count, or allocates raw
 * storage when there is none, and resets it with gpu_data_construct either way; clear frees every
 * record.
 */
#include "gpu_data.h"

#include <cstring>
#include <new>

void gpu_data_construct(GpuData* gpu) {
  // Every byte is zeroed first, then the fields with other starting values are set; the
  // temperature minima start at 1000 and the maxima at -1000.
  std::memset(gpu, 0, sizeof(*gpu));
  gpu->bus_id = -1;
  gpu->bus_slot_id = -1;
  gpu->reserved_424 = -1;
  float* minima[] = {&gpu->core_temp_min, &gpu->mem_temp_min, &gpu->pcb_temp_min, &gpu->vrm_temp_min};
  float* maxima[] = {&gpu->core_temp_max, &gpu->mem_temp_max, &gpu->pcb_temp_max, &gpu->vrm_temp_max};
  for (int i = 0; i < 4; ++i) {
    *minima[i] = 1000.0f;
    *maxima[i] = -1000.0f;
  }
  gpu->display_index = kNoDisplayEntry;
  gpu->curve_color[0] = 0.0f;
  gpu->curve_color[1] = 1.0f;
  gpu->curve_color[2] = 0.0f;
  gpu->curve_color[3] = 1.0f;
  gpu->reserved_2020 = 1;
}

void mark_active_when_warm(GpuData* gpu, uint64_t* active_count) {
  // A core temperature of 0 or below leaves both the record and the count unchanged.
  if (gpu->core_temp <= 0.0f) return;
  gpu->active = 1;
  ++*active_count;
}

GpuData* GpuList::append() {
  // The record is raw storage from operator new, set up by gpu_data_construct instead of a
  // constructor and freed with operator delete in clear.
  if (m_size == m_records.size()) m_records.push_back(static_cast<GpuData*>(::operator new(sizeof(GpuData))));
  GpuData* gpu = m_records[m_size++];
  gpu_data_construct(gpu);
  return gpu;
}

void GpuList::clear() {
  for (GpuData* gpu : m_records) ::operator delete(gpu);
  m_records.clear();
  m_size = 0;
}

void copy_text(char* dest, size_t size, const char* src, size_t src_max) {
  if (!dest || size == 0) return;
  size_t length = src ? strnlen(src, src_max < size - 1 ? src_max : size - 1) : 0;
  if (length) std::memmove(dest, src, length);
  dest[length] = '\0';
}

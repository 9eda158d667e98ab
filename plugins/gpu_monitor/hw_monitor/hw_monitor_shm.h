// The hardware-monitor connection, one for the whole library and shared by
// every plug-in object: the mapped block of one tool and the value records
// read from it. The polling thread parses while the host thread reads, so
// every operation takes the lock and readers get copies, never a pointer
// into the records.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "hw_monitor_mapping.h"
#include "hw_monitor_parse.h"
#include "hw_monitor_values.h"

class HwMonitorShm {
 public:
  explicit HwMonitorShm(const HwMonitorMappingOps* ops);
  ~HwMonitorShm();
  HwMonitorShm(const HwMonitorShm&) = delete;
  HwMonitorShm& operator=(const HwMonitorShm&) = delete;

  // Closes what is open, then maps the block of the tool with that
  // signature; false for another signature or when no tool publishes it.
  bool open(uint32_t signature);
  bool close();
  // Parses the block into the records, mapping it first when needed and
  // mapping it again once when its tool has marked it closed. A block that
  // is gone or still closed frees the records; a block that fails any other
  // check leaves them as they were.
  bool read(uint32_t signature);
  void free_records();

  // The last read's reason, for the log.
  HwMonitorParseResult last_result();
  uint64_t gpu_count();
  // At most 127 characters and the terminator; false past the end.
  bool gpu_name(uint64_t gpu, char* name);
  bool value(uint64_t gpu, HwMonitorValue which, float* out);

 private:
  bool open_locked(uint32_t signature);
  void close_locked();

  const HwMonitorMappingOps* m_ops;
  SRWLOCK m_lock;
  void* m_mapping = nullptr;
  const uint8_t* m_view = nullptr;
  size_t m_view_size = 0;
  std::vector<HwMonitorGpuValues> m_records;
  HwMonitorParseResult m_last_result = HwMonitorParse_Ok;
};

// The library's connection over the real named mappings. Its records are
// freed when the library unloads.
HwMonitorShm& hw_monitor_shm();

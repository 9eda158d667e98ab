// How the plug-in reaches a tool's named shared memory: a seam so that tests
// can hand in blocks of their own. The mapping is opened for reading only;
// the tools own and write it.
#pragma once

#include <cstddef>
#include <cstdint>

struct HwMonitorMappingOps {
  // The named mapping, null when no tool publishes it.
  void* (*open_mapping)(const char* name);
  // A view of all of the mapping and its size in bytes, null on failure.
  const uint8_t* (*map_view)(void* mapping, size_t* size);
  void (*unmap_view)(const uint8_t* view);
  void (*close_mapping)(void* mapping);
};

const HwMonitorMappingOps& hw_monitor_win32_mapping_ops();

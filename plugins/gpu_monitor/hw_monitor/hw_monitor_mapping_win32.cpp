#include <windows.h>

#include "hw_monitor_mapping.h"

namespace {

// NOTE: for reading alone: a tool may grant other processes no more than
// that, and a request for more access is then refused whole.
void* open_mapping(const char* name) { return OpenFileMappingA(FILE_MAP_READ, FALSE, name); }

// NOTE: the size comes from the view itself, not from the block's header: it
// is the one bound the writer cannot lie about.
const uint8_t* map_view(void* mapping, size_t* size) {
  *size = 0;
  void* view = MapViewOfFile(static_cast<HANDLE>(mapping), FILE_MAP_READ, 0, 0, 0);
  if (!view) return nullptr;
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(view, &info, sizeof info) != sizeof info) {
    UnmapViewOfFile(view);
    return nullptr;
  }
  *size = info.RegionSize;
  return static_cast<const uint8_t*>(view);
}

void unmap_view(const uint8_t* view) { UnmapViewOfFile(view); }

void close_mapping(void* mapping) { CloseHandle(static_cast<HANDLE>(mapping)); }

const HwMonitorMappingOps kWin32Ops = {open_mapping, map_view, unmap_view, close_mapping};

}  // namespace

const HwMonitorMappingOps& hw_monitor_win32_mapping_ops() { return kWin32Ops; }

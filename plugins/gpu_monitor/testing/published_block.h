// Test support: a hardware-monitor block published under a tool's mapping
// name by the test process itself, writable so tests can change it live.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hw_monitor_block.h"

class PublishedBlock {
 public:
  // NOTE: a name that is already published (by another test program in the
  // same Wine session, or still by this one) is refused, not reused: the
  // existing block keeps its own size, so copying our image into it would
  // write past its end.
  PublishedBlock(const char* mapping_name, const std::vector<uint8_t>& image) : m_size(image.size()) {
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(m_size), mapping_name);
    if (m_mapping && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(m_mapping);
      m_mapping = nullptr;
      m_taken = true;
    }
    if (m_mapping) m_view = static_cast<uint8_t*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (m_view) std::copy(image.begin(), image.end(), m_view);
  }
  ~PublishedBlock() {
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
  }
  PublishedBlock(const PublishedBlock&) = delete;
  PublishedBlock& operator=(const PublishedBlock&) = delete;

  bool ok() const { return m_view != nullptr; }
  // True when the name was already published, so nothing was written.
  bool taken() const { return m_taken; }
  void put_u32(size_t offset, uint32_t value) { std::memcpy(m_view + offset, &value, 4); }
  // Rewrites the block with another image of the same size or smaller.
  void rewrite(const std::vector<uint8_t>& image) {
    if (image.size() <= m_size) std::copy(image.begin(), image.end(), m_view);
  }

 private:
  size_t m_size;
  HANDLE m_mapping = nullptr;
  uint8_t* m_view = nullptr;
  bool m_taken = false;
};

// The directory of the running test program, with a trailing separator.
inline std::string test_exe_dir() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

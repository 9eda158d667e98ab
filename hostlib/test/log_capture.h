// Collects host log lines for a test while it lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vexa3d/log_mgr.h"

// Records each logged line with its level, in arrival order, from construction to destruction.
class LogCapture {
 public:
  // The sink is registered with this object's address as its user pointer, so copying is deleted
  // and the destructor removes exactly this pairing.
  LogCapture() { vexa3d::LogMgr::get()->add_sink(&LogCapture::sink, this); }
  ~LogCapture() { vexa3d::LogMgr::get()->remove_sink(&LogCapture::sink, this); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& entry : m_lines) out.push_back(entry.second);
    return out;
  }
  const std::vector<std::pair<vexa3d::LOG_LEVEL, std::string>>& entries() const { return m_lines; }
  // Counts exact matches of the whole line text, at any level.
  int count(const std::string& line) const {
    int n = 0;
    for (const auto& entry : m_lines) n += entry.second == line ? 1 : 0;
    return n;
  }
  void clear() { m_lines.clear(); }

 private:
  // Static so that it fits the sink's function pointer type; the user pointer is the LogCapture
  // registered in the constructor.
  static void sink(void* user, vexa3d::LOG_LEVEL level, const char* line) {
    static_cast<LogCapture*>(user)->m_lines.emplace_back(level, line);
  }
  std::vector<std::pair<vexa3d::LOG_LEVEL, std::string>> m_lines;
};

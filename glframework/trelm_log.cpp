/*
 * Writes the framework log: each formatted line gets a local date-time and running ID prefix and
 * is flushed at once, while raw text goes out bare; one mutex guards the stream and the counter.
 */
#include "glframework/trelm_log.h"

#include <windows.h>

#include <cstdarg>

// NOTE: built right after the GPU-information library's state and logs
// (200-299) and before the timer (310); see trelm_timer.cpp.
cLog g_trelm_log __attribute__((init_priority(300)));

namespace {

const size_t kPrefixSize = 128;
const size_t kMessageSize = 4096;

}  // namespace

cLog::cLog() : m_enabled(true), m_verbose(false), m_line_id(0) {}

cLog::~cLog() { close(); }

bool cLog::open(const char* path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stream.is_open()) m_stream.close();
  // Resets flags from an earlier failed open; a null path then leaves the stream closed, so writes
  // are dropped.
  m_stream.clear();
  if (!path) return false;
  m_stream.open(path, std::ios::out | std::ios::trunc);
  return m_stream.is_open();
}

void cLog::close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stream.is_open()) m_stream.close();
}

void cLog::writeLine(const char* format, va_list args) {
  char message[kMessageSize];
  // Formatting happens before the lock; text past 4095 characters is cut, and a null format gives
  // an empty message.
  vsnprintf(message, sizeof(message), format ? format : "", args);

  std::lock_guard<std::mutex> lock(m_mutex);
  // Bumped under the lock, so IDs follow file order; hidden and disabled lines never get here and
  // take no ID.
  ++m_line_id;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char prefix[kPrefixSize];
  snprintf(prefix, sizeof(prefix), "%i/%i/%i @ %.2i:%.2i:%.2i, ID=%d >> ", now.wYear,
           now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, m_line_id);
  m_stream << prefix << message << '\n';
  m_stream.flush();
}

void cLog::log(const char* format, ...) {
  if (!m_enabled) return;
  va_list args;
  va_start(args, format);
  writeLine(format, args);
  va_end(args);
}

void cLog::logVerbose(const char* format, ...) {
  if (!m_enabled || !m_verbose) return;
  va_list args;
  va_start(args, format);
  writeLine(format, args);
  va_end(args);
}

void cLog::logRaw(const char* text) {
  if (!m_enabled || !text) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stream << text << '\n';
  m_stream.flush();
}

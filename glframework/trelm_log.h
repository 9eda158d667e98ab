// The framework's own text log, separate from the application log. Its
// stream starts closed; while it is closed every write is dropped.
#pragma once

#include <cstdio>
#include <fstream>
#include <mutex>

class cLog {
 public:
  cLog();
  ~cLog();

  // Opens (truncating) the destination file; false when it cannot be opened.
  bool open(const char* path);
  void close();

  void log(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
  void logVerbose(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
  // Writes text unchanged plus a line end (shader info logs span lines).
  void logRaw(const char* text);

  std::ofstream m_stream;
  bool m_enabled;
  bool m_verbose;
  int m_line_id;  // running number of prefixed lines

 private:
  void writeLine(const char* format, va_list args);

  // NOTE: the render thread and the UI thread (3D score) both log; the lock
  // keeps each line whole and its ID in order once the stream is open.
  std::mutex m_mutex;
};

extern cLog g_trelm_log;

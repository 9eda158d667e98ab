// The host logger: one line per call, at one of four levels, handed to every
// registered sink (the host program prints them, tests capture them).
#pragma once

#include <cstdarg>

#include "vexa3d/api.h"

namespace vexa3d {

enum LOG_LEVEL {
  LOG_LEVEL_INFO = 0,     // tracef
  LOG_LEVEL_WARNING = 1,  // tracef_warning
  LOG_LEVEL_ERROR = 2,    // tracef_error
  LOG_LEVEL_DEBUG = 3,    // tracef_debug
};

// Receives one formatted line (no newline) with its level.
typedef void (*LogSink)(void* user, LOG_LEVEL level, const char* line);

class VEXA3D_API LogMgr {
 public:
  static LogMgr* get();

  void tracef(const char* format, ...);
  void tracef_warning(const char* format, ...);
  void tracef_error(const char* format, ...);
  void tracef_debug(const char* format, ...);
  void vtrace(LOG_LEVEL level, const char* format, va_list args);

  // Sinks are called in registration order, under the logger's lock, from
  // whatever thread logs. Up to kMaxSinks at a time; false when full.
  static const int kMaxSinks = 8;
  bool add_sink(LogSink sink, void* user);
  void remove_sink(LogSink sink, void* user);

  // Longest line kept; longer texts are cut.
  static const int kMaxLine = 4095;

  // "INFO", "WARNING", "ERROR" or "DEBUG".
  static const char* level_name(LOG_LEVEL level);

 private:
  LogMgr();
  LogMgr(const LogMgr&) = delete;
  LogMgr& operator=(const LogMgr&) = delete;
};

}  // namespace vexa3d

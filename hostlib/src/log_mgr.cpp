/*
 * Fans formatted log lines out to a fixed table of callback sinks, each paired with a user
 * pointer. The tracef variants all format through vtrace, which builds the line on the stack and
 * calls every registered sink under one lock. add_sink and remove_sink edit the table under the
 * same lock. The lock is created on first use through one-time initialisation, so logging does not
 * depend on the order of static construction.
 */
#include "vexa3d/log_mgr.h"

#include <windows.h>

#include <cstdio>

namespace vexa3d {

namespace {

struct SinkEntry {
  LogSink sink;
  void* user;
};

// NOTE: plain statics, not members: the class layout stays free of state
// and the logger works from static constructors of other libraries.
CRITICAL_SECTION g_lock;
INIT_ONCE g_lock_once = INIT_ONCE_STATIC_INIT;
SinkEntry g_sinks[LogMgr::kMaxSinks];

BOOL CALLBACK init_lock(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&g_lock);
  return TRUE;
}

void lock() {
  // InitOnceExecuteOnce runs init_lock exactly once across all threads before the first
  // EnterCriticalSection.
  InitOnceExecuteOnce(&g_lock_once, init_lock, nullptr, nullptr);
  EnterCriticalSection(&g_lock);
}

void unlock() { LeaveCriticalSection(&g_lock); }

}  // namespace

LogMgr::LogMgr() {}

LogMgr* LogMgr::get() {
  static LogMgr instance;
  return &instance;
}

const char* LogMgr::level_name(LOG_LEVEL level) {
  switch (level) {
    case LOG_LEVEL_INFO: return "INFO";
    case LOG_LEVEL_WARNING: return "WARNING";
    case LOG_LEVEL_ERROR: return "ERROR";
    case LOG_LEVEL_DEBUG: return "DEBUG";
  }
  // Values outside the enum fall back to INFO.
  return "INFO";
}

void LogMgr::vtrace(LOG_LEVEL level, const char* format, va_list args) {
  // vsnprintf truncates lines longer than kMaxLine characters. A null format or a formatting error
  // sends an empty line.
  char line[kMaxLine + 1];
  if (format == nullptr) {
    line[0] = '\0';
  } else {
    const int n = std::vsnprintf(line, sizeof(line), format, args);
    if (n < 0) line[0] = '\0';
  }
  lock();
  // Sinks run in table order while the lock is held, so they never overlap with each other or with
  // table edits.
  for (const SinkEntry& entry : g_sinks) {
    if (entry.sink != nullptr) entry.sink(entry.user, level, line);
  }
  unlock();
}

#define VEXA3D_LOG_BODY(level)      \
  va_list args;                     \
  va_start(args, format);           \
  vtrace(level, format, args);      \
  va_end(args)

void LogMgr::tracef(const char* format, ...) { VEXA3D_LOG_BODY(LOG_LEVEL_INFO); }
void LogMgr::tracef_warning(const char* format, ...) { VEXA3D_LOG_BODY(LOG_LEVEL_WARNING); }
void LogMgr::tracef_error(const char* format, ...) { VEXA3D_LOG_BODY(LOG_LEVEL_ERROR); }
void LogMgr::tracef_debug(const char* format, ...) { VEXA3D_LOG_BODY(LOG_LEVEL_DEBUG); }

// Duplicate registrations are allowed. False means either a null sink or all kMaxSinks slots are
// taken.
bool LogMgr::add_sink(LogSink sink, void* user) {
  if (sink == nullptr) return false;
  bool added = false;
  lock();
  for (SinkEntry& entry : g_sinks) {
    if (entry.sink == nullptr) {
      entry.sink = sink;
      entry.user = user;
      added = true;
      break;
    }
  }
  unlock();
  return added;
}

// Clears every entry that matches both sink and user, so a pair added twice is removed completely.
void LogMgr::remove_sink(LogSink sink, void* user) {
  lock();
  for (SinkEntry& entry : g_sinks) {
    if (entry.sink == sink && entry.user == user) {
      entry.sink = nullptr;
      entry.user = nullptr;
    }
  }
  unlock();
}

}  // namespace vexa3d

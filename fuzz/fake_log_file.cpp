// The GPU-information library's log files for the fuzz build: every line is
// formatted, so that its arguments are checked, and then dropped.
#include <cstdarg>
#include <cstdio>

#include "log_file.h"

LogFile::LogFile() : enabled(false), stream(nullptr) {}
LogFile::LogFile(const char*, bool, bool) : enabled(false), stream(nullptr) {}
LogFile::~LogFile() {
  if (stream) fclose(stream);
}

void LogFile::write(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
}

LogFile g_nvapi_log;
LogFile g_adl_log;

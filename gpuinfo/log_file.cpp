#include "log_file.h"

#include <windows.h>
#include <share.h>

#include <cstdarg>
#include <cstdio>

// NOTE: the detail logs come before the programs' own static objects (the
// framework log is built at priority 300, the programs' objects later).
LogFile g_nvapi_log __attribute__((init_priority(210))) ("_p.log", false, false);
LogFile g_adl_log __attribute__((init_priority(210))) ("adl.log", false, false);

LogFile::LogFile() : enabled(false), stream(nullptr) {}

LogFile::LogFile(const char* name, bool append, bool enabled_) : enabled(enabled_), stream(nullptr) {
    if (enabled && name)
        // Shared for reading and writing so a viewer can follow the file.
        stream = _fsopen(name, append ? "a" : "w", _SH_DENYNO);
}

LogFile::~LogFile() {
    if (enabled && stream)
        std::fclose(stream);
}

void formatLogPrefix(char* out, unsigned outSize, int year, int month, int day, int hour,
                     int minute, int second) {
    std::snprintf(out, outSize, "%i/%i/%i @ %.2i:%.2i:%.2i >> ", year, month, day, hour, minute,
                  second);
}

void LogFile::write(const char* format, ...) {
    if (!enabled || !stream)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char prefix[128];
    formatLogPrefix(prefix, sizeof prefix, now.wYear, now.wMonth, now.wDay, now.wHour,
                    now.wMinute, now.wSecond);
    char body[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(body, sizeof body, format, args);
    va_end(args);
    std::fprintf(stream, "%s%s\n", prefix, body);
    std::fflush(stream);
}

// The application log "log.txt" in the program folder: one line per call,
// each starting with the local time, flushed at once so a crash loses
// nothing already logged.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <mutex>

constexpr size_t kLogPrefixSize = 128;
constexpr size_t kLogMessageSize = 1024;

// "%i/%.2i/%.2i @ %.2i:%.2i:%.2i >> " of `now`.
void formatLogPrefix(const SYSTEMTIME& now, char* prefix, size_t size);

class cAppLog {
public:
    // Opens "log.txt" in the program folder, truncating it.
    cAppLog();
    ~cAppLog();
    cAppLog(const cAppLog&) = delete;
    cAppLog& operator=(const cAppLog&) = delete;

    // Closes the current file and opens `path` (truncated, text mode). On
    // failure every later line is dropped.
    bool open(const char* path);
    void close();
    bool isOpen();

    // Writes prefix, message and a line end as one whole line, then flushes.
    void writeLine(const char* prefix, const char* message);

private:
    FILE* m_file;
    std::mutex m_mutex;   // one line at a time from every thread
};

extern cAppLog g_app_log;

// Appends one printf-style line to the application log; never fails loudly.
// A message longer than the line buffer is still written in full.
void writeLog(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

#pragma once
// The library's own text logs. Every instance is built disabled: the trace
// lines stay in the code and appear the moment a developer enables a log
// (for example by editing a constructor argument in log_file.cpp).

#include <cstdio>

class LogFile {
public:
    LogFile();                                          // disabled, no file
    LogFile(const char* name, bool append, bool enabled);
    ~LogFile();

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // One printf-style line with a local-time prefix, flushed at once.
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool isEnabled() const { return enabled; }

private:
    bool enabled;
    FILE* stream;                                       // null when disabled or not opened
};

// Builds the "%i/%i/%i @ %.2i:%.2i:%.2i >> " prefix of a log line; exposed so
// the formatting can be checked without a clock.
void formatLogPrefix(char* out, unsigned outSize, int year, int month, int day,
                     int hour, int minute, int second);

extern LogFile g_nvapi_log;                             // NVIDIA detail log "_p.log"
extern LogFile g_adl_log;                               // AMD performance-level log "adl.log"

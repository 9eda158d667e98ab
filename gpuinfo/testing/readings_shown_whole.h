// Sensor readings past the int range and inside it, and the whole number a
// text shows for each: held to the range, truncated toward zero inside it.
#pragma once

#include <cstdint>

struct ReadingShownWhole {
    const char* name;
    float value;
    const char* whole;
    // The same figure as a percent of use, which the library holds to
    // 0..100 where it works it out, shown whole.
    const char* percentOfUse;
};

inline const ReadingShownWhole kReadingsShownWhole[] = {
    // A driver's -5 in an unsigned field, as the library hands it on.
    {"0xFFFFFFFB", static_cast<float>(0xFFFFFFFBu), "2147483647", "100"},
    {"1e10", 1e10f, "2147483647", "100"},
    {"-1e10", -1e10f, "-2147483648", "0"},
    {"400", 400.0f, "400", "100"},
    {"99.9", 99.9f, "99", "99"},
};

// The driver's dedicated and free memory (read apart, so free may read above
// the total), the percent in use the library works out, and the monitoring
// utility's Mem load text (percent, MB in use). A total of 0 gives no share:
// the record keeps what it held, -1 before any share was worked out (so that
// row comes first).
struct MemoryUseShown {
    const char* name;
    std::uint32_t totalKB;
    std::uint32_t freeKB;
    float percent;
    const char* memLoad;
};

inline const MemoryUseShown kMemoryUseShown[] = {
    {"1 MB free of 0 KB", 0u, 1024u, -1.0f, "-1%, 0MB"},
    {"3 GB free of 2 GB", 2097152u, 3145728u, 0.0f, "0%, 0MB"},
    {"0xFFFFFFFB KB free of 1 KB", 1u, 0xFFFFFFFBu, 0.0f, "0%, 0MB"},
    {"all free", 2097152u, 2097152u, 0.0f, "0%, 0MB"},
    {"a quarter in use", 4194304u, 3145728u, 25.0f, "25%, 1024MB"},
    {"none free", 4194304u, 0u, 100.0f, "100%, 4096MB"},
    {"1 KB free of 0xFFFFFFFF KB", 0xFFFFFFFFu, 1u, 100.0f, "100%, 4194303MB"},
    {"half of 100 GB free", 100000000u, 50000000u, 50.0f, "50%, 48828MB"},
    // Worked out in single precision: the free figure is 16,777,216 as a float.
    {"16,777,217 KB free of 32 GB", 33554432u, 16777217u, 50.0f, "50%, 16383MB"},
};

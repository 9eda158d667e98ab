/*
 * Holds the single program-wide monitor state and the per-GPU records, and gives readers a
 * by-value copy of a record. A static object zeroes the state and sets its defaults. Each record
 * clears itself on construction and frees its P-state table on destruction. snapshotGpu copies one
 * record field by field and turns its two level pointers into values, so the copy holds no pointer
 * into the table.
 */
#include "monitor_state.h"

#include <cstring>

MonitorAppState g_monitor;

namespace {

// NOTE: runs during static initialisation, before the program entry.
struct AppStateInit {
    // Objects in one file are initialised in order of definition, so g_monitor already exists when
    // initAppState overwrites it.
    AppStateInit() { initAppState(); }
} g_appStateInit;

// A level with -1 in its first field and zeros elsewhere. A snapshot gets this row where the
// record has no level.
const PerfLevel kNoLevel = {-1, 0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

void copyMonitorText(char* dest, unsigned size, const char* src) {
    if (!dest || size == 0)
        return;
    if (!src)
        src = "";
    // The length is capped at size - 1 so the terminator always fits: with size 4, "abcdef"
    // becomes "abc".
    const size_t length = strnlen(src, size - 1);
    std::memcpy(dest, src, length);
    dest[length] = '\0';
}

MonitoredGpu::MonitoredGpu() {
    // Plain data up to the table pointer and beyond it: zero, then the
    // pointers and the -1 ids.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    perfLevels = nullptr;
    maxPerfLevel = nullptr;
    currentPerfLevel = nullptr;
    // Both start as the no-level row, so their first field reads -1 until a poll fills them.
    currentPState = kNoLevel;
    currentClocks = kNoLevel;
}

MonitoredGpu::~MonitoredGpu() {
    delete[] perfLevels;
    perfLevels = nullptr;
    numPerfLevels = 0;
}

void initAppState() {
    std::memset(static_cast<void*>(&g_monitor), 0, sizeof g_monitor);
    g_monitor.pollingIntervalMs = 1000;
    g_monitor.glMajor = 1;
    g_monitor.glMinor = 0;
}

MonitoredGpuSnapshot snapshotGpu(int i) {
    MonitoredGpuSnapshot s;
    // Zeroing first makes an out-of-range request return a wholly zero copy with valid false.
    std::memset(&s, 0, sizeof s);
    if (i < 0 || !g_monitor.gpus || static_cast<std::uint32_t>(i) >= g_monitor.numGpus)
        return s;
    const MonitoredGpu& g = g_monitor.gpus[i];
    s.valid = true;
    s.source = &g_monitor.gpus[i];
    s.vendorId = g.vendorId;
    s.deviceId = g.deviceId;
    s.subVendorId = g.subVendorId;
    s.subDeviceId = g.subDeviceId;
    std::memcpy(s.name, g.name, sizeof s.name);
    std::memcpy(s.codename, g.codename, sizeof s.codename);
    s.gpuTemperature = g.gpuTemperature;
    s.boardTemperature = g.boardTemperature;
    s.gpuUsage = g.gpuUsage;
    s.memoryControllerUsage = g.memoryControllerUsage;
    s.memoryUsage = g.memoryUsage;
    s.memoryTotalKB = g.memoryTotalKB;
    s.memoryFreeKB = g.memoryFreeKB;
    s.numCores = g.numCores;
    s.pcieWidth = g.pcieWidth;
    s.tmuCount = g.tmuCount;
    s.ropCount = g.ropCount;
    s.pixelFillRate = g.pixelFillRate;
    s.texelFillRate = g.texelFillRate;
    s.fanPercent = g.fanPercent;
    s.fanRPM = g.fanRPM;
    s.hasMaxPerfLevel = g.maxPerfLevel != nullptr;
    // The pointed-to row is copied, so a reader never follows a pointer into the table the record
    // frees on destruction. A missing row becomes the no-level row, with its flag false.
    s.maxPerfLevel = g.maxPerfLevel ? *g.maxPerfLevel : kNoLevel;
    s.hasCurrentPerfLevel = g.currentPerfLevel != nullptr;
    s.currentPerfLevel = g.currentPerfLevel ? *g.currentPerfLevel : kNoLevel;
    s.currentClocks = g.currentClocks;
    s.boostCapable = g.boostCapable != 0;
    s.baseClockMHz = g.baseClockMHz;
    s.boostClockMHz = g.boostClockMHz;
    s.powerPercentTDP = g.powerPercentTDP;
    s.powerTargetPercent = g.powerTargetPercent;
    std::memcpy(s.limitingPolicyActive, g.limitingPolicyActive, sizeof s.limitingPolicyActive);
    s.tdpWatts = g.tdpWatts;
    s.busId = g.busId;
    s.irq = g.irq;
    s.memorySizeMB = g.memorySizeMB;
    s.memoryBusWidth = g.memoryBusWidth;
    std::memcpy(s.memoryType, g.memoryType, sizeof s.memoryType);
    std::memcpy(s.biosString, g.biosString, sizeof s.biosString);
    std::memcpy(s.driverText, g.driverText, sizeof s.driverText);
    s.clComputeUnits = g.clComputeUnits;
    s.clMaxClockMHz = g.clMaxClockMHz;
    s.clMatched = g.clMatched != 0;
    std::memcpy(s.clVersionText, g.clVersionText, sizeof s.clVersionText);
    return s;
}

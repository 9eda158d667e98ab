#pragma once
// The monitoring utility's state: one MonitorAppState for the program and
// one MonitoredGpu display record per GPU, in the library's GPU order.
// The polling thread is the only writer of the records after detection: it
// refreshes copies of its own and publishes each GPU's values, and readers
// take copies (snapshotGpu); no lock is taken, so no reader ever waits on a
// driver call, and a copy may hold values of two successive polls (each a
// single 32-bit field, or a text written once at detection).

#include <windows.h>

#include <cstdint>

#include "gpu_info.h"

enum { MonitorText_Size = 128, MonitorPolicy_Count = 4 };

struct MonitoredGpu {
    MonitoredGpu();
    ~MonitoredGpu();

    MonitoredGpu(const MonitoredGpu&) = delete;
    MonitoredGpu& operator=(const MonitoredGpu&) = delete;

    char name[MonitorText_Size];
    char codename[MonitorText_Size];
    int vendorId;
    int deviceId;
    int subVendorId;
    int subDeviceId;
    float gpuTemperature;                               // degrees C
    float boardTemperature;
    float memoryTemperature;
    float powerSupplyTemperature;
    float gpuUsage;                                     // percent
    float memoryControllerUsage;                        // percent
    float memoryUsage;                                  // percent of graphics memory in use
    std::uint32_t memoryTotalKB;                        // KB
    std::uint32_t memoryFreeKB;                         // KB
    int numCores;
    int pcieWidth;                                      // lanes
    int tmuCount;
    int ropCount;
    float pixelFillRate;                                // GPixel/s
    float texelFillRate;                                // GTexel/s
    float fanPercent;
    float fanRPM;
    PerfLevel* perfLevels;                              // P-state table, owned
    int numPerfLevels;
    PerfLevel* maxPerfLevel;                            // perfLevels[0] once read
    // NOTE: the current P-state with its current clocks is kept apart from
    // the table, so the table's row (the "[ max ]" one among them) keeps
    // the table's values.
    PerfLevel* currentPerfLevel;                        // points at currentPState when set
    PerfLevel currentPState;
    PerfLevel currentClocks;                            // id -1, GPU and memory MHz, voltage
    BYTE boostCapable;
    float baseClockMHz;
    float boostClockMHz;
    float powerPercentTDP;
    float powerTargetPercent;
    int limitingPolicyActive[MonitorPolicy_Count];      // power, temperature, voltage, overvoltage
    int tdpWatts;                                       // watts
    int busId;
    int irq;
    int memorySizeMB;
    int memoryBusWidth;                                 // bits
    char memoryType[MonitorText_Size];
    char biosString[MonitorText_Size];
    char driverText[MonitorText_Size];
    int clComputeUnits;
    int clMaxClockMHz;                                  // MHz
    BYTE clMatched;
    char clVersionText[MonitorText_Size];
};

// A whole copy of a record for a reader: the P-state rows as values.
struct MonitoredGpuSnapshot {
    bool valid;
    MonitoredGpu* source;                               // identity only; never read through
    int vendorId, deviceId, subVendorId, subDeviceId;
    char name[MonitorText_Size];
    char codename[MonitorText_Size];
    float gpuTemperature, boardTemperature;
    float gpuUsage, memoryControllerUsage, memoryUsage;
    std::uint32_t memoryTotalKB, memoryFreeKB;
    int numCores, pcieWidth, tmuCount, ropCount;
    float pixelFillRate, texelFillRate;
    float fanPercent, fanRPM;
    bool hasMaxPerfLevel;
    PerfLevel maxPerfLevel;
    bool hasCurrentPerfLevel;
    PerfLevel currentPerfLevel;
    PerfLevel currentClocks;
    bool boostCapable;
    float baseClockMHz, boostClockMHz, powerPercentTDP, powerTargetPercent;
    int limitingPolicyActive[MonitorPolicy_Count];
    int tdpWatts, busId, irq, memorySizeMB, memoryBusWidth;
    char memoryType[MonitorText_Size];
    char biosString[MonitorText_Size];
    char driverText[MonitorText_Size];
    int clComputeUnits, clMaxClockMHz;
    bool clMatched;
    char clVersionText[MonitorText_Size];
};

struct MonitorAppState {
    HINSTANCE instance;
    HWND dialog;
    MonitoredGpu* gpus;
    std::uint32_t numGpus;
    int sliWayCount;
    volatile LONG selectedGpu;                          // GPU index shown; -1 none
    int pollingIntervalMs;
    HANDLE pollingThreadHandle;
    volatile LONG stopPolling;
    BYTE sliEnabled;
    int physXVersion;
    int glMajor;
    int glMinor;
    int numGLExtensions;
    char glRenderer[MonitorText_Size];
    std::uint32_t systemMemoryMB;
    int cpuLogicalCores;
    BYTE openCLAvailable;
    char cpuName[MonitorText_Size];
    char osName[MonitorText_Size];
    HBRUSH valueBrush;
    HBRUSH aboutBrush;
};

extern MonitorAppState g_monitor;

void initAppState();

// A copy of record i, taken without a lock (see above); valid false for an
// index outside the records.
MonitoredGpuSnapshot snapshotGpu(int i);

// Copies at most size-1 characters of src (null: empty) and terminates.
void copyMonitorText(char* dest, unsigned size, const char* src);

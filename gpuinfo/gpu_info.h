#pragma once
// One record per detected GPU, created by the back end that found it and
// owned by the GPU list (ProbixState::gpuList).

#include <cstdint>

#include "nvapi_types.h"

class PtrList;

struct TemperatureSensor {
    float current;                                      // degrees Celsius
    float minimum;                                      // never updated (1000.0)
    float maximum;                                      // never updated (-1000.0)
};

// One P-state or performance level.
struct PerfLevel {
    int id;
    float gpuClockMHz;
    float memoryClockMHz;
    float shaderClockMHz;
    float voltage;                                      // volts
};

enum GpuBackendKind {
    GpuBackendKind_DisplayList = 0,                     // Intel, S3 from the display-device list
    GpuBackendKind_Nvidia = 1,                          // NVAPI
    GpuBackendKind_Amd = 2                              // AMD Display Library
};

enum { GpuInfo_NumLimitingPolicies = 16, GpuInfo_PolicyNameSize = 128 };

struct GpuInfo {
    GpuInfo();
    ~GpuInfo() = default;

    int backendKind;                                    // GpuBackendKind
    int busId;                                          // PCI bus number, -1 unknown
    int overdriveVersion;                               // AMD Overdrive version, 5 or 6
    int adlAdapterIndex;                                // AMD Display Library adapter index, -1 none
    // NOTE: NVAPI handles are opaque pointers; a 64-bit driver may hand out
    // values above 4 GB, so they are kept whole.
    NvPhysicalGpuHandle nvPhysicalGpu;
    NvDisplayHandle nvDisplayHandle;                    // first display driven by this GPU
    char fullName[128];
    char codename[128];
    TemperatureSensor gpuTemperature;                   // NVAPI target 1, AMD temperature
    TemperatureSensor powerSupplyTemperature;           // NVAPI target 4
    TemperatureSensor boardTemperature;                 // NVAPI target 8
    TemperatureSensor memoryTemperature;                // NVAPI target 2
    int tmuCount;
    int ropCount;
    int tdpWatts;                                       // watts; 0 means not looked up yet
    char memoryType[128];
    int memoryBusWidth;                                 // bits (NVIDIA)
    int memoryLocation;                                 // 1 GPU dedicated, 2 sys shared, 3 sys dedicated
    PerfLevel* perfLevels;                              // allocated by the back end
    int numPerfLevels;
    float fanPercent;                                   // percent, -1 unread
    float fanRPM;                                       // revolutions per minute, -1 unread
    float gpuUsage;                                     // percent, -1 unread
#ifdef GPUINFO_MONITOR_BUILD
    float memoryUsagePercent;                           // percent of dedicated memory in use, -1 unread
#endif
    float frameBufferUsage;                             // percent (NVIDIA), -1 unread
#ifdef GPUINFO_MONITOR_BUILD
    std::uint32_t memoryTotalKB;                        // dedicated video memory, KB (NVIDIA)
    std::uint32_t memoryFreeKB;                         // its currently available part, KB
#endif
    std::uint32_t vendorId;
    std::uint32_t deviceId;
    std::uint32_t subVendorId;
    std::uint32_t subDeviceId;
    std::uint32_t irq;                                  // interrupt line (NVIDIA)
    int limitingPolicyActive[GpuInfo_NumLimitingPolicies];
    char* limitingPolicyName[GpuInfo_NumLimitingPolicies];  // 128-byte buffers
    int numCores;
#ifdef GPUINFO_MONITOR_BUILD
    int numVertexUnits;                                 // 0 until looked up
    int numPixelUnits;                                  // 0 until looked up
#endif
    int numShaderPipes;
    int numPartitions;
    int pcieWidth;                                      // PCI Express lanes
    int memorySizeMB;                                   // MB
#ifdef GPUINFO_MONITOR_BUILD
    char driverVersion[512];                            // registry version, a blank and the OpenGL driver name
#else
    char driverVersion[256];
#endif
    char driverDate[256];
    char releaseVersion[256];
    char catalystVersion[256];
    char adapterString[256];
    char biosString[256];
#ifdef GPUINFO_MONITOR_BUILD
    char nvAdapterString[128];                          // NVIDIA records: copies of the HardwareCaps fields
    char nvBuildBranch[128];
    std::uint32_t nvDriverVersion;                      // driver version times 100
    char openGLDriverName[128];
    int displaySlot;                                    // display-adapter row, GpuInfo_NoDisplaySlot for none
    char adapterDeviceID[128];                          // the four texts of that row, empty without one
    char adapterDeviceName[128];
    char adapterDeviceString[128];
    char adapterDeviceKey[128];
#endif
};

#ifdef GPUINFO_MONITOR_BUILD
enum { GpuInfo_NoDisplaySlot = 1000 };
#endif

// Deletes every record of the list (its policy-name buffers and P-state
// table first), then clears the list.
void freeGpuList(PtrList& gpus);

// Reorders the list by ascending busId; records with equal bus numbers keep
// their order. False for an empty list.
bool sortGpuListByBusId(PtrList& gpus);

// Copies at most size-1 characters and always terminates.
void copyText(char* dest, unsigned size, const char* src);

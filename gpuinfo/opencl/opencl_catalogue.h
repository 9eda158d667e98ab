#pragma once
// The OpenCL catalogue of the monitoring utility's build of the library:
// every platform and device of the OpenCL runtime, copied into records the
// library owns while the runtime is loaded, then read through the Probix
// getters after the runtime is gone. The catalogue itself lives in
// ProbixState; Probix::OpenCL_Init builds it and Probix::OpenCL_Release
// deletes it.

#include <cstdint>

#include "opencl_api.h"
#include "ptr_list.h"

enum {
    OpenCL_TextSize = 128,                              // every text field, 127 characters and the terminator
    OpenCL_MaxPlatforms = 64,                           // more are not listed
    OpenCL_MaxDevicesPerPlatform = 256,
    OpenCL_MaxExtensionTextBytes = 1 << 20,             // a longer extension list is not fetched
    OpenCL_NumNvAttributes = 7,
    OpenCL_NumVectorWidths = 6
};

struct OpenCLDeviceInfo {
    OpenCLDeviceInfo();
    ~OpenCLDeviceInfo();

    OpenCLDeviceInfo(const OpenCLDeviceInfo&) = delete;
    OpenCLDeviceInfo& operator=(const OpenCLDeviceInfo&) = delete;

    char name[OpenCL_TextSize];
    std::uint64_t type;                                 // ClDeviceType bits as reported
    char vendor[OpenCL_TextSize];
    char version[OpenCL_TextSize];
    char driverVersion[OpenCL_TextSize];
    char profile[OpenCL_TextSize];
    std::uint32_t vendorId;
    std::uint32_t computeUnits;
    std::uint32_t maxClockMHz;                          // MHz
    std::uint32_t computePower;                         // computeUnits x maxClockMHz
    std::uint32_t maxWorkItemDimensions;
    std::uint32_t maxWorkItemSizes[3];
    std::uint32_t maxWorkGroupSize;
    std::uint32_t addressBits;
    std::uint64_t maxMemAllocSize;                      // bytes
    std::uint64_t globalMemSize;                        // bytes
    std::uint32_t maxParameterSize;                     // bytes
    std::uint32_t globalMemCachelineSize;               // bytes
    std::uint64_t globalMemCacheSize;                   // bytes
    std::uint32_t errorCorrectionSupport;
    char localMemType[OpenCL_TextSize];                 // "Local" or "Global"
    std::uint64_t localMemSize;                         // bytes
    std::uint64_t maxConstantBufferSize;                // bytes
    std::uint64_t queueProperties;
    std::uint32_t imageSupport;
    std::uint32_t maxReadImageArgs;
    std::uint32_t maxWriteImageArgs;
    std::uint32_t image2dMaxWidth;
    std::uint32_t image2dMaxHeight;
    std::uint32_t image3dMaxWidth;
    std::uint32_t image3dMaxHeight;
    std::uint32_t image3dMaxDepth;
    std::uint32_t maxSamplers;
    std::uint32_t nvComputeCapabilityMajor;             // the seven NVIDIA values: 0 without
    std::uint32_t nvComputeCapabilityMinor;             // cl_nv_device_attribute_query
    std::uint32_t nvRegistersPerBlock;
    std::uint32_t nvWarpSize;
    std::uint32_t nvGpuOverlap;
    std::uint32_t nvKernelExecTimeout;
    std::uint32_t nvIntegratedMemory;
    std::uint32_t preferredVectorWidth[OpenCL_NumVectorWidths];  // char, short, int, long, float, double
    PtrList extensions;                                 // char[128] texts owned by the record
};

struct OpenCLPlatformInfo {
    OpenCLPlatformInfo();
    ~OpenCLPlatformInfo();

    OpenCLPlatformInfo(const OpenCLPlatformInfo&) = delete;
    OpenCLPlatformInfo& operator=(const OpenCLPlatformInfo&) = delete;

    char name[OpenCL_TextSize];
    char version[OpenCL_TextSize];
    char profile[OpenCL_TextSize];
    char vendor[OpenCL_TextSize];
    PtrList extensions;                                 // char[128] texts owned by the record
    OpenCLDeviceInfo* devices;                          // owned; null when the platform has none
    std::uint32_t numDevices;
    // NOTE: the runtime's handle, kept whole (a pointer in a 64-bit
    // process); it means nothing once the runtime is unloaded.
    cl_platform_id platformId;                          // set when the vendor query answers
};

// The runtime's four query entry points, resolved by name from the loaded
// runtime on first use and cached in ProbixState; -1 when the runtime lacks
// the entry point (or none is loaded).
cl_int OpenCL_GetPlatformIDs(cl_uint numEntries, cl_platform_id* platforms, cl_uint* numPlatforms);
cl_int OpenCL_GetPlatformInfo(cl_platform_id platform, cl_platform_info param, size_t valueSize, void* value,
                              size_t* valueSizeRet);
cl_int OpenCL_GetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint numEntries,
                           cl_device_id* devices, cl_uint* numDevices);
cl_int OpenCL_GetDeviceInfo(cl_device_id device, cl_device_info param, size_t valueSize, void* value,
                            size_t* valueSizeRet);

// Zeroes the 128 bytes of field, then copies at most 127 characters of source.
void setText128(char* field, const char* source);

// Adds every blank-separated name of text to list as a 128-byte text; empty
// names are skipped and the name after the last blank is kept.
void splitExtensionList(const char* text, PtrList& list);

// Deletes every text of the list and clears it.
void freeExtensionList(PtrList& list);

// True when the device of the catalogue lists the extension name exactly.
bool deviceHasExtension(unsigned platform, unsigned device, const char* name);

// The catalogue's device record, null for bad indices.
const OpenCLDeviceInfo* openCLDeviceAt(unsigned platform, unsigned device);

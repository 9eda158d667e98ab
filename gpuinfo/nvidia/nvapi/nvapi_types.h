// Basic NVAPI types: statuses, handles, the operation table and structure
// version words.
#pragma once

#include <cstddef>
#include <cstdint>

// NOTE: the driver's handles are opaque pointers. A 64-bit driver may hand
// out values above 4 GB, so they stay pointer-sized wherever we keep them.
typedef struct NvPhysicalGpuHandle_* NvPhysicalGpuHandle;
typedef struct NvLogicalGpuHandle_* NvLogicalGpuHandle;
typedef struct NvDisplayHandle_* NvDisplayHandle;

typedef int32_t NvStatus;

enum : NvStatus {
    NvStatus_Ok = 0,
    NvStatus_Error = -1,
    NvStatus_LibraryNotFound = -2,
    NvStatus_NoImplementation = -3,
    NvStatus_ApiNotInitialized = -4,
    NvStatus_InvalidArgument = -5,
    NvStatus_NvidiaDeviceNotFound = -6,
    NvStatus_EndEnumeration = -7,
    NvStatus_InvalidHandle = -8,
    NvStatus_IncompatibleStructVersion = -9,
    NvStatus_ExpectedLogicalGpuHandle = -100,
    NvStatus_ExpectedPhysicalGpuHandle = -101,
    NvStatus_ExpectedDisplayHandle = -102,
    NvStatus_NotSupported = -104,
};

// Text buffers of the public operations: at most 63 characters and a zero.
constexpr size_t kNvShortStringSize = 64;
typedef char NvShortString[kNvShortStringSize];

// Table capacities fixed by the interface.
constexpr size_t kNvMaxPhysicalGpus = 64;
constexpr size_t kNvMaxLogicalGpus = 64;
constexpr size_t kNvMaxDisplayHandles = 128;  // our table, the driver has no limit

enum NvapiOp {
#define NVAPI_OPERATION(name, id, what) NvapiOp_##name,
#include "nvapi_operations.inc"
#undef NVAPI_OPERATION
    NvapiOp_Count
};

struct NvapiOperationInfo {
    const char* name;  // without the "NvAPI_" prefix
    uint32_t id;       // interface id for nvapi_QueryInterface
};

extern const NvapiOperationInfo kNvapiOperations[NvapiOp_Count];

// The operation of an interface id; NvapiOp_Count when it is none of ours.
NvapiOp nvapiOpFromId(uint32_t id);

// A structure's version word: its size plus its version number times 65536.
constexpr uint32_t nvStructVersion(size_t size, uint32_t version) {
    return static_cast<uint32_t>(size) | (version << 16);
}

// A count reported by the driver, bounded by the records that hold it.
constexpr uint32_t nvBoundedCount(uint32_t reported, size_t capacity) {
    return reported < capacity ? reported : static_cast<uint32_t>(capacity);
}

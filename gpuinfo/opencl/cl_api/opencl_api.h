#pragma once
// Our declarations of the OpenCL runtime's types, the four query entry
// points and the query ids we ask for. The runtime (OpenCL.dll) is loaded by
// name at run time; nothing links against it. The simulated runtime under
// tests/sim_opencl answers from the same declarations.

#include <cstddef>
#include <cstdint>

// NOTE: the runtime's exports use the Windows calling convention: __stdcall
// in a 32-bit process, the one convention of x64 otherwise.
#if defined(_WIN32) && !defined(_WIN64)
#define KOVA_CL_CALL __stdcall
#else
#define KOVA_CL_CALL
#endif

typedef std::int32_t cl_int;
typedef std::uint32_t cl_uint;
typedef std::uint64_t cl_ulong;
typedef cl_uint cl_bool;
typedef cl_ulong cl_bitfield;
typedef cl_bitfield cl_device_type;
typedef cl_uint cl_platform_info;
typedef cl_uint cl_device_info;
typedef cl_uint cl_device_local_mem_type;
typedef struct _cl_platform_id* cl_platform_id;
typedef struct _cl_device_id* cl_device_id;

enum : cl_int {
    ClStatus_Success = 0,
    ClStatus_DeviceNotFound = -1,
    ClStatus_InvalidValue = -30,
    ClStatus_InvalidPlatform = -32,
    ClStatus_InvalidDevice = -33,
    ClStatus_PlatformNotFoundKhr = -1001
};

enum : cl_device_type {
    ClDeviceType_Default = 1,
    ClDeviceType_Cpu = 2,
    ClDeviceType_Gpu = 4,
    ClDeviceType_Accelerator = 8,
    ClDeviceType_All = 0xFFFFFFFFu
};

enum : cl_platform_info {
    ClPlatform_Profile = 0x0900,
    ClPlatform_Version = 0x0901,
    ClPlatform_Name = 0x0902,
    ClPlatform_Vendor = 0x0903,
    ClPlatform_Extensions = 0x0904
};

enum : cl_device_info {
    ClDevice_Type = 0x1000,
    ClDevice_VendorId = 0x1001,
    ClDevice_MaxComputeUnits = 0x1002,
    ClDevice_MaxWorkItemDimensions = 0x1003,
    ClDevice_MaxWorkGroupSize = 0x1004,                 // size_t
    ClDevice_MaxWorkItemSizes = 0x1005,                 // size_t[dimensions]
    ClDevice_PreferredVectorWidthChar = 0x1006,         // ... to 0x100B (double)
    ClDevice_PreferredVectorWidthDouble = 0x100B,
    ClDevice_MaxClockFrequency = 0x100C,                // MHz
    ClDevice_AddressBits = 0x100D,
    ClDevice_MaxReadImageArgs = 0x100E,
    ClDevice_MaxWriteImageArgs = 0x100F,
    ClDevice_MaxMemAllocSize = 0x1010,                  // bytes, cl_ulong
    ClDevice_Image2dMaxWidth = 0x1011,                  // size_t
    ClDevice_Image2dMaxHeight = 0x1012,
    ClDevice_Image3dMaxWidth = 0x1013,
    ClDevice_Image3dMaxHeight = 0x1014,
    ClDevice_Image3dMaxDepth = 0x1015,
    ClDevice_ImageSupport = 0x1016,                     // cl_bool
    ClDevice_MaxParameterSize = 0x1017,                 // size_t
    ClDevice_MaxSamplers = 0x1018,
    ClDevice_GlobalMemCachelineSize = 0x101D,
    ClDevice_GlobalMemCacheSize = 0x101E,               // cl_ulong
    ClDevice_GlobalMemSize = 0x101F,                    // cl_ulong
    ClDevice_MaxConstantBufferSize = 0x1020,            // cl_ulong
    ClDevice_LocalMemType = 0x1022,                     // 1 local, 2 global
    ClDevice_LocalMemSize = 0x1023,                     // cl_ulong
    ClDevice_ErrorCorrectionSupport = 0x1024,           // cl_bool
    ClDevice_QueueProperties = 0x102A,                  // cl_bitfield
    ClDevice_Name = 0x102B,
    ClDevice_Vendor = 0x102C,
    ClDevice_DriverVersion = 0x102D,
    ClDevice_Profile = 0x102E,
    ClDevice_Version = 0x102F,
    ClDevice_Extensions = 0x1030,
    ClDevice_NvComputeCapabilityMajor = 0x4000,         // ... to 0x4006, cl_nv_device_attribute_query
    ClDevice_NvIntegratedMemory = 0x4006
};

enum : cl_device_local_mem_type { ClLocalMem_Local = 1, ClLocalMem_Global = 2 };

typedef cl_int(KOVA_CL_CALL* PFN_clGetPlatformIDs)(cl_uint numEntries, cl_platform_id* platforms,
                                                     cl_uint* numPlatforms);
typedef cl_int(KOVA_CL_CALL* PFN_clGetPlatformInfo)(cl_platform_id platform, cl_platform_info param,
                                                      size_t valueSize, void* value, size_t* valueSizeRet);
typedef cl_int(KOVA_CL_CALL* PFN_clGetDeviceIDs)(cl_platform_id platform, cl_device_type type, cl_uint numEntries,
                                                   cl_device_id* devices, cl_uint* numDevices);
typedef cl_int(KOVA_CL_CALL* PFN_clGetDeviceInfo)(cl_device_id device, cl_device_info param, size_t valueSize,
                                                    void* value, size_t* valueSizeRet);

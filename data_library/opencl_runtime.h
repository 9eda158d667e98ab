// Test helper: the few OpenCL entry points the kernel tests need, resolved
// by name from OpenCL.dll at run time (as the plug-ins do).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#ifndef CL_API_CALL
// The #ifndef lets a definition made earlier take precedence. __stdcall is the OpenCL calling
// convention on 32-bit Windows, and the compiler ignores it on x64.
#define CL_API_CALL __stdcall
#endif

using cl_int = std::int32_t;
using cl_uint = std::uint32_t;
using cl_ulong = std::uint64_t;
using cl_bitfield = cl_ulong;
using cl_platform_id = struct _cl_platform_id*;
using cl_device_id = struct _cl_device_id*;
using cl_context = struct _cl_context*;
using cl_command_queue = struct _cl_command_queue*;
using cl_program = struct _cl_program*;
using cl_kernel = struct _cl_kernel*;
using cl_mem = struct _cl_mem*;
using cl_event = struct _cl_event*;
using cl_context_properties = std::intptr_t;

// These values go straight to the runtime, so each one must equal the value in the OpenCL headers.
// The memory flags are single bits meant to be ORed together, for example CL_MEM_READ_ONLY |
// CL_MEM_COPY_HOST_PTR is 4 | 32 = 36.
constexpr cl_int CL_SUCCESS = 0;
constexpr cl_bitfield CL_DEVICE_TYPE_ALL = 0xFFFFFFFF;
constexpr cl_bitfield CL_MEM_READ_WRITE = 1 << 0;
constexpr cl_bitfield CL_MEM_READ_ONLY = 1 << 2;
constexpr cl_bitfield CL_MEM_COPY_HOST_PTR = 1 << 5;
constexpr cl_bitfield CL_MEM_WRITE_ONLY = 1 << 1;
constexpr cl_uint CL_PROGRAM_BUILD_LOG = 0x1183;
constexpr cl_uint CL_RGBA = 0x10B5;
constexpr cl_uint CL_UNORM_INT8 = 0x10D2;

// clCreateImage2D reads this struct through a pointer, so its two 32-bit fields must keep this
// order. CL_RGBA with CL_UNORM_INT8 makes 4 bytes per pixel, one std::uint32_t each.
struct cl_image_format {
  cl_uint image_channel_order;
  cl_uint image_channel_data_type;
};
// Passed as the blocking flag of the read calls: the call returns only after the data is in host
// memory.
constexpr cl_uint CL_TRUE = 1;

// Every pointer is null until load() resolves it. Callback and property parameters are typed void*
// because the tests only pass nullptr for them.
struct OpenCLRuntime {
  // The handle LoadLibraryA returned; nothing in this struct frees it.
  HMODULE module = nullptr;
  cl_int(CL_API_CALL* clGetPlatformIDs_I)(cl_uint, cl_platform_id*, cl_uint*) = nullptr;
  cl_int(CL_API_CALL* clGetDeviceIDs_I)(cl_platform_id, cl_bitfield, cl_uint, cl_device_id*, cl_uint*) = nullptr;
  cl_context(CL_API_CALL* clCreateContext_I)(const cl_context_properties*, cl_uint, const cl_device_id*, void*, void*,
                                           cl_int*) = nullptr;
  cl_command_queue(CL_API_CALL* clCreateCommandQueue_I)(cl_context, cl_device_id, cl_bitfield, cl_int*) = nullptr;
  cl_program(CL_API_CALL* clCreateProgramWithSource_I)(cl_context, cl_uint, const char**, const std::size_t*,
                                                     cl_int*) = nullptr;
  cl_int(CL_API_CALL* clBuildProgram_I)(cl_program, cl_uint, const cl_device_id*, const char*, void*, void*) = nullptr;
  cl_int(CL_API_CALL* clGetProgramBuildInfo_I)(cl_program, cl_device_id, cl_uint, std::size_t, void*,
                                             std::size_t*) = nullptr;
  cl_kernel(CL_API_CALL* clCreateKernel_I)(cl_program, const char*, cl_int*) = nullptr;
  cl_mem(CL_API_CALL* clCreateBuffer_I)(cl_context, cl_bitfield, std::size_t, void*, cl_int*) = nullptr;
  // A row pitch of 0 lets the runtime compute it as width times pixel size, which requires the
  // host rows to be packed.
  cl_mem(CL_API_CALL* clCreateImage2D_I)(cl_context, cl_bitfield, const cl_image_format*, std::size_t, std::size_t,
                                       std::size_t, void*, cl_int*) = nullptr;
  // Origin and region are three-element arrays; a 2D image takes depth 1 and origin z 0.
  cl_int(CL_API_CALL* clEnqueueReadImage_I)(cl_command_queue, cl_mem, cl_uint, const std::size_t*, const std::size_t*,
                                          std::size_t, std::size_t, void*, cl_uint, const cl_event*,
                                          cl_event*) = nullptr;
  cl_int(CL_API_CALL* clSetKernelArg_I)(cl_kernel, cl_uint, std::size_t, const void*) = nullptr;
  // The global and local size arrays hold one entry per dimension. With a non-null local size,
  // each global size must be a multiple of it.
  cl_int(CL_API_CALL* clEnqueueNDRangeKernel_I)(cl_command_queue, cl_kernel, cl_uint, const std::size_t*,
                                              const std::size_t*, const std::size_t*, cl_uint, const cl_event*,
                                              cl_event*) = nullptr;
  cl_int(CL_API_CALL* clEnqueueReadBuffer_I)(cl_command_queue, cl_mem, cl_uint, std::size_t, std::size_t, void*, cl_uint,
                                           const cl_event*, cl_event*) = nullptr;
  // Blocks until every command already queued has finished.
  cl_int(CL_API_CALL* clFinish_I)(cl_command_queue) = nullptr;
  // OpenCL objects are reference counted, so each object created needs one matching release.
  cl_int(CL_API_CALL* clReleaseMemObject_I)(cl_mem) = nullptr;
  cl_int(CL_API_CALL* clReleaseKernel_I)(cl_kernel) = nullptr;
  cl_int(CL_API_CALL* clReleaseProgram_I)(cl_program) = nullptr;
  cl_int(CL_API_CALL* clReleaseCommandQueue_I)(cl_command_queue) = nullptr;
  cl_int(CL_API_CALL* clReleaseContext_I)(cl_context) = nullptr;

  // Loads OpenCL.dll and every entry point above; false when any is missing.
  bool load();
};

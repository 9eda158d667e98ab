// Our declarations of the OpenCL object entry points (contexts, programs,
// queues, memory, kernels, OpenGL sharing) beside the queries of
// opencl_api.h. Resolved by name at run time; nothing links against them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opencl_api.h"

// The handle structs are declared but never defined, so a handle can be stored, compared and
// passed back to the runtime but not dereferenced. The runtime owns the objects behind them.
typedef struct _cl_context* cl_context;
typedef struct _cl_command_queue* cl_command_queue;
typedef struct _cl_program* cl_program;
typedef struct _cl_kernel* cl_kernel;
typedef struct _cl_mem* cl_mem;
typedef struct _cl_event* cl_event;
// A properties list is an array of intptr_t, so each entry can hold either a property id such as
// ClContext_Platform or a pointer-sized value such as a handle. As OpenCL lays it out, the list is
// id, value pairs closed by a zero.
typedef std::intptr_t cl_context_properties;
// cl_mem_flags is the 64-bit cl_bitfield, so the flag enum below also has a 64-bit underlying
// type.
typedef cl_bitfield cl_mem_flags;

// These are ids for the param argument of the build, kernel and GL-context info queries.
// ClContext_Platform is instead a key in a properties list, and GlTexture2D is the target passed
// to clCreateFromGLTexture2D.
enum : cl_uint {
  ClContext_Platform = 0x1084,
  ClGl_CurrentDeviceForGlContext = 0x2006,
  ClGl_DevicesForGlContext = 0x2007,
  ClGl_GlContext = 0x2008,
  ClGl_WglHdc = 0x200B,
  ClProgram_BuildLog = 0x1183,
  ClKernel_WorkGroupSize = 0x11B0,
  GlTexture2D = 0x0DE1,
};

// These are single bits, combined with OR: one access mode plus CopyHostPtr. For example,
// ClMem_ReadOnly | ClMem_CopyHostPtr gives 4 | 32 = 36.
enum : cl_mem_flags {
  ClMem_ReadWrite = 1 << 0,
  ClMem_WriteOnly = 1 << 1,
  ClMem_ReadOnly = 1 << 2,
  ClMem_CopyHostPtr = 1 << 5,
};

// On failure the runtime returns a null context and puts the error in status. The notify callback
// is typed void* here, so a callback must be cast to this parameter.
typedef cl_context(KOVA_CL_CALL* PFN_clCreateContext)(const cl_context_properties* properties,
                                                      cl_uint num_devices,
                                                      const cl_device_id* devices, void* notify,
                                                      void* user_data, cl_int* status);
// One signature serves the release calls, since each takes a single handle and returns a status.
// The handle goes in as void*.
typedef cl_int(KOVA_CL_CALL* PFN_clReleaseObject)(void* object);
typedef cl_program(KOVA_CL_CALL* PFN_clCreateProgramWithSource)(cl_context context, cl_uint count,
                                                                const char** sources,
                                                                const size_t* lengths,
                                                                cl_int* status);
// A null devices list with num_devices 0 builds for every device of the program's context, as
// OpenCL defines the call.
typedef cl_int(KOVA_CL_CALL* PFN_clBuildProgram)(cl_program program, cl_uint num_devices,
                                                 const cl_device_id* devices, const char* options,
                                                 void* notify, void* user_data);
// Use the usual two calls: size 0 with a null value to learn size_ret, then a buffer of that size,
// as for ClProgram_BuildLog.
typedef cl_int(KOVA_CL_CALL* PFN_clGetProgramBuildInfo)(cl_program program, cl_device_id device,
                                                        cl_uint param, size_t size, void* value,
                                                        size_t* size_ret);
// The queue properties are a 64-bit bitfield, unlike the 32-bit info ids.
typedef cl_command_queue(KOVA_CL_CALL* PFN_clCreateCommandQueue)(cl_context context,
                                                                 cl_device_id device,
                                                                 cl_bitfield properties,
                                                                 cl_int* status);
typedef cl_mem(KOVA_CL_CALL* PFN_clCreateBuffer)(cl_context context, cl_mem_flags flags,
                                                 size_t size, void* host, cl_int* status);
typedef cl_kernel(KOVA_CL_CALL* PFN_clCreateKernel)(cl_program program, const char* name,
                                                    cl_int* status);
typedef cl_int(KOVA_CL_CALL* PFN_clSetKernelArg)(cl_kernel kernel, cl_uint index, size_t size,
                                                 const void* value);
// global and local each point to dimensions sizes. local may be null to let the runtime choose the
// work-group size.
typedef cl_int(KOVA_CL_CALL* PFN_clEnqueueNDRangeKernel)(
    cl_command_queue queue, cl_kernel kernel, cl_uint dimensions, const size_t* offset,
    const size_t* global, const size_t* local, cl_uint num_events, const cl_event* wait,
    cl_event* event);
typedef cl_int(KOVA_CL_CALL* PFN_clGetKernelWorkGroupInfo)(cl_kernel kernel, cl_device_id device,
                                                           cl_uint param, size_t size,
                                                           void* value, size_t* size_ret);
// offset and size count bytes within the buffer. A nonzero blocking value makes the call return
// only once the copy is complete.
typedef cl_int(KOVA_CL_CALL* PFN_clEnqueueBufferCopy)(cl_command_queue queue, cl_mem buffer,
                                                      cl_bool blocking, size_t offset,
                                                      size_t size, void* host,
                                                      cl_uint num_events, const cl_event* wait,
                                                      cl_event* event);
// target takes GlTexture2D and level picks the mip level. The result is null on failure, with the
// error in status.
typedef cl_mem(KOVA_CL_CALL* PFN_clCreateFromGLTexture2D)(cl_context context, cl_mem_flags flags,
                                                          cl_uint target, cl_int level,
                                                          cl_uint texture, cl_int* status);
typedef cl_mem(KOVA_CL_CALL* PFN_clCreateFromGLBuffer)(cl_context context, cl_mem_flags flags,
                                                       cl_uint buffer, cl_int* status);
// As OpenCL requires, GL objects shared with a context are acquired on the queue before kernels
// use them and released after.
typedef cl_int(KOVA_CL_CALL* PFN_clEnqueueGLObjects)(cl_command_queue queue, cl_uint count,
                                                     const cl_mem* objects, cl_uint num_events,
                                                     const cl_event* wait, cl_event* event);
// This fits queue calls whose only argument is the queue, such as clFlush and clFinish.
typedef cl_int(KOVA_CL_CALL* PFN_clQueueOp)(cl_command_queue queue);
// Extension functions such as clGetGLContextInfoKHR are not plain exports of the runtime. They are
// fetched by name through this call and cast to the typedef below.
typedef void*(KOVA_CL_CALL* PFN_clGetExtensionFunctionAddress)(const char* name);
// The param argument takes the ClGl_* ids, and properties names the GL context and device context
// through ClGl_GlContext and ClGl_WglHdc pairs.
typedef cl_int(KOVA_CL_CALL* PFN_clGetGLContextInfoKHR)(const cl_context_properties* properties,
                                                        cl_uint param, size_t size, void* value,
                                                        size_t* size_ret);

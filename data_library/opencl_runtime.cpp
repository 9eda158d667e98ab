/*
 * Resolves each OpenCLRuntime function pointer from OpenCL.dll by its exported name, so the tests
 * reach the OpenCL runtime without linking against it. load() keeps the module handle, then
 * resolves the entry points in one chain of && calls. The first name that is not found ends the
 * chain and makes load() return false, so callers must check that result before calling any
 * pointer.
 */
#include "opencl_runtime.h"

namespace {

// Stores GetProcAddress's result in fn, cast to fn's own pointer type, and reports whether the
// export was found. The cast checks no signature, so each pointer type in the header must match
// the export's real parameters and calling convention.
template <typename Fn>
bool resolve(HMODULE module, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return fn != nullptr;
}

}  // namespace

bool OpenCLRuntime::load() {
  // When the DLL cannot be loaded, load() returns false before any pointer is resolved, so every
  // pointer stays null.
  module = LoadLibraryA("OpenCL.dll");
  if (!module) return false;
  // && stops at the first missing export, so the pointers after it keep their null initialisers.
  return resolve(module, clGetPlatformIDs_I, "clGetPlatformIDs") && resolve(module, clGetDeviceIDs_I, "clGetDeviceIDs") &&
         resolve(module, clCreateContext_I, "clCreateContext") &&
         resolve(module, clCreateCommandQueue_I, "clCreateCommandQueue") &&
         resolve(module, clCreateProgramWithSource_I, "clCreateProgramWithSource") &&
         resolve(module, clBuildProgram_I, "clBuildProgram") &&
         resolve(module, clGetProgramBuildInfo_I, "clGetProgramBuildInfo") &&
         resolve(module, clCreateKernel_I, "clCreateKernel") && resolve(module, clCreateBuffer_I, "clCreateBuffer") &&
         resolve(module, clCreateImage2D_I, "clCreateImage2D") &&
         resolve(module, clEnqueueReadImage_I, "clEnqueueReadImage") &&
         resolve(module, clSetKernelArg_I, "clSetKernelArg") &&
         resolve(module, clEnqueueNDRangeKernel_I, "clEnqueueNDRangeKernel") &&
         resolve(module, clEnqueueReadBuffer_I, "clEnqueueReadBuffer") && resolve(module, clFinish_I, "clFinish") &&
         resolve(module, clReleaseMemObject_I, "clReleaseMemObject") &&
         resolve(module, clReleaseKernel_I, "clReleaseKernel") && resolve(module, clReleaseProgram_I, "clReleaseProgram") &&
         resolve(module, clReleaseCommandQueue_I, "clReleaseCommandQueue") &&
         resolve(module, clReleaseContext_I, "clReleaseContext");
}

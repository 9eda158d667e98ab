#include "opencl_runtime.h"

namespace {

template <typename Fn>
bool resolve(HMODULE module, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return fn != nullptr;
}

}  // namespace

bool OpenCLRuntime::load() {
  module = LoadLibraryA("OpenCL.dll");
  if (!module) return false;
  return resolve(module, clGetPlatformIDs, "clGetPlatformIDs") && resolve(module, clGetDeviceIDs, "clGetDeviceIDs") &&
         resolve(module, clCreateContext, "clCreateContext") &&
         resolve(module, clCreateCommandQueue, "clCreateCommandQueue") &&
         resolve(module, clCreateProgramWithSource, "clCreateProgramWithSource") &&
         resolve(module, clBuildProgram, "clBuildProgram") &&
         resolve(module, clGetProgramBuildInfo, "clGetProgramBuildInfo") &&
         resolve(module, clCreateKernel, "clCreateKernel") && resolve(module, clCreateBuffer, "clCreateBuffer") &&
         resolve(module, clSetKernelArg, "clSetKernelArg") &&
         resolve(module, clEnqueueNDRangeKernel, "clEnqueueNDRangeKernel") &&
         resolve(module, clEnqueueReadBuffer, "clEnqueueReadBuffer") && resolve(module, clFinish, "clFinish") &&
         resolve(module, clReleaseMemObject, "clReleaseMemObject") &&
         resolve(module, clReleaseKernel, "clReleaseKernel") && resolve(module, clReleaseProgram, "clReleaseProgram") &&
         resolve(module, clReleaseCommandQueue, "clReleaseCommandQueue") &&
         resolve(module, clReleaseContext, "clReleaseContext");
}

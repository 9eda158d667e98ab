/*
 * Resolves the OpenCL runtime's exports by name into a table indexed by ClEntry, then builds the
 * catalogue of platforms and devices through the four query entries. load_opencl loads the module,
 * fills the table in kClEntryNames order and lists the platforms; unload_opencl undoes all three.
 * Pointers from platform() and device() point into m_platforms and last only until the next
 * listing or unload.
 */
#include "cl_entry_points.h"

#include "cl_record_reading.h"
#include "vexa3d/log_mgr.h"

// Kept in ClEntry order, since load_opencl resolves name e into slot e.
const char* const kClEntryNames[ClEntry_Count] = {
    "clGetPlatformIDs",         "clGetPlatformInfo",
    "clGetDeviceIDs",           "clGetDeviceInfo",
    "clCreateContext",          "clCreateContextFromType",
    "clReleaseContext",         "clCreateProgramWithSource",
    "clReleaseProgram",         "clBuildProgram",
    "clGetProgramBuildInfo",    "clCreateCommandQueue",
    "clReleaseCommandQueue",    "clCreateBuffer",
    "clReleaseMemObject",       "clCreateKernel",
    "clReleaseKernel",          "clSetKernelArg",
    "clEnqueueNDRangeKernel",   "clGetKernelWorkGroupInfo",
    "clEnqueueWriteBuffer",     "clEnqueueReadBuffer",
    "clWaitForEvents",          "clCreateFromGLTexture2D",
    "clEnqueueAcquireGLObjects", "clEnqueueReleaseGLObjects",
    "clFinish",                 "clFlush",
    "clCreateFromGLBuffer",     "clGetExtensionFunctionAddress",
    "clGetExtensionFunctionAddressForPlatform",
};

// The entry table has no initializer, so unloading here nulls every slot.
ClEntryPoints::ClEntryPoints() : m_loaded(false) { unload_opencl(); }

ClEntryPoints::~ClEntryPoints() { unload_opencl(); }

bool ClEntryPoints::load_opencl() {
  if (m_loaded) return true;
  if (!m_runtime.load()) {
    vexa3d::LogMgr::get()->tracef_error("OpenCL init - unable to load OpenCL.dll.");
    return false;
  }
  // Only the first ClEntry_Required entries (four) must resolve; a missing later export leaves its
  // slot null.
  for (int e = 0; e < ClEntry_Count; ++e) {
    m_entries[e] = m_runtime.resolve(kClEntryNames[e]);
    if (e < ClEntry_Required && m_entries[e] == nullptr) {
      // NOTE: freed at once, so a later attempt starts from nothing.
      unload_opencl();
      return false;
    }
  }
  // Its result is not checked: a runtime whose platform count cannot be read still loads, with no
  // platforms.
  enumerate_cl_platforms();
  m_loaded = true;
  return true;
}

void ClEntryPoints::unload_opencl() {
  m_loaded = false;
  free_cl_catalogue();
  for (void*& e : m_entries) e = nullptr;
  m_runtime.unload();
}

kova_cl::ClQueryApi ClEntryPoints::query_api() const {
  kova_cl::ClQueryApi api;
  api.clGetPlatformIDs_I = entry_as<PFN_clGetPlatformIDs>(ClEntry_GetPlatformIDs);
  api.clGetPlatformInfo_I = entry_as<PFN_clGetPlatformInfo>(ClEntry_GetPlatformInfo);
  api.clGetDeviceIDs_I = entry_as<PFN_clGetDeviceIDs>(ClEntry_GetDeviceIDs);
  api.clGetDeviceInfo_I = entry_as<PFN_clGetDeviceInfo>(ClEntry_GetDeviceInfo);
  return api;
}

bool ClEntryPoints::enumerate_cl_platforms() {
  // Emptied first, so records from an earlier listing never mix with this one.
  free_cl_catalogue();
  const kova_cl::ClQueryApi api = query_api();
  cl_uint count = 0;
  if (!api.complete() || !kova_cl::query_platform_count(api, &count)) return false;
  // Sized before the ids are read, so num_platforms reports the runtime's count even when that
  // read fails.
  m_platforms.resize(count);
  std::vector<cl_platform_id> ids;
  // NOTE: without the ids nothing can be asked; the records stay empty.
  if (kova_cl::query_platform_ids(api, count, &ids)) {
    for (std::size_t p = 0; p < ids.size(); ++p) read_platform(api, ids[p], &m_platforms[p]);
  }
  return true;
}

void ClEntryPoints::read_platform(const kova_cl::ClQueryApi& api, cl_platform_id id,
                                  ClPlatformRecord* platform) {
  platform->platformId = id;
  kova_cl::read_platform_texts(api, id, platform);
  cl_uint count = 0;
  // A failed count or zero devices leaves the device list empty and the power sums untouched.
  if (kova_cl::query_device_count(api, id, &count) && count > 0) {
    platform->devices.resize(count);
    std::vector<cl_device_id> ids;
    if (kova_cl::query_device_ids(api, id, count, &ids)) {
      for (std::size_t d = 0; d < ids.size(); ++d) {
        ClDeviceRecord* device = &platform->devices[d];
        device->deviceId = ids[d];
        kova_cl::read_device_identity(api, ids[d], device);
        // NOTE: the type is a bit field; a GPU may also carry the default bit.
        if (device->type & ClDeviceType_Cpu) platform->cpuComputePower += device->computePower;
        if (device->type & ClDeviceType_Gpu) platform->gpuComputePower += device->computePower;
        kova_cl::read_device_extensions(api, ids[d], device);
      }
    }
  }
  // Only CPU and GPU devices feed the total; a device with neither bit adds nothing.
  platform->totalComputePower = platform->gpuComputePower + platform->cpuComputePower;
}

bool ClEntryPoints::free_cl_catalogue() {
  m_platforms.clear();
  m_platforms.shrink_to_fit();
  return true;
}

// The index is compared while still 64-bit, so no value is truncated by the cast.
ClPlatformRecord* ClEntryPoints::platform(std::uint64_t index) {
  return index < m_platforms.size() ? &m_platforms[static_cast<std::size_t>(index)] : nullptr;
}

// Null when either index is out of range, as for every call on an empty catalogue.
ClDeviceRecord* ClEntryPoints::device(std::uint64_t platform_index, std::uint64_t device_index) {
  ClPlatformRecord* p = platform(platform_index);
  if (p == nullptr || device_index >= p->devices.size()) return nullptr;
  return &p->devices[static_cast<std::size_t>(device_index)];
}

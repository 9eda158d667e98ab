// The demo-objects plug-in's way to OpenCL: the runtime's entry points,
// resolved by name from "OpenCL.dll", and the catalogue of its platforms and
// devices, listed when the runtime is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "cl_catalogue_records.h"
#include "cl_info_query.h"
#include "cl_runtime_module.h"

// The entry points in the order they are resolved; the first four are
// required, a missing later one stays null.
enum ClEntry {
  ClEntry_GetPlatformIDs = 0,
  ClEntry_GetPlatformInfo,
  ClEntry_GetDeviceIDs,
  ClEntry_GetDeviceInfo,
  ClEntry_CreateContext,
  ClEntry_CreateContextFromType,
  ClEntry_ReleaseContext,
  ClEntry_CreateProgramWithSource,
  ClEntry_ReleaseProgram,
  ClEntry_BuildProgram,
  ClEntry_GetProgramBuildInfo,
  ClEntry_CreateCommandQueue,
  ClEntry_ReleaseCommandQueue,
  ClEntry_CreateBuffer,
  ClEntry_ReleaseMemObject,
  ClEntry_CreateKernel,
  ClEntry_ReleaseKernel,
  ClEntry_SetKernelArg,
  ClEntry_EnqueueNDRangeKernel,
  ClEntry_GetKernelWorkGroupInfo,
  ClEntry_EnqueueWriteBuffer,
  ClEntry_EnqueueReadBuffer,
  ClEntry_WaitForEvents,
  ClEntry_CreateFromGLTexture2D,
  ClEntry_EnqueueAcquireGLObjects,
  ClEntry_EnqueueReleaseGLObjects,
  ClEntry_Finish,
  ClEntry_Flush,
  ClEntry_CreateFromGLBuffer,
  ClEntry_GetExtensionFunctionAddress,
  ClEntry_GetExtensionFunctionAddressForPlatform,
  ClEntry_Count,                     // 31
  ClEntry_Required = ClEntry_CreateContext,  // entries before this one must exist
};

// The runtime's export name of each entry.
extern const char* const kClEntryNames[ClEntry_Count];

class ClEntryPoints {
 public:
  ClEntryPoints();
  ~ClEntryPoints();
  ClEntryPoints(const ClEntryPoints&) = delete;
  ClEntryPoints& operator=(const ClEntryPoints&) = delete;

  // Loads the runtime and its entry points and lists the catalogue; true at
  // once when loaded. Without the runtime: one error line, false. Without a
  // required entry point: false, and the runtime is freed again.
  bool load_opencl();
  // Frees the catalogue, forgets the entry points and frees the runtime.
  void unload_opencl();
  // Fills the catalogue (emptied first); false when the platform count
  // cannot be read.
  bool enumerate_cl_platforms();
  // Deletes every record.
  bool free_cl_catalogue();

  bool is_loaded() const { return m_loaded; }
  // An entry point, null when the runtime lacks it or is not loaded.
  void* entry(ClEntry which) const { return m_entries[which]; }
  template <class Fn>
  Fn entry_as(ClEntry which) const {
    return reinterpret_cast<Fn>(m_entries[which]);
  }

  std::uint64_t num_platforms() const { return m_platforms.size(); }
  // The platform record, null for an index not below the count.
  ClPlatformRecord* platform(std::uint64_t index);
  // The device record, null for bad indices.
  ClDeviceRecord* device(std::uint64_t platform, std::uint64_t device);

 private:
  kova_cl::ClQueryApi query_api() const;
  void read_platform(const kova_cl::ClQueryApi& api, cl_platform_id id, ClPlatformRecord* record);

  kova_cl::ClRuntimeModule m_runtime;
  bool m_loaded;
  void* m_entries[ClEntry_Count];
  std::vector<ClPlatformRecord> m_platforms;
};

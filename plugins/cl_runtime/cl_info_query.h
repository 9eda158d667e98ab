// The runtime's four query entry points and what both plug-ins ask through
// them: counts and ids of platforms and devices, texts, numbers of a given
// width and the extension lists. Counts and lengths from the runtime are
// bounded here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cl_runtime_module.h"
#include "opencl_api.h"

namespace kova_cl {

const cl_uint kMaxPlatforms = 64;             // more are not listed
const cl_uint kMaxDevicesPerPlatform = 256;   // more are not listed
const std::size_t kTextBufferSize = 1024;     // one query's text, terminator included
const std::size_t kMaxExtensionText = 1 << 20;  // a longer extension list is not fetched

struct ClQueryApi {
  PFN_clGetPlatformIDs clGetPlatformIDs_I = nullptr;
  PFN_clGetPlatformInfo clGetPlatformInfo_I = nullptr;
  PFN_clGetDeviceIDs clGetDeviceIDs_I = nullptr;
  PFN_clGetDeviceInfo clGetDeviceInfo_I = nullptr;

  bool complete() const {
    return clGetPlatformIDs_I != nullptr && clGetPlatformInfo_I != nullptr &&
           clGetDeviceIDs_I != nullptr && clGetDeviceInfo_I != nullptr;
  }
};

// Resolves the four entry points; true when all four exist.
bool resolve_query_api(const ClRuntimeModule& module, ClQueryApi* api);

// The platform count, at most kMaxPlatforms; false when the call fails.
bool query_platform_count(const ClQueryApi& api, cl_uint* count);
// count platform ids; false (and ids left empty) when the call fails.
bool query_platform_ids(const ClQueryApi& api, cl_uint count, std::vector<cl_platform_id>* ids);
// The platform's devices of every type, at most kMaxDevicesPerPlatform;
// false when the call fails (a platform without devices answers so too).
bool query_device_count(const ClQueryApi& api, cl_platform_id platform, cl_uint* count);
bool query_device_ids(const ClQueryApi& api, cl_platform_id platform, cl_uint count,
                      std::vector<cl_device_id>* ids);

// One text into buffer (kTextBufferSize bytes, always terminated); false
// when the call fails, and buffer is then left empty.
bool query_platform_text(const ClQueryApi& api, cl_platform_id platform, cl_platform_info param,
                         char* buffer);
bool query_device_text(const ClQueryApi& api, cl_device_id device, cl_device_info param,
                       char* buffer);

// A number the runtime answers in width bytes (1 to 8), read into a zeroed
// value; 0 when the call fails.
std::uint64_t query_device_number(const ClQueryApi& api, cl_device_id device, cl_device_info param,
                                  std::size_t width);
// The work-item sizes of the first three dimensions (0 where the device has
// fewer); false when the call fails.
bool query_work_item_sizes(const ClQueryApi& api, cl_device_id device, std::uint64_t sizes[3]);

// The extension text; false, with nothing allocated, when the size query
// fails or gives 0 or more than kMaxExtensionText, or the fetch fails.
bool query_platform_extensions(const ClQueryApi& api, cl_platform_id platform, std::string* text);
bool query_device_extensions(const ClQueryApi& api, cl_device_id device, std::string* text);

}  // namespace kova_cl

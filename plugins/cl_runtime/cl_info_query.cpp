/*
 * Thin wrappers over the OpenCL runtime's query entry points, which are resolved from a loaded
 * module into a ClQueryApi table. Callers resolve the table first, then fetch a count, then the
 * ids for that count, then per-id texts and numbers. Counts are capped. Texts land in fixed
 * buffers or, for extension lists, in strings sized by a first size query. A failure yields false,
 * an empty vector or buffer, or 0.
 */
#include "cl_info_query.h"

#include <algorithm>
#include <cstring>

namespace kova_cl {

namespace {

// The size-query protocol of the runtime's info calls: the size first, then
// the value into a buffer of that size.
template <class Ask>
bool fetch_text(Ask ask, std::string* text) {
  std::size_t size = 0;
  // A zero size, or one above kMaxExtensionText, is rejected before anything is allocated.
  if (ask(0, nullptr, &size) != ClStatus_Success || size == 0 || size > kMaxExtensionText) {
    return false;
  }
  // The buffer is one byte longer than asked and all zero, so the text ends even if the runtime's
  // answer lacks a terminator. assign stops at the first zero.
  std::vector<char> bytes(size + 1, '\0');
  if (ask(size, bytes.data(), nullptr) != ClStatus_Success) return false;
  text->assign(bytes.data());
  return true;
}

// One text into a kTextBufferSize buffer, one byte kept for the terminator;
// the buffer is left empty when the call fails.
template <class Ask>
bool fetch_into_buffer(Ask ask, char* buffer) {
  std::memset(buffer, 0, kTextBufferSize);
  // Asking for one byte less than the buffer leaves its last byte zero, so the text stays
  // terminated even when the answer fills the space.
  if (ask(kTextBufferSize - 1, buffer) == ClStatus_Success) return true;
  // Cleared again so a failed call leaves no partial text behind.
  std::memset(buffer, 0, kTextBufferSize);
  return false;
}

}  // namespace

bool resolve_query_api(const ClRuntimeModule& module, ClQueryApi* api) {
  api->clGetPlatformIDs_I = resolve_as<PFN_clGetPlatformIDs>(module, "clGetPlatformIDs");
  api->clGetPlatformInfo_I = resolve_as<PFN_clGetPlatformInfo>(module, "clGetPlatformInfo");
  api->clGetDeviceIDs_I = resolve_as<PFN_clGetDeviceIDs>(module, "clGetDeviceIDs");
  api->clGetDeviceInfo_I = resolve_as<PFN_clGetDeviceInfo>(module, "clGetDeviceInfo");
  // Succeeds only as far as complete() reports for the four resolved entries.
  return api->complete();
}

bool query_platform_count(const ClQueryApi& api, cl_uint* count) {
  cl_uint n = 0;
  // A runtime reporting more than kMaxPlatforms platforms is cut to that many below, so the ids
  // call asks only for the capped count.
  if (api.clGetPlatformIDs_I(0, nullptr, &n) != ClStatus_Success) return false;
  *count = std::min(n, kMaxPlatforms);
  return true;
}

bool query_platform_ids(const ClQueryApi& api, cl_uint count, std::vector<cl_platform_id>* ids) {
  ids->assign(count, nullptr);
  // A count of 0 gives an empty vector and makes no runtime call.
  if (count == 0) return true;
  if (api.clGetPlatformIDs_I(count, ids->data(), nullptr) != ClStatus_Success) {
    // Cleared on failure, so the caller never walks a list of null ids.
    ids->clear();
    return false;
  }
  return true;
}

bool query_device_count(const ClQueryApi& api, cl_platform_id platform, cl_uint* count) {
  cl_uint n = 0;
  if (api.clGetDeviceIDs_I(platform, ClDeviceType_All, 0, nullptr, &n) != ClStatus_Success) {
    return false;
  }
  *count = std::min(n, kMaxDevicesPerPlatform);
  return true;
}

bool query_device_ids(const ClQueryApi& api, cl_platform_id platform, cl_uint count,
                      std::vector<cl_device_id>* ids) {
  ids->assign(count, nullptr);
  if (count == 0) return true;
  if (api.clGetDeviceIDs_I(platform, ClDeviceType_All, count, ids->data(), nullptr) !=
      ClStatus_Success) {
    ids->clear();
    return false;
  }
  return true;
}

bool query_platform_text(const ClQueryApi& api, cl_platform_id platform, cl_platform_info param,
                         char* buffer) {
  return fetch_into_buffer(
      [&](std::size_t size, void* value) {
        return api.clGetPlatformInfo_I(platform, param, size, value, nullptr);
      },
      buffer);
}

bool query_device_text(const ClQueryApi& api, cl_device_id device, cl_device_info param,
                       char* buffer) {
  return fetch_into_buffer(
      [&](std::size_t size, void* value) {
        return api.clGetDeviceInfo_I(device, param, size, value, nullptr);
      },
      buffer);
}

std::uint64_t query_device_number(const ClQueryApi& api, cl_device_id device, cl_device_info param,
                                  std::size_t width) {
  std::uint64_t value = 0;
  width = std::min(width, sizeof(value));
  // NOTE: little-endian, so the low bytes of the zeroed value take a
  // narrower answer as it is.
  if (api.clGetDeviceInfo_I(device, param, width, &value, nullptr) != ClStatus_Success) return 0;
  // A failed call returns 0, the same value as a genuine zero answer.
  return value;
}

bool query_work_item_sizes(const ClQueryApi& api, cl_device_id device, std::uint64_t sizes[3]) {
  sizes[0] = sizes[1] = sizes[2] = 0;
  // Capped at 64 dimensions to bound the buffer below.
  const std::uint64_t dimensions = std::min<std::uint64_t>(
      query_device_number(api, device, ClDevice_MaxWorkItemDimensions, sizeof(cl_uint)), 64);
  // NOTE: the runtime answers one size_t per dimension and refuses a buffer
  // too small for all of them, so the buffer holds every dimension.
  std::vector<std::size_t> all(std::max<std::uint64_t>(dimensions, 3), 0);
  // The buffer has at least three entries. With 2 dimensions reported, the runtime writes two
  // sizes and the third stays 0, so sizes[2] is read in bounds.
  if (api.clGetDeviceInfo_I(device, ClDevice_MaxWorkItemSizes, all.size() * sizeof(std::size_t),
                            all.data(), nullptr) != ClStatus_Success) {
    return false;
  }
  for (int k = 0; k < 3; ++k) sizes[k] = all[k];
  return true;
}

bool query_platform_extensions(const ClQueryApi& api, cl_platform_id platform, std::string* text) {
  return fetch_text(
      [&](std::size_t size, void* value, std::size_t* size_ret) {
        return api.clGetPlatformInfo_I(platform, ClPlatform_Extensions, size, value, size_ret);
      },
      text);
}

bool query_device_extensions(const ClQueryApi& api, cl_device_id device, std::string* text) {
  return fetch_text(
      [&](std::size_t size, void* value, std::size_t* size_ret) {
        return api.clGetDeviceInfo_I(device, ClDevice_Extensions, size, value, size_ret);
      },
      text);
}

}  // namespace kova_cl

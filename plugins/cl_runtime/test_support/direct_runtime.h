// Test support for the OpenCL plug-ins: the machine's runtime asked
// directly, without the plug-ins' own helpers, to hold their answers against.
#pragma once

#include <windows.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "opencl_api.h"

namespace cl_test {

// Loads the library straight through Win32 rather than the plug-ins' loading table, so a live
// SimRuntime does not redirect it, and it applies none of the plug-ins' caps or cuts.
struct DirectRuntime {
  HMODULE module = nullptr;
  PFN_clGetPlatformIDs platform_ids = nullptr;
  PFN_clGetPlatformInfo platform_info = nullptr;
  PFN_clGetDeviceIDs device_ids = nullptr;
  PFN_clGetDeviceInfo device_info = nullptr;

  // True only when the library loads and all four entry points resolve; a loaded handle is kept
  // even when an entry is missing, and the destructor frees it.
  bool load() {
    module = LoadLibraryW(L"OpenCL.dll");
    if (module == nullptr) return false;
    platform_ids = reinterpret_cast<PFN_clGetPlatformIDs>(
        reinterpret_cast<void*>(GetProcAddress(module, "clGetPlatformIDs")));
    platform_info = reinterpret_cast<PFN_clGetPlatformInfo>(
        reinterpret_cast<void*>(GetProcAddress(module, "clGetPlatformInfo")));
    device_ids = reinterpret_cast<PFN_clGetDeviceIDs>(
        reinterpret_cast<void*>(GetProcAddress(module, "clGetDeviceIDs")));
    device_info = reinterpret_cast<PFN_clGetDeviceInfo>(
        reinterpret_cast<void*>(GetProcAddress(module, "clGetDeviceInfo")));
    return platform_ids && platform_info && device_ids && device_info;
  }
  ~DirectRuntime() {
    if (module != nullptr) FreeLibrary(module);
  }

  std::vector<cl_platform_id> platforms() {
    cl_uint n = 0;
    // The first call asks only the count; a failing status or a count of zero returns an empty
    // list, so the second call never gets a zero-length array.
    if (platform_ids(0, nullptr, &n) != 0 || n == 0) return {};
    std::vector<cl_platform_id> ids(n);
    platform_ids(n, ids.data(), nullptr);
    return ids;
  }
  std::vector<cl_device_id> devices(cl_platform_id platform) {
    cl_uint n = 0;
    if (device_ids(platform, ClDeviceType_All, 0, nullptr, &n) != 0 || n == 0) return {};
    std::vector<cl_device_id> ids(n);
    device_ids(platform, ClDeviceType_All, n, ids.data(), nullptr);
    return ids;
  }
  std::string platform_text(cl_platform_id p, cl_uint param) {
    std::size_t size = 0;
    platform_info(p, param, 0, nullptr, &size);
    // Sized by the length the runtime answers, terminator included; returning c_str() stops at the
    // first null, so the result compares equal to a plug-in's C text.
    std::string text(size, '\0');
    platform_info(p, param, size, &text[0], nullptr);
    return text.c_str();
  }
  std::string device_text(cl_device_id d, cl_uint param) {
    std::size_t size = 0;
    device_info(d, param, 0, nullptr, &size);
    std::string text(size, '\0');
    device_info(d, param, size, &text[0], nullptr);
    return text.c_str();
  }
  template <class T>
  T device_value(cl_device_id d, cl_uint param) {
    // Zeroed first so that a failing query gives 0, the same answer query_device_number gives.
    T value{};
    device_info(d, param, sizeof(value), &value, nullptr);
    return value;
  }
};

// The device extension names as the plug-ins keep them: blank-separated,
// three characters at least, cut to 127.
inline std::vector<std::string> extension_names_as_kept(const std::string& list) {
  // Extraction with >> splits on any run of whitespace, so double blanks and a trailing blank give
  // no empty names; "cl_khr_fp64 ab cl_khr_icd " yields "cl_khr_fp64" and "cl_khr_icd".
  std::istringstream words(list);
  std::vector<std::string> out;
  for (std::string word; words >> word;) {
    // The minimum of 3 matches kMinDeviceExtensionName, and substr keeps at most the first 127
    // characters of a longer name.
    if (word.size() >= 3) out.push_back(word.substr(0, 127));
  }
  return out;
}

}  // namespace cl_test

// The plug-ins' OpenCL queries against a runtime whose every answer comes
// from the input: statuses, counts, size queries, texts without
// terminators, numbers of any width and extension lists. The runtime keeps
// to the buffer sizes it is given (nothing can guard against one that does
// not) and is reached through the module seam, as the plug-ins reach it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cl_record_reading.h"
#include "cl_runtime_module.h"
#include "fuzz_check.h"
#include "opencl_records.h"

namespace {

// The input of the current run, set by LLVMFuzzerTestOneInput before any fake entry is called;
// every answer below reads from it, so the order in which the query code calls the runtime decides
// which bytes each answer takes.
FuzzedDataProvider* g_answers = nullptr;

// One input byte per call: success, or one fixed failing status; once the input is used up
// ConsumeBool gives false, so every later call fails.
cl_int status() { return g_answers->ConsumeBool() ? ClStatus_Success : -30; }

// Up to `capacity` bytes of the input into out; the count written.
size_t fill(void* out, size_t capacity) {
  // The count is drawn in [0, capacity], then ConsumeBytes may give fewer when the input runs
  // short; e.g. capacity 8, count 5 with 3 bytes left copies 3 and returns 3, and the rest of out
  // keeps what was there, so no terminator is ever written.
  const size_t count = g_answers->ConsumeIntegralInRange<size_t>(0, capacity);
  const std::vector<uint8_t> bytes = g_answers->ConsumeBytes<uint8_t>(count);
  // An empty vector is skipped, so memcpy never gets its data() pointer.
  if (!bytes.empty()) memcpy(out, bytes.data(), bytes.size());
  return bytes.size();
}

// The reported count is any cl_uint, unrelated to entries, so readers see counts far larger than
// the buffer they passed; only `entries` ids are written, as distinct non-null handles 1, 2, 3
// that the other fake entries ignore.
template <class Id>
cl_int fake_ids(cl_uint entries, Id* ids, cl_uint* count) {
  if (count) *count = g_answers->ConsumeIntegral<cl_uint>();
  for (cl_uint k = 0; ids && k < entries; ++k) ids[k] = reinterpret_cast<Id>(uintptr_t(k + 1));
  return status();
}

// The size answer ranges up to 2 MiB whatever value receives, and at most `size` bytes are written
// into value.
cl_int fake_info(size_t size, void* value, size_t* size_ret) {
  if (size_ret) *size_ret = g_answers->ConsumeIntegralInRange<size_t>(0, 1 << 21);
  if (value) fill(value, size);
  return status();
}

// Each entry ignores its handle and info name, so every answer comes from the input alone.
cl_int KOVA_CL_CALL get_platform_ids(cl_uint entries, cl_platform_id* platforms, cl_uint* count) {
  return fake_ids(entries, platforms, count);
}
cl_int KOVA_CL_CALL get_platform_info(cl_platform_id, cl_platform_info, size_t size, void* value,
                                      size_t* size_ret) {
  return fake_info(size, value, size_ret);
}
cl_int KOVA_CL_CALL get_device_ids(cl_platform_id, cl_device_type, cl_uint entries, cl_device_id* devices,
                                   cl_uint* count) {
  return fake_ids(entries, devices, count);
}
cl_int KOVA_CL_CALL get_device_info(cl_device_id, cl_device_info, size_t size, void* value, size_t* size_ret) {
  return fake_info(size, value, size_ret);
}

// Its address serves only as a non-null module handle.
int g_runtime;
void* load_library(const wchar_t*) { return &g_runtime; }
// Only these four names resolve; any other lookup gives null.
void* get_proc_address(void*, const char* name) {
  if (strcmp(name, "clGetPlatformIDs") == 0) return reinterpret_cast<void*>(get_platform_ids);
  if (strcmp(name, "clGetPlatformInfo") == 0) return reinterpret_cast<void*>(get_platform_info);
  if (strcmp(name, "clGetDeviceIDs") == 0) return reinterpret_cast<void*>(get_device_ids);
  if (strcmp(name, "clGetDeviceInfo") == 0) return reinterpret_cast<void*>(get_device_info);
  return nullptr;
}
void free_library(void*) {}
const kova_cl::ClModuleApi kFakeModule = {load_library, get_proc_address, free_library};

// Looks for a NUL within kClTextSize bytes, the size of every text field checked here.
bool terminated(const char* text) { return memchr(text, 0, kova_cl::kClTextSize) != nullptr; }

void check_names(const std::vector<kova_cl::ClText>& names, size_t min_length) {
  for (const kova_cl::ClText& name : names) {
    FUZZ_CHECK(terminated(name.text));
    const size_t length = strlen(name.text);
    // The minimum is capped at kClTextSize - 1 because no terminated field can hold a longer name.
    FUZZ_CHECK(length >= 1 && length >= std::min(min_length, kova_cl::kClTextSize - 1));
  }
}

// Device extension names must meet kMinDeviceExtensionName, unlike the platform's, which are split
// with no minimum.
void read_device(const kova_cl::ClQueryApi& api, cl_device_id id, opencl_plugin::ClDeviceRecord* device) {
  kova_cl::read_device_identity(api, id, device);
  kova_cl::read_device_extensions(api, id, device);
  kova_cl::query_work_item_sizes(api, id, device->maxWorkItemSizes);
  FUZZ_CHECK(terminated(device->name) && terminated(device->vendor) && terminated(device->driverVersion) &&
             terminated(device->profile) && terminated(device->version));
  check_names(device->extensions, kova_cl::kMinDeviceExtensionName);
}

void read_platform(const kova_cl::ClQueryApi& api, cl_platform_id id) {
  opencl_plugin::ClPlatformRecord platform;
  kova_cl::read_platform_texts(api, id, &platform);
  FUZZ_CHECK(terminated(platform.vendor) && terminated(platform.name) && terminated(platform.profile) &&
             terminated(platform.version));
  std::string text;
  if (kova_cl::query_platform_extensions(api, id, &text)) {
    kova_cl::split_extension_names(text.c_str(), 0, &platform.extensions);
    check_names(platform.extensions, 0);
  }
  cl_uint count = 0;
  // A failed count ends this platform; otherwise the count must already be capped, though fake_ids
  // reports any cl_uint.
  if (!kova_cl::query_device_count(api, id, &count)) return;
  FUZZ_CHECK(count <= kova_cl::kMaxDevicesPerPlatform);
  std::vector<cl_device_id> ids;
  if (!kova_cl::query_device_ids(api, id, count, &ids)) return;
  std::vector<opencl_plugin::ClDeviceRecord> devices(ids.size());
  // Stops when the input is used up, since every later answer would be a failure with no bytes.
  for (size_t d = 0; d < ids.size() && g_answers->remaining_bytes() > 0; ++d) read_device(api, ids[d], &devices[d]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider answers(data, size);
  g_answers = &answers;
  // The seam is set before load so that load and resolve_query_api reach the fake loader; both
  // must succeed because the four names always resolve.
  kova_cl::cl_set_module_api(&kFakeModule);
  kova_cl::ClRuntimeModule module;
  FUZZ_CHECK(module.load());
  kova_cl::ClQueryApi api;
  FUZZ_CHECK(kova_cl::resolve_query_api(module, &api));

  cl_uint count = 0;
  if (kova_cl::query_platform_count(api, &count)) {
    FUZZ_CHECK(count <= kova_cl::kMaxPlatforms);
    std::vector<cl_platform_id> ids;
    if (kova_cl::query_platform_ids(api, count, &ids)) {
      for (size_t p = 0; p < ids.size() && answers.remaining_bytes() > 0; ++p) read_platform(api, ids[p]);
    }
  }
  // Cleared after each input; the next input sets it again before loading.
  kova_cl::cl_set_module_api(nullptr);
  return 0;
}

// The fuzz build never loads a real runtime.
const kova_cl::ClModuleApi& kova_cl::cl_win32_module_api() { return kFakeModule; }

// The monitoring utility's OpenCL catalogue built against a runtime whose
// every answer comes from the input: whether it loads, which entry points it
// has, statuses, platform and device counts, ids, texts without terminators,
// numbers and extension lists. The runtime keeps to the buffer sizes it is
// given (nothing can guard against one that does not). Each input builds
// the catalogue twice (a second build replaces the first), reads it through
// the facade's getters and the utility's pairing texts, and releases it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fake_gpuinfo_platform.h"
#include "fuzz_check.h"
#include "monitor_rules.h"
#include "opencl_catalogue.h"
#include "probix.h"
#include "probix_state.h"

namespace {

FuzzedDataProvider* g_answers = nullptr;
int g_runtime;
int g_loaded = 0;   // loads not freed yet

// Mostly success while the input lasts, then failure, so that no loop of
// the catalogue runs on answers the input did not give.
cl_int status() {
  return g_answers->remaining_bytes() > 0 && g_answers->ConsumeIntegral<uint8_t>() < 224 ? ClStatus_Success
                                                                                         : ClStatus_InvalidValue;
}

// Small counts mostly, any count sometimes.
cl_uint count() {
  return g_answers->ConsumeBool() ? g_answers->ConsumeIntegralInRange<cl_uint>(0, 4) : g_answers->ConsumeIntegral<cl_uint>();
}

cl_int fakeIds(cl_uint entries, void** ids, cl_uint* found) {
  FUZZ_CHECK(g_loaded > 0);
  if (found) *found = count();
  for (cl_uint k = 0; ids && k < entries; ++k) ids[k] = reinterpret_cast<void*>(uintptr_t(k + 1));
  return status();
}

cl_int fakeInfo(size_t size, void* value, size_t* size_ret) {
  FUZZ_CHECK(g_loaded > 0);
  if (size_ret)
    *size_ret = g_answers->ConsumeBool() ? g_answers->ConsumeIntegralInRange<size_t>(0, 4096)
                                         : g_answers->ConsumeIntegral<size_t>();
  if (value && size > 0) {
    const size_t taken = g_answers->ConsumeData(value, g_answers->ConsumeIntegralInRange<size_t>(0, size));
    (void)taken;
  }
  return status();
}

cl_int KOVA_CL_CALL getPlatformIds(cl_uint entries, cl_platform_id* ids, cl_uint* found) {
  return fakeIds(entries, reinterpret_cast<void**>(ids), found);
}
cl_int KOVA_CL_CALL getPlatformInfo(cl_platform_id, cl_platform_info, size_t size, void* value, size_t* size_ret) {
  return fakeInfo(size, value, size_ret);
}
cl_int KOVA_CL_CALL getDeviceIds(cl_platform_id, cl_device_type, cl_uint entries, cl_device_id* ids,
                                 cl_uint* found) {
  return fakeIds(entries, reinterpret_cast<void**>(ids), found);
}
cl_int KOVA_CL_CALL getDeviceInfo(cl_device_id, cl_device_info, size_t size, void* value, size_t* size_ret) {
  return fakeInfo(size, value, size_ret);
}

HMODULE loadLibrary(const char* name) {
  FUZZ_CHECK(strcmp(name, "OpenCL.dll") == 0);
  if (g_answers->remaining_bytes() > 0 && g_answers->ConsumeIntegral<uint8_t>() < 16) return nullptr;
  ++g_loaded;
  return reinterpret_cast<HMODULE>(&g_runtime);
}

BOOL freeLibrary(HMODULE module) {
  FUZZ_CHECK(module == reinterpret_cast<HMODULE>(&g_runtime) && g_loaded > 0);
  --g_loaded;
  return TRUE;
}

// Each entry point may be missing.
FARPROC getProcAddress(HMODULE module, const char* name) {
  FUZZ_CHECK(module == reinterpret_cast<HMODULE>(&g_runtime) && g_loaded > 0);
  if (g_answers->remaining_bytes() > 0 && g_answers->ConsumeIntegral<uint8_t>() < 8) return nullptr;
  void* entry = nullptr;
  if (strcmp(name, "clGetPlatformIDs") == 0) entry = reinterpret_cast<void*>(getPlatformIds);
  if (strcmp(name, "clGetPlatformInfo") == 0) entry = reinterpret_cast<void*>(getPlatformInfo);
  if (strcmp(name, "clGetDeviceIDs") == 0) entry = reinterpret_cast<void*>(getDeviceIds);
  if (strcmp(name, "clGetDeviceInfo") == 0) entry = reinterpret_cast<void*>(getDeviceInfo);
  return reinterpret_cast<FARPROC>(entry);
}

bool terminated(const char* text) { return memchr(text, 0, OpenCL_TextSize) != nullptr; }

void checkExtensions(const PtrList& list) {
  for (const PtrListNode* node = list.head; node; node = node->next) {
    const char* name = static_cast<const char*>(node->data);
    FUZZ_CHECK(terminated(name) && name[0] != '\0' && !strchr(name, ' '));
  }
}

void checkDevice(const OpenCLDeviceInfo& device) {
  FUZZ_CHECK(terminated(device.name) && terminated(device.vendor) && terminated(device.version) &&
             terminated(device.driverVersion) && terminated(device.profile) && terminated(device.localMemType));
  FUZZ_CHECK(device.computePower == (uint64_t(device.computeUnits) * device.maxClockMHz > 0xFFFFFFFFu
                                         ? 0xFFFFFFFFu
                                         : device.computeUnits * device.maxClockMHz));
  checkExtensions(device.extensions);
}

// The getters refuse every index outside the catalogue; the utility's texts
// of what they give stay within their fields.
void checkCatalogue(bool built) {
  FUZZ_CHECK(g_loaded == 0 && g_probix.openCLModule == nullptr);
  const unsigned platforms = Probix::getNumOpenCLPlatforms();
  FUZZ_CHECK(platforms <= OpenCL_MaxPlatforms && (built || platforms == 0));
  FUZZ_CHECK(Probix::getOpenCLPlatformVendor(-1) == nullptr && Probix::getNumOpenCLDevices(int(platforms)) == 0);
  FUZZ_CHECK(Probix::getOpenCLDeviceVersion(int(platforms), 0) == nullptr);
  for (unsigned p = 0; p < platforms; ++p) {
    const OpenCLPlatformInfo& platform = g_probix.openCLPlatforms[p];
    FUZZ_CHECK(terminated(platform.name) && terminated(platform.version) && terminated(platform.profile) &&
               terminated(platform.vendor));
    checkExtensions(platform.extensions);
    openCLPlatformPciVendor(Probix::getOpenCLPlatformVendor(int(p)));
    const unsigned devices = Probix::getNumOpenCLDevices(int(p));
    FUZZ_CHECK(devices <= OpenCL_MaxDevicesPerPlatform && (devices == 0 || platform.devices));
    FUZZ_CHECK(Probix::getOpenCLDeviceType(int(p), int(devices)) == 0 &&
               Probix::getOpenCLDeviceVersion(int(p), -1) == nullptr);
    for (unsigned d = 0; d < devices; ++d) {
      checkDevice(platform.devices[d]);
      char version[128];
      openCLVersionText(Probix::getOpenCLDeviceVersion(int(p), int(d)), version);
      FUZZ_CHECK(strlen(version) <= 10);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider answers(data, size);
  g_answers = &answers;
  GpuInfoPlatform& platform = fakeGpuInfoPlatform();
  platform.loadLibrary = loadLibrary;
  platform.getProcAddress = getProcAddress;
  platform.freeLibrary = freeLibrary;

  for (int run = 0; run < 2; ++run) checkCatalogue(Probix::OpenCL_Init());
  FUZZ_CHECK(Probix::OpenCL_Release());
  FUZZ_CHECK(Probix::getNumOpenCLPlatforms() == 0 && g_probix.openCLPlatforms == nullptr);
  checkCatalogue(false);
  return 0;
}

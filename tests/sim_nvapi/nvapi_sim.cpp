// Simulated NVIDIA driver (nvapi.dll / nvapi64.dll) for tests and benchmarks.
// Never shipped.
//
// It answers every operation of nvapi_operations.inc from a JSON scenario
// named by KOVA_NVAPI_SCENARIO (or loaded as text through the test exports):
//
// {
//   "handle_base": "0x180001000",      first physical GPU handle (optional)
//   "interface_version": "...",
//   "driver": {"version": 34452, "branch": "r343_00", "adapter": "...",
//              "change_list": 0},
//   "status": {"GPU_GetThermalSettings": -1, "0xDA141340": -5},
//   "hang": {"GPU_GetLimitStatus": {"sequence": [0, 1]}},
//                                      a call whose value reads non-zero never
//                                      returns (a hung driver); keys as in "status"
//   "report": "Z:\\path\\report.txt"    appended with "hung NAME" when a call
//                                      hangs, and "freed while a call hangs" when
//                                      the DLL is unloaded (not at process end)
//                                      or "Unload while a call hangs" when
//                                      NvAPI_Unload comes while a call hangs
//   "physical_gpu_count": n, "logical_gpu_count": n, "display_count": n,
//                                      counts to report instead of the real ones
//   "logical_gpus": 1,                 default: one per physical GPU
//   "displays": [{"gpus": [0, 1], "gpu_count": n}],  default: one per GPU
//   "gpus": [{
//     "name", "vbios", "bus", "slot", "irq", "pcie_width", "frame_buffer_kb",
//     "cores", "shader_pipes", "partitions", "memory_bus_width",
//     "memory_location", "memory_type", "tach_rpm", "current_pstate",
//     "device_id", "subsystem_id", "revision_id", "ext_device_id",
//     "status": {...}                  per-GPU statuses, as above
//     "thermal": {"count": n, "sensors": [{"target": 1, "current": 45,
//                 "controller": 1, "min": 0, "max": 127}]},
//     "coolers": {"count": n, "list": [{"type": 1, "level": 40}]},
//     "usages": {"2": 30, "6": 12},
//     "utilization": [{"present": 1, "percent": 30}],
//     "pstates20": {"count", "clock_count", "voltage_count",
//                   "list": [{"id": 0, "clocks": [{"domain": 0, "type": 1,
//                             "khz": 135000, "max_khz": 1215000}],
//                             "voltages": [{"domain": 0, "uv": 1000000}]}]},
//     "pstates": {"count", "clock_count", "voltage_count",
//                 "list": [{"id": 0, "clocks": [{"domain": 0, "khz": 1}],
//                           "voltages": [{"domain": 0, "mv": 1000}]}]},
//     "clocks": {"current": {"0": 1215999, "4": 3505000}, "base": {}, "boost": {}},
//     "voltages": [{"domain": 0, "uv": 1200000}],
//     "power": {"status": {"count", "list": [{"milli_percent", "mw"}]},
//               "limit": {...}, "policies": {"count", "list": [{"policy",
//               "min", "min2", "default", "default2", "max", "max2"}]}},
//     "limits": {"limit_set": 5, "mask": 10},
//     "illumination": {"supported": 1, "level": 50},
//     "memory_info": {"dedicated_kb", "available_kb", "system_kb",
//                     "shared_kb", "current_available_kb"}
//   }]
// }
// Every number may change over time (see sim_scenario.h). scenarios/ holds
// ready-made files for end-to-end runs: set KOVA_NVAPI_SCENARIO to one. A record with the
// wrong version word gets NvStatus_IncompatibleStructVersion, any call
// before Initialize NvStatus_ApiNotInitialized.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "nvapi_signatures.h"
#include "nvapi_sim_control.h"
#include "nvapi_structs.h"
#include "nvapi_types.h"
#include "sim_counters.h"
#include "sim_scenario.h"

namespace {

using json = nlohmann::json;
using simcommon::Scenario;

// Scenario named by the environment variable. Every Call holds its mutex for the whole operation,
// and the test exports take the same lock.
Scenario g_scenario(NVAPI_SIM_SCENARIO_ENV);
// g_calls is keyed by operation id and bumped as each call starts, before any check, so failed
// calls count too. g_queries counts every id asked of nvapi_QueryInterface, known or not.
simcommon::CallCounters g_calls;
simcommon::CallCounters g_queries;
// Becomes true only when Initialize loads a scenario, gets an Ok status and finds at least one
// GPU. Unload clears it.
bool g_initialized = false;
// State the driver keeps from set operations, per GPU number.
uint32_t g_powerTarget[kNvMaxPhysicalGpus];
// Set values per GPU number. g_illuminationSet tells a level set to 0 apart from none set, so
// GetIllumination reads the scenario until SetIllumination is called.
uint32_t g_illumination[kNvMaxPhysicalGpus];
bool g_illuminationSet[kNvMaxPhysicalGpus];

// How often the scenario file is looked at while a program polls.
constexpr uint32_t kRefreshMs = 100;

// NOTE: 64-bit handles lie above 4 GB with bit 31 set, so code that keeps
// only 32 bits of them, or widens those with their sign, is caught.
constexpr uint64_t kDefaultHandleBase = sizeof(void*) == 8 ? 0x180001000ull : 0x80001000ull;
// Handle i of a kind is base + offset + 0x100 * i. With the 64-bit default, physical GPU 1 is
// 0x180001100, display 0 is 0x180101000 and logical GPU 0 is 0x180201000. The kinds stay distinct
// for indexes below 4096.
constexpr uint64_t kHandleStride = 0x100;
constexpr uint64_t kDisplayOffset = 0x100000;
constexpr uint64_t kLogicalOffset = 0x200000;

// Null when the scenario has no "gpus" array, which makes gpuCount 0.
const json& gpus() { return Scenario::child(g_scenario.root(), "gpus"); }
// Capped at kNvMaxPhysicalGpus, so per-GPU arrays indexed by GPU number stay in range. GPUs listed
// beyond the cap are invisible.
size_t gpuCount() { return gpus().is_array() ? std::min<size_t>(gpus().size(), kNvMaxPhysicalGpus) : 0; }

uint64_t handleBase() {
  // Read again on every handle built, so a handle a caller keeps matches only while the scenario's
  // base stays the same.
  return static_cast<uint64_t>(
      g_scenario.integer(g_scenario.root(), "handle_base", static_cast<int64_t>(kDefaultHandleBase)));
}

template <typename Handle>
Handle makeHandle(uint64_t offset, size_t index) {
  return reinterpret_cast<Handle>(static_cast<uintptr_t>(handleBase() + offset + kHandleStride * index));
}

NvPhysicalGpuHandle physicalHandle(size_t i) { return makeHandle<NvPhysicalGpuHandle>(0, i); }
NvDisplayHandle displayHandle(size_t i) { return makeHandle<NvDisplayHandle>(kDisplayOffset, i); }
NvLogicalGpuHandle logicalHandle(size_t i) { return makeHandle<NvLogicalGpuHandle>(kLogicalOffset, i); }

// The 64-bit value is cut to its low 32 bits, so -1 in a scenario reads as 0xFFFFFFFF.
uint32_t u32(const json& obj, const char* key, uint32_t fallback = 0) {
  return static_cast<uint32_t>(g_scenario.integer(obj, key, fallback));
}

int32_t i32(const json& obj, const char* key, int32_t fallback = 0) {
  return static_cast<int32_t>(g_scenario.integer(obj, key, fallback));
}

void copyText(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  // The buffer is zeroed first and at most size - 1 bytes are copied, so the result is always
  // terminated. Longer text is cut; size must be at least 1.
  std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

// Reads the record's first 32-bit word, so the record must be non-null. Callers check for null
// before calling.
bool versionIs(const void* record, uint32_t expected) { return *static_cast<const uint32_t*>(record) == expected; }

// Calls that hang right now, and where to report what happens meanwhile.
volatile LONG g_hungCalls = 0;
// Filled from the scenario's "report" only when a call hangs. While it is empty, report writes
// nothing.
char g_reportPath[MAX_PATH] = "";

void report(const char* line) {
  if (!g_reportPath[0]) return;
  // The file is opened in append mode for each line and shared, so a test can read it while the
  // driver writes. A failure to open drops the line.
  HANDLE file = CreateFileA(g_reportPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
  WriteFile(file, "\n", 1, &written, nullptr);
  CloseHandle(file);
}

// One driver call: counts it, holds the scenario lock, hangs when the
// scenario says so and decides the status every operation shares.
class Call {
 public:
  // lock_ is initialised from the member list, so the scenario lock is held before the call is
  // counted and the file looked at. It stays held until the Call is destroyed at the end of the
  // operation. The recursive mutex lets Scenario methods lock again inside.
  explicit Call(NvapiOp op) : op_(op), lock_(g_scenario.mutex()) {
    g_calls.bump(kNvapiOperations[op].id);
    g_scenario.refreshIfDue(kRefreshMs);
    const json* hang = entryFor(g_scenario.root(), "hang");
    // The hang value is evaluated on every call, so {"sequence": [0, 1]} lets the first call
    // return and makes the second hang.
    if (hang && g_scenario.integer(*hang, 0) != 0) hangForever();
  }

  // Status of a call that needs no GPU: not initialised, or set by the
  // scenario.
  NvStatus begin() {
    // Checked before the scenario's status, so any call before Initialize gets ApiNotInitialized
    // whatever the scenario sets.
    if (!g_initialized) return NvStatus_ApiNotInitialized;
    return scenarioStatus(g_scenario.root());
  }

  // As gpu, for an operation that fills a record: the record must be there
  // and carry the version word of its structure.
  NvStatus gpuRecord(NvPhysicalGpuHandle handle, const void* record, uint32_t version, const json** gpu,
                     size_t* index = nullptr) {
    // Null and version checks come before begin, so a wrong version word is reported even before
    // Initialize.
    if (!record) return NvStatus_InvalidArgument;
    if (!versionIs(record, version)) return NvStatus_IncompatibleStructVersion;
    return this->gpu(handle, gpu, index);
  }

  // As begin, then the GPU of the handle (its number in *index).
  NvStatus gpu(NvPhysicalGpuHandle handle, const json** gpu, size_t* index = nullptr) {
    // The driver-wide status is checked first, then the status of the matched GPU's own "status"
    // object. Either can fail the call.
    NvStatus status = begin();
    if (status != NvStatus_Ok) return status;
    for (size_t i = 0; i < gpuCount(); ++i) {
      // Handles are matched by rebuilding each GPU's handle, so an unknown handle or a GPU beyond
      // the cap gives ExpectedPhysicalGpuHandle.
      if (physicalHandle(i) != handle) continue;
      *gpu = &gpus()[i];
      if (index) *index = i;
      return scenarioStatus(**gpu);
    }
    return NvStatus_ExpectedPhysicalGpuHandle;
  }

 private:
  // The member of scope's section named after this operation (its name or
  // its id), or null.
  const json* entryFor(const json& scope, const char* section) const {
    const json& entries = Scenario::child(scope, section);
    if (!entries.is_object()) return nullptr;
    const NvapiOperationInfo& info = kNvapiOperations[op_];
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      uint32_t id = 0;
      // A key matches by the operation's name or by its id written as a number, so
      // "GPU_GetThermalSettings" and its hex id select the same entry.
      if (it.key() == info.name || (simcommon::parseId(it.key(), &id) && id == info.id)) return &it.value();
    }
    return nullptr;
  }

  NvStatus scenarioStatus(const json& scope) {
    const json* status = entryFor(scope, "status");
    // The value may be a sequence or timeline, so a status can change from one call to the next.
    return status ? static_cast<NvStatus>(g_scenario.integer(*status, NvStatus_Ok)) : NvStatus_Ok;
  }

  // The scenario lock is let go first, so that other threads' calls still
  // answer while this one never does.
  [[noreturn]] void hangForever() {
    const std::string path = g_scenario.text(g_scenario.root(), "report", "");
    // A path too long for the buffer is not copied, and the path kept from before stays in use.
    if (path.size() < sizeof g_reportPath) std::memcpy(g_reportPath, path.c_str(), path.size() + 1);
    InterlockedIncrement(&g_hungCalls);
    report((std::string("hung ") + kNvapiOperations[op_].name).c_str());
    // Released before sleeping so other threads' calls still take the lock and answer. The counter
    // and the report line are written first, so Unload and DllMain see the hang.
    lock_.unlock();
    for (;;) Sleep(INFINITE);
  }

  NvapiOp op_;
  std::unique_lock<std::recursive_mutex> lock_;
};

// Answers an operation that fills a record of the GPU h: counts the call,
// checks the record and its version word, finds the GPU, then lets fill
// answer from the GPU's scenario node.
template <typename Record, typename Fill>
NvStatus answerRecord(NvapiOp op, NvPhysicalGpuHandle h, Record* record, uint32_t version, Fill fill) {
  // call lives until the return, so fill runs under the scenario lock after every shared check has
  // passed.
  Call call(op);
  const json* gpu = nullptr;
  NvStatus status = call.gpuRecord(h, record, version, &gpu);
  return status != NvStatus_Ok ? status : fill(*gpu);
}

// A scenario list node, or null.
const json& list(const json& section) { return Scenario::child(section, "list"); }
// A missing or non-array node counts as an empty list, so loops over it do nothing.
size_t listSize(const json& node) { return node.is_array() ? node.size() : 0; }

// The count to report: the scenario's "count" when given, else the real one.
uint32_t reportedCount(const json& section, const char* key, size_t real) {
  // The count a caller sees can differ from the entries filled: "count": 8 with two sensors listed
  // fills two slots and reports 8.
  return u32(section, key, static_cast<uint32_t>(real));
}

// ---------------------------------------------------------------------------
// [Section] start-up and driver
// ---------------------------------------------------------------------------

NvStatus NVAPI_CALL simInitialize() {
  // Calls refresh rather than refreshIfDue, so Initialize always looks at the file, which may have
  // changed since the constructor's timed look.
  Call call(NvapiOp_Initialize);
  if (!g_scenario.refresh()) return NvStatus_NvidiaDeviceNotFound;
  // Raised for a moment so begin does not reject Initialize itself. It is then set from the
  // outcome.
  g_initialized = true;
  NvStatus status = call.begin();
  // A scenario with no GPUs fails like a machine without the device.
  if (status == NvStatus_Ok && gpuCount() == 0) status = NvStatus_NvidiaDeviceNotFound;
  g_initialized = status == NvStatus_Ok;
  return status;
}

NvStatus NVAPI_CALL simUnload() {
  // Reported before the Call takes the lock. A hung call has already released the lock, so Unload
  // still answers.
  if (g_hungCalls > 0) report("Unload while a call hangs");
  Call call(NvapiOp_Unload);
  NvStatus status = call.begin();
  // Cleared even when the scenario sets a failing status for Unload.
  g_initialized = false;
  return status;
}

NvStatus NVAPI_CALL simGetInterfaceVersionString(char* text) {
  Call call(NvapiOp_GetInterfaceVersionString);
  // Checked before begin, so a null buffer gives InvalidArgument even before Initialize.
  if (!text) return NvStatus_InvalidArgument;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  copyText(text, kNvShortStringSize, g_scenario.text(g_scenario.root(), "interface_version", "KOVA NVAPI simulator"));
  return NvStatus_Ok;
}

// The display handle is not looked at; the driver section answers for every display.
NvStatus NVAPI_CALL simGetDisplayDriverVersion(NvDisplayHandle, NvDisplayDriverVersion* out) {
  Call call(NvapiOp_GetDisplayDriverVersion);
  if (!out) return NvStatus_InvalidArgument;
  if (!versionIs(out, kNvDisplayDriverVersionVer1)) return NvStatus_IncompatibleStructVersion;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  const json& driver = Scenario::child(g_scenario.root(), "driver");
  out->driverVersion = u32(driver, "version");
  out->buildChangeList = u32(driver, "change_list");
  copyText(out->buildBranch, sizeof(out->buildBranch), g_scenario.text(driver, "branch", ""));
  copyText(out->adapter, sizeof(out->adapter), g_scenario.text(driver, "adapter", ""));
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simSysGetDriverAndBranchVersion(uint32_t* version, char* branch) {
  Call call(NvapiOp_SYS_GetDriverAndBranchVersion);
  if (!version || !branch) return NvStatus_InvalidArgument;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  const json& driver = Scenario::child(g_scenario.root(), "driver");
  *version = u32(driver, "sys_version", u32(driver, "version"));
  copyText(branch, kNvShortStringSize, g_scenario.text(driver, "branch", ""));
  return NvStatus_Ok;
}

// Display handles stand for displays; the memory query is asked per display.
bool displayIndex(NvDisplayHandle handle, size_t* index);

NvStatus NVAPI_CALL simGetDisplayDriverMemoryInfo(NvDisplayHandle display, NvMemoryInfo* out) {
  Call call(NvapiOp_GetDisplayDriverMemoryInfo);
  if (!out) return NvStatus_InvalidArgument;
  if (!versionIs(out, kNvMemoryInfoVer2)) return NvStatus_IncompatibleStructVersion;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  size_t index = 0;
  // Any handle beyond displayCount, including a physical GPU handle, gives ExpectedDisplayHandle.
  if (!displayIndex(display, &index)) return NvStatus_ExpectedDisplayHandle;
  // The display's first GPU answers.
  const json& displays = Scenario::child(g_scenario.root(), "displays");
  size_t gpu = index;
  // Without a "displays" array, display i maps to GPU i. With one, a listed display answers from
  // the first GPU in its "gpus". A display with an empty list maps to gpuCount(), which the check
  // below rejects.
  if (displays.is_array() && index < displays.size()) {
    const json& first = Scenario::child(displays[index], "gpus");
    gpu = first.is_array() && !first.empty() ? static_cast<size_t>(g_scenario.integer(first[0], 0)) : gpuCount();
  }
  // Also catches display indexes that "display_count" admits beyond the GPUs, and negative GPU
  // numbers, which wrap to huge values.
  if (gpu >= gpuCount()) return NvStatus_NvidiaDeviceNotFound;
  const json& info = Scenario::child(gpus()[gpu], "memory_info");
  out->dedicatedKB = u32(info, "dedicated_kb");
  out->availableDedicatedKB = u32(info, "available_kb");
  out->systemKB = u32(info, "system_kb");
  out->sharedSystemKB = u32(info, "shared_kb");
  out->currentAvailableDedicatedKB = u32(info, "current_available_kb");
  return NvStatus_Ok;
}

// ---------------------------------------------------------------------------
// [Section] enumeration
// ---------------------------------------------------------------------------

size_t displayCount() {
  // Without a "displays" array there is one display per GPU. "display_count" overrides both, and
  // displayIndex then accepts that many handles.
  const json& displays = Scenario::child(g_scenario.root(), "displays");
  size_t real = displays.is_array() ? displays.size() : gpuCount();
  return u32(g_scenario.root(), "display_count", static_cast<uint32_t>(real));
}

bool displayIndex(NvDisplayHandle handle, size_t* index) {
  size_t count = displayCount();
  for (size_t i = 0; i < count; ++i) {
    if (displayHandle(i) == handle) {
      *index = i;
      return true;
    }
  }
  return false;
}

NvStatus NVAPI_CALL simEnumNvidiaDisplayHandle(uint32_t index, NvDisplayHandle* out) {
  Call call(NvapiOp_EnumNvidiaDisplayHandle);
  if (!out) return NvStatus_InvalidArgument;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  // An index at or past the count ends the caller's enumeration loop.
  if (index >= displayCount()) return NvStatus_EndEnumeration;
  *out = displayHandle(index);
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simEnumPhysicalGPUs(NvPhysicalGpuHandle* handles, uint32_t* count) {
  Call call(NvapiOp_EnumPhysicalGPUs);
  if (!handles || !count) return NvStatus_InvalidArgument;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  // One handle is written per scenario GPU, whatever "physical_gpu_count" reports. The caller's
  // array must hold kNvMaxPhysicalGpus handles.
  for (size_t i = 0; i < gpuCount(); ++i) handles[i] = physicalHandle(i);
  *count = u32(g_scenario.root(), "physical_gpu_count", static_cast<uint32_t>(gpuCount()));
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simEnumLogicalGPUs(NvLogicalGpuHandle* handles, uint32_t* count) {
  Call call(NvapiOp_EnumLogicalGPUs);
  if (!handles || !count) return NvStatus_InvalidArgument;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  size_t real =
      std::min<size_t>(u32(g_scenario.root(), "logical_gpus", static_cast<uint32_t>(gpuCount())), kNvMaxLogicalGpus);
  for (size_t i = 0; i < real; ++i) handles[i] = logicalHandle(i);
  *count = u32(g_scenario.root(), "logical_gpu_count", static_cast<uint32_t>(real));
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simGetPhysicalGPUsFromDisplay(NvDisplayHandle display, NvPhysicalGpuHandle* handles,
                                                  uint32_t* count) {
  Call call(NvapiOp_GetPhysicalGPUsFromDisplay);
  if (!handles || !count) return NvStatus_InvalidArgument;
  NvStatus status = call.begin();
  if (status != NvStatus_Ok) return status;
  size_t index = 0;
  if (!displayIndex(display, &index)) return NvStatus_ExpectedDisplayHandle;
  const json& displays = Scenario::child(g_scenario.root(), "displays");
  // With no displays listed, display i shows GPU i alone. A display beyond the GPUs, possible
  // through "display_count", reports no GPUs.
  if (!displays.is_array()) {  // one display per GPU
    *count = index < gpuCount() ? 1 : 0;
    if (*count) handles[0] = physicalHandle(index);
    return NvStatus_Ok;
  }
  const json& entry = index < displays.size() ? displays[index] : json();
  const json& list = Scenario::child(entry, "gpus");
  size_t real = 0;
  // Entries that are negative, not numbers or beyond the GPUs are skipped. At most
  // kNvMaxPhysicalGpus handles are written, and "gpu_count" may report another count.
  for (size_t k = 0; k < listSize(list) && real < kNvMaxPhysicalGpus; ++k) {
    int64_t gpu = g_scenario.integer(list[k], -1);
    if (gpu >= 0 && static_cast<size_t>(gpu) < gpuCount()) handles[real++] = physicalHandle(static_cast<size_t>(gpu));
  }
  *count = u32(entry, "gpu_count", static_cast<uint32_t>(real));
  return NvStatus_Ok;
}

// ---------------------------------------------------------------------------
// [Section] identity
// ---------------------------------------------------------------------------

NvStatus gpuValue(NvapiOp op, NvPhysicalGpuHandle handle, uint32_t* value, const char* key) {
  Call call(op);
  if (!value) return NvStatus_InvalidArgument;
  const json* gpu = nullptr;
  NvStatus status = call.gpu(handle, &gpu);
  if (status != NvStatus_Ok) return status;
  // A missing or null key gives NotSupported, so a scenario can tell "no such reading" apart from
  // a reading of 0.
  if (Scenario::child(*gpu, key).is_null()) return NvStatus_NotSupported;
  *value = u32(*gpu, key);
  return NvStatus_Ok;
}

NvStatus gpuText(NvapiOp op, NvPhysicalGpuHandle handle, char* text, const char* key) {
  Call call(op);
  if (!text) return NvStatus_InvalidArgument;
  const json* gpu = nullptr;
  NvStatus status = call.gpu(handle, &gpu);
  if (status != NvStatus_Ok) return status;
  // Only a string value counts as present; a number under "name" gives NotSupported.
  if (!Scenario::child(*gpu, key).is_string()) return NvStatus_NotSupported;
  copyText(text, kNvShortStringSize, g_scenario.text(*gpu, key, ""));
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simGetFullName(NvPhysicalGpuHandle h, char* text) {
  return gpuText(NvapiOp_GPU_GetFullName, h, text, "name");
}

NvStatus NVAPI_CALL simGetVbiosVersionString(NvPhysicalGpuHandle h, char* text) {
  return gpuText(NvapiOp_GPU_GetVbiosVersionString, h, text, "vbios");
}

NvStatus NVAPI_CALL simGetPCIIdentifiers(NvPhysicalGpuHandle h, uint32_t* deviceId, uint32_t* subSystemId,
                                         uint32_t* revisionId, uint32_t* extDeviceId) {
  Call call(NvapiOp_GPU_GetPCIIdentifiers);
  if (!deviceId || !subSystemId || !revisionId || !extDeviceId) return NvStatus_InvalidArgument;
  const json* gpu = nullptr;
  NvStatus status = call.gpu(h, &gpu);
  if (status != NvStatus_Ok) return status;
  *deviceId = u32(*gpu, "device_id");
  *subSystemId = u32(*gpu, "subsystem_id");
  *revisionId = u32(*gpu, "revision_id");
  *extDeviceId = u32(*gpu, "ext_device_id", *deviceId >> 16);
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simGetBusId(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetBusId, h, v, "bus");
}
NvStatus NVAPI_CALL simGetBusSlotId(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetBusSlotId, h, v, "slot");
}
NvStatus NVAPI_CALL simGetIRQ(NvPhysicalGpuHandle h, uint32_t* v) { return gpuValue(NvapiOp_GPU_GetIRQ, h, v, "irq"); }
NvStatus NVAPI_CALL simGetPcieWidth(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetCurrentPCIEDownstreamWidth, h, v, "pcie_width");
}
NvStatus NVAPI_CALL simGetFrameBufferSize(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetPhysicalFrameBufferSize, h, v, "frame_buffer_kb");
}
NvStatus NVAPI_CALL simGetGpuCoreCount(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetGpuCoreCount, h, v, "cores");
}
NvStatus NVAPI_CALL simGetShaderPipeCount(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetShaderPipeCount, h, v, "shader_pipes");
}
NvStatus NVAPI_CALL simGetPartitionCount(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetPartitionCount, h, v, "partitions");
}
NvStatus NVAPI_CALL simGetMemoryType(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetMemoryType, h, v, "memory_type");
}
NvStatus NVAPI_CALL simGetTachReading(NvPhysicalGpuHandle h, uint32_t* v) {
  return gpuValue(NvapiOp_GPU_GetTachReading, h, v, "tach_rpm");
}

NvStatus NVAPI_CALL simGetMemoryBusInfo(NvPhysicalGpuHandle h, uint32_t* busWidth, uint32_t* location) {
  Call call(NvapiOp_GPU_GetMemoryBusInfo);
  if (!busWidth || !location) return NvStatus_InvalidArgument;
  const json* gpu = nullptr;
  NvStatus status = call.gpu(h, &gpu);
  if (status != NvStatus_Ok) return status;
  // Only "memory_bus_width" decides support; "memory_location" defaults to 0.
  if (Scenario::child(*gpu, "memory_bus_width").is_null()) return NvStatus_NotSupported;
  *busWidth = u32(*gpu, "memory_bus_width");
  *location = u32(*gpu, "memory_location");
  return NvStatus_Ok;
}

// ---------------------------------------------------------------------------
// [Section] performance states and clocks
// ---------------------------------------------------------------------------

NvStatus NVAPI_CALL simGetAllClockFrequencies(NvPhysicalGpuHandle h, NvClockFrequencies* out) {
  return answerRecord(NvapiOp_GPU_GetAllClockFrequencies, h, out, kNvClockFrequenciesVer2,
                      [&](const json& gpu) -> NvStatus {
                        static const char* const kTypes[] = {"current", "base", "boost"};
                        // The low two bits pick current, base or boost. The value 3 has no section
                        // and is rejected.
                        uint32_t type = out->clockType & 3u;
                        if (type > 2) return NvStatus_InvalidArgument;
                        const json& domains = Scenario::child(Scenario::child(gpu, "clocks"), kTypes[type]);
                        if (!domains.is_object()) return NvStatus_NotSupported;
                        for (auto it = domains.begin(); it != domains.end(); ++it) {
                          uint32_t domain = 0;
                          // Keys are domain numbers such as "0" or "4". Keys that are not numbers,
                          // or are at or above kNvMaxClockDomains, are skipped.
                          if (!simcommon::parseId(it.key(), &domain) || domain >= kNvMaxClockDomains) continue;
                          out->domain[domain].flags = 1;
                          out->domain[domain].freqKHz = static_cast<uint32_t>(g_scenario.integer(it.value(), 0));
                        }
                        return NvStatus_Ok;
                      });
}

// NOTE: a real driver lists the same clocks and voltages in every P-state;
// a scenario may list fewer, and the slots it leaves out carry a domain no
// GPU has, so they never read as the graphics clock or the core voltage.
constexpr uint32_t kUnusedDomain = 0xFFFFFFFFu;

template <typename Clock, size_t NumClocks, typename Voltage, size_t NumVoltages>
void markUnused(Clock (&clocks)[NumClocks], Voltage (&voltages)[NumVoltages]) {
  // Fills every slot of both arrays, not just those a scenario lists, so each array is fully
  // marked.
  for (Clock& clock : clocks) clock.domainId = kUnusedDomain;
  for (Voltage& voltage : voltages) voltage.domainId = kUnusedDomain;
}

NvStatus NVAPI_CALL simGetPstates20(NvPhysicalGpuHandle h, NvPstates20Info* out) {
  return answerRecord(NvapiOp_GPU_GetPstates20, h, out, kNvPstates20InfoVer2, [&](const json& gpu) -> NvStatus {
    const json& section = Scenario::child(gpu, "pstates20");
    if (!section.is_object()) return NvStatus_NotSupported;
    const json& states = list(section);
    // States, clocks and voltages are each capped at their array sizes, so a long scenario list
    // never writes past the record.
    size_t numStates = std::min(listSize(states), kNvMaxPstates);
    size_t maxClocks = 0;
    size_t maxVoltages = 0;
    for (size_t s = 0; s < numStates; ++s) {
      NvPstate20Entry& entry = out->pstates[s];
      // Marked before filling, so the slots this state does not list keep kUnusedDomain.
      markUnused(entry.clocks, entry.baseVoltages);
      entry.pstateId = u32(states[s], "id");
      const json& clocks = Scenario::child(states[s], "clocks");
      size_t numClocks = std::min(listSize(clocks), kNvMaxPstate20Clocks);
      for (size_t c = 0; c < numClocks; ++c) {
        entry.clocks[c].domainId = u32(clocks[c], "domain");
        entry.clocks[c].typeId = u32(clocks[c], "type");
        entry.clocks[c].freqKHz = u32(clocks[c], "khz");
        entry.clocks[c].maxFreqKHz = u32(clocks[c], "max_khz");
      }
      const json& volts = Scenario::child(states[s], "voltages");
      size_t numVolts = std::min(listSize(volts), kNvMaxPstate20BaseVoltages);
      for (size_t v = 0; v < numVolts; ++v) {
        entry.baseVoltages[v].domainId = u32(volts[v], "domain");
        entry.baseVoltages[v].voltUV = u32(volts[v], "uv");
      }
      maxClocks = std::max(maxClocks, numClocks);
      maxVoltages = std::max(maxVoltages, numVolts);
    }
    out->numPstates = reportedCount(section, "count", numStates);
    // The largest per-state list gives the count: a first state with two clocks and a second with
    // one report 2.
    out->numClocks = reportedCount(section, "clock_count", maxClocks);
    out->numBaseVoltages = reportedCount(section, "voltage_count", maxVoltages);
    return NvStatus_Ok;
  });
}

// Shared by both P-state queries, which fill the same record. The caller must already hold the
// scenario lock through a Call.
NvStatus fillPstatesInfo(const json& gpu, NvPstatesInfo* out) {
  const json& section = Scenario::child(gpu, "pstates");
  if (!section.is_object()) return NvStatus_NotSupported;
  const json& states = list(section);
  size_t numStates = std::min(listSize(states), kNvMaxPstates);
  size_t maxClocks = 0;
  size_t maxVoltages = 0;
  for (size_t s = 0; s < numStates; ++s) {
    NvPstateEntry& entry = out->pstates[s];
    markUnused(entry.clocks, entry.voltages);
    entry.pstateId = u32(states[s], "id");
    const json& clocks = Scenario::child(states[s], "clocks");
    size_t numClocks = std::min(listSize(clocks), kNvMaxPstateClocks);
    for (size_t c = 0; c < numClocks; ++c) {
      entry.clocks[c].domainId = u32(clocks[c], "domain");
      entry.clocks[c].flags = 1;
      entry.clocks[c].freqKHz = u32(clocks[c], "khz");
    }
    const json& volts = Scenario::child(states[s], "voltages");
    size_t numVolts = std::min(listSize(volts), kNvMaxPstateVoltages);
    for (size_t v = 0; v < numVolts; ++v) {
      entry.voltages[v].domainId = u32(volts[v], "domain");
      entry.voltages[v].milliVolts = u32(volts[v], "mv");
    }
    maxClocks = std::max(maxClocks, numClocks);
    maxVoltages = std::max(maxVoltages, numVolts);
  }
  out->numPstates = reportedCount(section, "count", numStates);
  out->numClocks = reportedCount(section, "clock_count", maxClocks);
  out->numVoltages = reportedCount(section, "voltage_count", maxVoltages);
  return NvStatus_Ok;
}

// The third argument is accepted and not used, so the answer matches GetPstatesInfo.
NvStatus NVAPI_CALL simGetPstatesInfoEx(NvPhysicalGpuHandle h, NvPstatesInfo* out, uint32_t) {
  return answerRecord(NvapiOp_GPU_GetPstatesInfoEx, h, out, kNvPstatesInfoVer2,
                      [&](const json& gpu) { return fillPstatesInfo(gpu, out); });
}

NvStatus NVAPI_CALL simGetPstatesInfo(NvPhysicalGpuHandle h, NvPstatesInfo* out) {
  return answerRecord(NvapiOp_GPU_GetPstatesInfo, h, out, kNvPstatesInfoVer2,
                      [&](const json& gpu) { return fillPstatesInfo(gpu, out); });
}

// The unsigned result is stored into the signed slot as is.
NvStatus NVAPI_CALL simGetCurrentPstate(NvPhysicalGpuHandle h, int32_t* pstateId) {
  // P-state ids are small and never negative: the unsigned reading serves.
  return gpuValue(NvapiOp_GPU_GetCurrentPstate, h, reinterpret_cast<uint32_t*>(pstateId), "current_pstate");
}

NvStatus NVAPI_CALL simGetDynamicPstatesInfoEx(NvPhysicalGpuHandle h, NvDynamicPstatesInfo* out) {
  return answerRecord(NvapiOp_GPU_GetDynamicPstatesInfoEx, h, out, kNvDynamicPstatesInfoVer1,
                      [&](const json& gpu) -> NvStatus {
                        const json& entries = Scenario::child(gpu, "utilization");
                        if (!entries.is_array()) return NvStatus_NotSupported;
                        for (size_t i = 0; i < std::min(entries.size(), kNvMaxUtilizations); ++i) {
                          // "present" defaults to 1 and only its low bit is kept. Entries past
                          // kNvMaxUtilizations are dropped.
                          out->utilization[i].flags = u32(entries[i], "present", 1) & 1u;
                          out->utilization[i].percent = u32(entries[i], "percent");
                        }
                        return NvStatus_Ok;
                      });
}

NvStatus NVAPI_CALL simGetUsages(NvPhysicalGpuHandle h, NvGpuUsages* out) {
  return answerRecord(NvapiOp_GPU_GetUsages, h, out, kNvGpuUsagesVer1, [&](const json& gpu) -> NvStatus {
    const json& slots = Scenario::child(gpu, "usages");
    if (!slots.is_object()) return NvStatus_NotSupported;
    for (auto it = slots.begin(); it != slots.end(); ++it) {
      uint32_t slot = 0;
      // Keys are slot numbers. Slots not named, or at or beyond kNvUsageSlots, are left as the
      // caller passed them.
      if (simcommon::parseId(it.key(), &slot) && slot < kNvUsageSlots)
        out->usage[slot] = static_cast<uint32_t>(g_scenario.integer(it.value(), 0));
    }
    return NvStatus_Ok;
  });
}

NvStatus NVAPI_CALL simGetVoltages(NvPhysicalGpuHandle h, NvVoltages* out) {
  Call call(NvapiOp_GPU_GetVoltages);
  if (!out) return NvStatus_InvalidArgument;
  if (!versionIs(out, kNvVoltagesVer1)) return NvStatus_IncompatibleStructVersion;
  // Only an input of 0 is accepted; anything else gives InvalidArgument before the GPU is looked
  // up.
  if (out->input != 0) return NvStatus_InvalidArgument;
  const json* gpu = nullptr;
  NvStatus status = call.gpu(h, &gpu);
  if (status != NvStatus_Ok) return status;
  const json& entries = Scenario::child(*gpu, "voltages");
  if (!entries.is_array()) return NvStatus_NotSupported;
  // NOTE: entries past the listed ones carry a domain no GPU has, so a
  // scenario without a core-voltage entry really has none.
  for (size_t i = 0; i < kNvMaxVoltageEntries; ++i) out->entries[i].domainId = kUnusedDomain;
  for (size_t i = 0; i < std::min(entries.size(), kNvMaxVoltageEntries); ++i) {
    out->entries[i].domainId = u32(entries[i], "domain");
    out->entries[i].microVolts = u32(entries[i], "uv");
  }
  return NvStatus_Ok;
}

// ---------------------------------------------------------------------------
// [Section] thermal and cooling
// ---------------------------------------------------------------------------

NvStatus NVAPI_CALL simGetThermalSettings(NvPhysicalGpuHandle h, uint32_t sensorIndex, NvThermalSettings* out) {
  Call call(NvapiOp_GPU_GetThermalSettings);
  if (!out) return NvStatus_InvalidArgument;
  // Both structure versions are accepted, and both are answered with the same sensor fields.
  if (!versionIs(out, kNvThermalSettingsVer1) && !versionIs(out, kNvThermalSettingsVer2))
    return NvStatus_IncompatibleStructVersion;
  const json* gpu = nullptr;
  NvStatus status = call.gpu(h, &gpu);
  if (status != NvStatus_Ok) return status;
  const json& section = Scenario::child(*gpu, "thermal");
  const json& sensors = Scenario::child(section, "sensors");
  if (!sensors.is_array()) return NvStatus_NotSupported;
  size_t real = std::min(sensors.size(), kNvThermalSensors);
  size_t first = 0;
  // A single sensor is written to slot 0 and counted as one. For sensorIndex 2 with three sensors,
  // first is 2, real is 3, sensor 2 fills slot 0 and the count is 1. An index past the listed
  // sensors is rejected.
  if (sensorIndex != kNvThermalAllSensors) {  // one sensor asked for
    if (sensorIndex >= real) return NvStatus_InvalidArgument;
    first = sensorIndex;
    real = sensorIndex + 1;
  }
  for (size_t i = first; i < real; ++i) {
    NvThermalSensor& sensor = out->sensor[i - first];
    // Defaults: controller 1, minimum 0, maximum 127, current and target 0.
    sensor.controller = u32(sensors[i], "controller", 1);
    sensor.defaultMinTemp = i32(sensors[i], "min", 0);
    sensor.defaultMaxTemp = i32(sensors[i], "max", 127);
    sensor.currentTemp = i32(sensors[i], "current");
    sensor.target = u32(sensors[i], "target");
  }
  out->count = reportedCount(section, "count", real - first);
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simGetCoolerSettings(NvPhysicalGpuHandle h, uint32_t coolerIndex, NvCoolerSettings* out) {
  return answerRecord(NvapiOp_GPU_GetCoolerSettings, h, out, kNvCoolerSettingsVer4, [&](const json& gpu) -> NvStatus {
    // Only the all-coolers form is answered; asking for one cooler gives InvalidArgument.
    if (coolerIndex != kNvAllCoolers) return NvStatus_InvalidArgument;
    const json& section = Scenario::child(gpu, "coolers");
    const json& coolers = list(section);
    if (!coolers.is_array()) return NvStatus_NotSupported;
    size_t real = std::min(coolers.size(), kNvMaxCoolers);
    for (size_t i = 0; i < real; ++i) {
      out->cooler[i].type = u32(coolers[i], "type", kNvCoolerTypeFan);
      out->cooler[i].currentLevel = u32(coolers[i], "level");
      // Every cooler reports a maximum level of 100 and active, whatever the scenario says. Its
      // type defaults to a fan.
      out->cooler[i].currentMaxLevel = 100;
      out->cooler[i].active = 1;
    }
    out->count = reportedCount(section, "count", real);
    return NvStatus_Ok;
  });
}

// ---------------------------------------------------------------------------
// [Section] power and limits
// ---------------------------------------------------------------------------

NvStatus powerEntries(NvapiOp op, NvPhysicalGpuHandle h, NvPowerEntries* out, const char* key) {
  return answerRecord(op, h, out, kNvPowerEntriesVer1, [&](const json& gpu) -> NvStatus {
    // The same code reads "power" -> "status" or "power" -> "limit"; a section without a list
    // gives NotSupported.
    const json& section = Scenario::child(Scenario::child(gpu, "power"), key);
    const json& entries = list(section);
    if (!entries.is_array()) return NvStatus_NotSupported;
    size_t real = std::min(entries.size(), kNvMaxPowerEntries);
    for (size_t i = 0; i < real; ++i) {
      out->entries[i].milliPercent = u32(entries[i], "milli_percent");
      out->entries[i].milliWatts = u32(entries[i], "mw");
    }
    // The count field holds 8 bits, so a reported count above 255 keeps only its low byte.
    out->count = static_cast<uint8_t>(reportedCount(section, "count", real));
    return NvStatus_Ok;
  });
}

NvStatus NVAPI_CALL simGetPowerStatus(NvPhysicalGpuHandle h, NvPowerEntries* out) {
  return powerEntries(NvapiOp_GPU_GetPowerStatus, h, out, "status");
}

NvStatus NVAPI_CALL simGetPowerLimit(NvPhysicalGpuHandle h, NvPowerEntries* out) {
  return powerEntries(NvapiOp_GPU_GetPowerLimit, h, out, "limit");
}

NvStatus NVAPI_CALL simSetPowerTarget(NvPhysicalGpuHandle h, NvPowerEntries* in) {
  Call call(NvapiOp_GPU_SetPowerTarget);
  if (!in) return NvStatus_InvalidArgument;
  if (!versionIs(in, kNvPowerEntriesVer1)) return NvStatus_IncompatibleStructVersion;
  // Only one entry with zero reserved bits and flag bit 0 clear is accepted. It is checked before
  // initialisation and GPU lookup.
  if (in->count != 1 || in->entries[0].reserved != 0 || (in->entries[0].flags & 1u)) return NvStatus_InvalidArgument;
  const json* gpu = nullptr;
  size_t index = 0;
  NvStatus status = call.gpu(h, &gpu, &index);
  if (status != NvStatus_Ok) return status;
  // Kept per GPU number for nvapi_sim_power_target to read. GetPowerLimit still answers from the
  // scenario.
  g_powerTarget[index] = in->entries[0].milliPercent;
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simGetPowerPolicies(NvPhysicalGpuHandle h, NvPowerPolicies* out) {
  return answerRecord(NvapiOp_GPU_GetPowerPolicies, h, out, kNvPowerPoliciesVer1, [&](const json& gpu) -> NvStatus {
    const json& section = Scenario::child(Scenario::child(gpu, "power"), "policies");
    const json& entries = list(section);
    if (!entries.is_array()) return NvStatus_NotSupported;
    size_t real = std::min(entries.size(), kNvMaxPowerEntries);
    for (size_t i = 0; i < real; ++i) {
      NvPowerPolicyEntry& entry = out->entries[i];
      entry.policy = u32(entries[i], "policy");
      entry.minMilliPercent = u32(entries[i], "min");
      entry.minSecond = u32(entries[i], "min2");
      entry.defaultMilliPercent = u32(entries[i], "default");
      entry.defaultSecond = u32(entries[i], "default2");
      entry.maxMilliPercent = u32(entries[i], "max");
      entry.maxSecond = u32(entries[i], "max2");
    }
    out->count = static_cast<uint8_t>(reportedCount(section, "count", real));
    return NvStatus_Ok;
  });
}

NvStatus NVAPI_CALL simGetLimitInfo(NvPhysicalGpuHandle h, NvLimitInfo* out) {
  return answerRecord(NvapiOp_GPU_GetLimitInfo, h, out, kNvLimitInfoVer1, [&](const json& gpu) -> NvStatus {
    const json& limits = Scenario::child(gpu, "limits");
    if (!limits.is_object()) return NvStatus_NotSupported;
    // "limit_set" defaults to 1 when the "limits" object lacks it.
    out->limitSet = u32(limits, "limit_set", 1);
    return NvStatus_Ok;
  });
}

NvStatus NVAPI_CALL simGetLimitStatus(NvPhysicalGpuHandle h, NvLimitStatus* out) {
  return answerRecord(NvapiOp_GPU_GetLimitStatus, h, out, kNvLimitStatusVer1, [&](const json& gpu) -> NvStatus {
    const json& limits = Scenario::child(gpu, "limits");
    if (!limits.is_object()) return NvStatus_NotSupported;
    // The status query only answers for the set the information query named.
    if (out->limitSet != u32(limits, "limit_set", 1)) return NvStatus_InvalidArgument;
    out->mask = u32(limits, "mask");
    return NvStatus_Ok;
  });
}

// ---------------------------------------------------------------------------
// [Section] illumination
// ---------------------------------------------------------------------------

NvStatus NVAPI_CALL simQueryIlluminationSupport(NvIlluminationParams* params) {
  Call call(NvapiOp_GPU_QueryIlluminationSupport);
  if (!params) return NvStatus_InvalidArgument;
  if (!versionIs(params, kNvIlluminationParamsVer1)) return NvStatus_IncompatibleStructVersion;
  const json* gpu = nullptr;
  NvStatus status = call.gpu(params->gpu, &gpu);
  if (status != NvStatus_Ok) return status;
  const json& section = Scenario::child(*gpu, "illumination");
  // Attributes other than 0 read as unsupported (value 0) with an Ok status, unlike Get and Set,
  // which refuse them.
  params->value = params->attribute == 0 ? u32(section, "supported") : 0;
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simGetIllumination(NvIlluminationParams* params) {
  Call call(NvapiOp_GPU_GetIllumination);
  if (!params) return NvStatus_InvalidArgument;
  if (!versionIs(params, kNvIlluminationParamsVer1)) return NvStatus_IncompatibleStructVersion;
  const json* gpu = nullptr;
  size_t index = 0;
  NvStatus status = call.gpu(params->gpu, &gpu, &index);
  if (status != NvStatus_Ok) return status;
  const json& section = Scenario::child(*gpu, "illumination");
  if (params->attribute != 0 || !u32(section, "supported")) return NvStatus_NotSupported;
  // A value set earlier wins over the scenario's "level", until the next scenario load resets it.
  params->value = g_illuminationSet[index] ? g_illumination[index] : u32(section, "level");
  return NvStatus_Ok;
}

NvStatus NVAPI_CALL simSetIllumination(NvIlluminationParams* params) {
  Call call(NvapiOp_GPU_SetIllumination);
  if (!params) return NvStatus_InvalidArgument;
  if (!versionIs(params, kNvIlluminationParamsVer1)) return NvStatus_IncompatibleStructVersion;
  const json* gpu = nullptr;
  size_t index = 0;
  NvStatus status = call.gpu(params->gpu, &gpu, &index);
  if (status != NvStatus_Ok) return status;
  const json& section = Scenario::child(*gpu, "illumination");
  if (params->attribute != 0 || !u32(section, "supported")) return NvStatus_NotSupported;
  // Levels run from 0 to 100; 101 is rejected and the stored level stays unchanged.
  if (params->value > 100) return NvStatus_InvalidArgument;
  g_illumination[index] = params->value;
  g_illuminationSet[index] = true;
  return NvStatus_Ok;
}

// ---------------------------------------------------------------------------
// The operation table
// ---------------------------------------------------------------------------

// Each entry is checked against the shared signature, so the simulator and
// the layer cannot disagree on an argument list.
void* entryFor(NvapiOp op) {
  switch (op) {
// Each function is first assigned to a pointer of the shared signature type, so a mismatch fails
// to compile before the cast to void*.
#define SIM_ENTRY(opName, fnType, fn)      \
  case NvapiOp_##opName: {                 \
    fnType typed = fn;                     \
    return reinterpret_cast<void*>(typed); \
  }
    SIM_ENTRY(Initialize, NvapiFn_Initialize, simInitialize)
    SIM_ENTRY(Unload, NvapiFn_Unload, simUnload)
    SIM_ENTRY(GetInterfaceVersionString, NvapiFn_GetInterfaceVersionString, simGetInterfaceVersionString)
    SIM_ENTRY(GetDisplayDriverVersion, NvapiFn_GetDisplayDriverVersion, simGetDisplayDriverVersion)
    SIM_ENTRY(SYS_GetDriverAndBranchVersion, NvapiFn_SYS_GetDriverAndBranchVersion, simSysGetDriverAndBranchVersion)
    SIM_ENTRY(GetDisplayDriverMemoryInfo, NvapiFn_GetDisplayDriverMemoryInfo, simGetDisplayDriverMemoryInfo)
    SIM_ENTRY(EnumNvidiaDisplayHandle, NvapiFn_EnumNvidiaDisplayHandle, simEnumNvidiaDisplayHandle)
    SIM_ENTRY(EnumPhysicalGPUs, NvapiFn_EnumPhysicalGPUs, simEnumPhysicalGPUs)
    SIM_ENTRY(EnumLogicalGPUs, NvapiFn_EnumLogicalGPUs, simEnumLogicalGPUs)
    SIM_ENTRY(GetPhysicalGPUsFromDisplay, NvapiFn_GetPhysicalGPUsFromDisplay, simGetPhysicalGPUsFromDisplay)
    SIM_ENTRY(GPU_GetFullName, NvapiFn_GpuText, simGetFullName)
    SIM_ENTRY(GPU_GetPCIIdentifiers, NvapiFn_GPU_GetPCIIdentifiers, simGetPCIIdentifiers)
    SIM_ENTRY(GPU_GetBusId, NvapiFn_GpuValue, simGetBusId)
    SIM_ENTRY(GPU_GetBusSlotId, NvapiFn_GpuValue, simGetBusSlotId)
    SIM_ENTRY(GPU_GetIRQ, NvapiFn_GpuValue, simGetIRQ)
    SIM_ENTRY(GPU_GetVbiosVersionString, NvapiFn_GpuText, simGetVbiosVersionString)
    SIM_ENTRY(GPU_GetCurrentPCIEDownstreamWidth, NvapiFn_GpuValue, simGetPcieWidth)
    SIM_ENTRY(GPU_GetPhysicalFrameBufferSize, NvapiFn_GpuValue, simGetFrameBufferSize)
    SIM_ENTRY(GPU_GetGpuCoreCount, NvapiFn_GpuValue, simGetGpuCoreCount)
    SIM_ENTRY(GPU_GetShaderPipeCount, NvapiFn_GpuValue, simGetShaderPipeCount)
    SIM_ENTRY(GPU_GetPartitionCount, NvapiFn_GpuValue, simGetPartitionCount)
    SIM_ENTRY(GPU_GetMemoryBusInfo, NvapiFn_GPU_GetMemoryBusInfo, simGetMemoryBusInfo)
    SIM_ENTRY(GPU_GetMemoryType, NvapiFn_GpuValue, simGetMemoryType)
    SIM_ENTRY(GPU_GetAllClockFrequencies, NvapiFn_GPU_GetAllClockFrequencies, simGetAllClockFrequencies)
    SIM_ENTRY(GPU_GetPstates20, NvapiFn_GPU_GetPstates20, simGetPstates20)
    SIM_ENTRY(GPU_GetPstatesInfoEx, NvapiFn_GPU_GetPstatesInfoEx, simGetPstatesInfoEx)
    SIM_ENTRY(GPU_GetPstatesInfo, NvapiFn_GPU_GetPstatesInfo, simGetPstatesInfo)
    SIM_ENTRY(GPU_GetCurrentPstate, NvapiFn_GPU_GetCurrentPstate, simGetCurrentPstate)
    SIM_ENTRY(GPU_GetDynamicPstatesInfoEx, NvapiFn_GPU_GetDynamicPstatesInfoEx, simGetDynamicPstatesInfoEx)
    SIM_ENTRY(GPU_GetUsages, NvapiFn_GPU_GetUsages, simGetUsages)
    SIM_ENTRY(GPU_GetVoltages, NvapiFn_GPU_GetVoltages, simGetVoltages)
    SIM_ENTRY(GPU_GetThermalSettings, NvapiFn_GPU_GetThermalSettings, simGetThermalSettings)
    SIM_ENTRY(GPU_GetTachReading, NvapiFn_GpuValue, simGetTachReading)
    SIM_ENTRY(GPU_GetCoolerSettings, NvapiFn_GPU_GetCoolerSettings, simGetCoolerSettings)
    SIM_ENTRY(GPU_GetPowerStatus, NvapiFn_GpuPowerEntries, simGetPowerStatus)
    SIM_ENTRY(GPU_GetPowerPolicies, NvapiFn_GPU_GetPowerPolicies, simGetPowerPolicies)
    SIM_ENTRY(GPU_GetPowerLimit, NvapiFn_GpuPowerEntries, simGetPowerLimit)
    SIM_ENTRY(GPU_SetPowerTarget, NvapiFn_GpuPowerEntries, simSetPowerTarget)
    SIM_ENTRY(GPU_GetLimitInfo, NvapiFn_GPU_GetLimitInfo, simGetLimitInfo)
    SIM_ENTRY(GPU_GetLimitStatus, NvapiFn_GPU_GetLimitStatus, simGetLimitStatus)
    SIM_ENTRY(GPU_QueryIlluminationSupport, NvapiFn_GpuIllumination, simQueryIlluminationSupport)
    SIM_ENTRY(GPU_GetIllumination, NvapiFn_GpuIllumination, simGetIllumination)
    SIM_ENTRY(GPU_SetIllumination, NvapiFn_GpuIllumination, simSetIllumination)
#undef SIM_ENTRY
    case NvapiOp_Count:
      // NvapiOp_Count marks the end of the operation list and has no function; it yields null.
      break;
  }
  return nullptr;
}

// Clears every value set through the driver. Called on each scenario load, so tests do not see
// values left by earlier ones.
void resetSetState() {
  std::memset(g_powerTarget, 0, sizeof(g_powerTarget));
  std::memset(g_illumination, 0, sizeof(g_illumination));
  std::memset(g_illuminationSet, 0, sizeof(g_illuminationSet));
}

}  // namespace

extern "C" {

// A DLL unloaded while one of its calls hangs would pull the code from under
// that thread: reported. At process end (reserved set) the threads are gone.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // A null reserved means FreeLibrary rather than process exit. Only then can a hung thread still
  // run code that is being unmapped.
  if (reason == DLL_PROCESS_DETACH && !reserved && g_hungCalls > 0) report("freed while a call hangs");
  return TRUE;
}


__declspec(dllexport) void* NVAPI_CALL nvapi_QueryInterface(uint32_t id) {
  // Counted before lookup, so ids the simulator does not know are counted too and answer null.
  g_queries.bump(id);
  NvapiOp op = nvapiOpFromId(id);
  return op == NvapiOp_Count ? nullptr : entryFor(op);
}

__declspec(dllexport) uint32_t nvapi_sim_call_count(uint32_t id) {
  // Id 0 asks for the total over all operations.
  return id == 0 ? g_calls.total() : g_calls.count(id);
}

__declspec(dllexport) uint32_t nvapi_sim_query_count() { return g_queries.total(); }

__declspec(dllexport) void nvapi_sim_reset_counts() {
  g_calls.reset();
  g_queries.reset();
}

__declspec(dllexport) int nvapi_sim_load_scenario(const char* text) {
  // Held across the reset and the load, so no driver call sees set values cleared but the old
  // scenario still in force.
  std::lock_guard<std::recursive_mutex> lock(g_scenario.mutex());
  resetSetState();
  if (!text) {
    g_scenario.clear();
    // A null text drops any text scenario and reads the file the environment variable names. It
    // returns 0 on success and -1 when no scenario is in force.
    return g_scenario.refresh() ? 0 : -1;
  }
  return g_scenario.loadText(text) ? 0 : -1;
}

__declspec(dllexport) const char* nvapi_sim_last_error() {
  // The static copy keeps the returned pointer valid after the lock is released, until the next
  // call replaces it.
  static std::string copy;
  std::lock_guard<std::recursive_mutex> lock(g_scenario.mutex());
  copy = g_scenario.lastError();
  return copy.c_str();
}

__declspec(dllexport) uint32_t nvapi_sim_power_target(uint32_t gpu) {
  std::lock_guard<std::recursive_mutex> lock(g_scenario.mutex());
  // GPU numbers at or beyond kNvMaxPhysicalGpus read 0, as do GPUs whose target was never set.
  return gpu < kNvMaxPhysicalGpus ? g_powerTarget[gpu] : 0;
}

__declspec(dllexport) uint32_t nvapi_sim_illumination(uint32_t gpu) {
  std::lock_guard<std::recursive_mutex> lock(g_scenario.mutex());
  return gpu < kNvMaxPhysicalGpus ? g_illumination[gpu] : 0;
}

}  // extern "C"

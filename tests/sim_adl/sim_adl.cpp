// A simulated AMD Display Library for tests. It answers the exports the AMD
// back ends call from a JSON scenario whose path (or text, when it begins
// with '{') is in KOVA_SIM_ADL_SCENARIO, read anew by every
// ADL_Main_Control_Create. Scenario keys:
//   adapters[]: index, bus, vendor, udid, name, present, exists,
//               overdrive {supported, enabled, version},
//               temperature[], fan_percent[], fan_rpm[] (series: each call takes
//               the next value and the last one repeats),
//               activity {engine_clock[], memory_clock[], vddc[], percent[], level[]},
//               levels [[engine, memory, vddc], ...], od_parameters_levels,
//               memory {size, type, bandwidth}
//   reported_adapters: the count ADL_Adapter_NumberOfAdapters_Get answers
//   status {export name: status}: a forced answer for that export
//   call_delay_ms: time spent inside every call, to expose unserialised callers
// Tests read SimAdl_CallCount(name) and SimAdl_OverlapCount().
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "adl/adl_types.h"

#define SIM_EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr int kErr = -1;
constexpr int kErrNotInit = -2;
constexpr int kErrInvalidParam = -3;
constexpr int kErrInvalidParamSize = -4;
constexpr int kErrInvalidAdapterIndex = -5;
constexpr int kErrNotSupported = -8;

struct Series {
  std::vector<int> values;
  size_t next = 0;
  int take() {
    if (values.empty()) return 0;
    int value = values[std::min(next, values.size() - 1)];
    ++next;
    return value;
  }
};

struct SimAdapter {
  adl::AdapterInfo record{};
  int odSupported = 1, odEnabled = 1, odVersion = 5;
  Series temperature, fanPercent, fanRpm;
  Series engineClock, memoryClock, vddc, activityPercent, level;
  std::vector<adl::OdPerformanceLevel> levels;
  bool overrideLevels = false;
  int reportedLevels = 0;
  bool hasMemory = false;
  adl::MemoryInfo memory{};
};

struct Scenario {
  std::vector<SimAdapter> adapters;
  bool overrideAdapters = false;
  int reportedAdapters = 0;
  std::map<std::string, int> statuses;
  int callDelayMs = 0;
};

Scenario g_scenario;
bool g_started = false;
std::map<std::string, int> g_callCounts;
std::atomic<int> g_callsInside{0};
std::atomic<int> g_overlaps{0};
CRITICAL_SECTION g_countLock;
INIT_ONCE g_countLockOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK initCountLock(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&g_countLock);
  return TRUE;
}

void copyText(char (&dst)[adl::kTextSize], const std::string& src) {
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, src.data(), std::min(src.size(), sizeof dst - 1));
}

// The member `key` of `j`, or an empty value that iterates over nothing.
const nlohmann::json& member(const nlohmann::json& j, const char* key) {
  static const nlohmann::json kNone;
  auto it = j.find(key);
  return it == j.end() ? kNone : *it;
}

Series seriesOf(const nlohmann::json& j, const char* key) {
  Series s;
  if (j.contains(key)) {
    if (j[key].is_array())
      s.values = j[key].get<std::vector<int>>();
    else
      s.values.push_back(j[key].get<int>());
  }
  return s;
}

SimAdapter adapterOf(const nlohmann::json& j) {
  SimAdapter a;
  a.record.size = sizeof(adl::AdapterInfo);
  a.record.adapterIndex = j.value("index", 0);
  a.record.busNumber = j.value("bus", 0);
  a.record.vendorId = j.value("vendor", adl::kVendorAmd);
  a.record.present = j.value("present", 1);
  a.record.exists = j.value("exists", 1);
  copyText(a.record.udid, j.value("udid", std::string()));
  copyText(a.record.adapterName, j.value("name", std::string()));
  if (j.contains("overdrive")) {
    const auto& od = j["overdrive"];
    a.odSupported = od.value("supported", 1);
    a.odEnabled = od.value("enabled", 1);
    a.odVersion = od.value("version", 5);
  }
  a.temperature = seriesOf(j, "temperature");
  a.fanPercent = seriesOf(j, "fan_percent");
  a.fanRpm = seriesOf(j, "fan_rpm");
  if (j.contains("activity")) {
    const auto& act = j["activity"];
    a.engineClock = seriesOf(act, "engine_clock");
    a.memoryClock = seriesOf(act, "memory_clock");
    a.vddc = seriesOf(act, "vddc");
    a.activityPercent = seriesOf(act, "percent");
    a.level = seriesOf(act, "level");
  }
  for (const auto& l : member(j, "levels"))
    a.levels.push_back({l.at(0).get<int>(), l.at(1).get<int>(), l.at(2).get<int>()});
  a.overrideLevels = j.contains("od_parameters_levels");
  a.reportedLevels = j.value("od_parameters_levels", 0);
  if (j.contains("memory")) {
    const auto& m = j["memory"];
    a.hasMemory = true;
    a.memory.memorySizeBytes = m.value("size", int64_t{0});
    a.memory.memoryBandwidth = m.value("bandwidth", int64_t{0});
    std::string type = m.value("type", std::string());
    std::memset(a.memory.memoryType, 0, sizeof a.memory.memoryType);
    std::memcpy(a.memory.memoryType, type.data(), std::min(type.size(), sizeof a.memory.memoryType));
  }
  return a;
}

bool loadScenario() {
  // NOTE: read through Win32, not the C runtime's copy of the environment,
  // so a test's SetEnvironmentVariable is seen at once.
  DWORD length = GetEnvironmentVariableA("KOVA_SIM_ADL_SCENARIO", nullptr, 0);
  if (length == 0) return false;
  std::string sourceText(length, '\0');
  if (GetEnvironmentVariableA("KOVA_SIM_ADL_SCENARIO", &sourceText[0], length) != length - 1) return false;
  sourceText.resize(length - 1);
  const char* source = sourceText.c_str();
  std::string text;
  if (source[0] == '{') {
    text = source;
  } else {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  try {
    Scenario s;
    for (const auto& a : member(j, "adapters")) s.adapters.push_back(adapterOf(a));
    s.overrideAdapters = j.contains("reported_adapters");
    s.reportedAdapters = j.value("reported_adapters", 0);
    for (const auto& [name, status] : member(j, "status").items()) s.statuses[name] = status.get<int>();
    s.callDelayMs = j.value("call_delay_ms", 0);
    g_scenario = std::move(s);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Counts the call, watches for a second caller inside the library, and
// answers the scenario's forced status for this export when it has one.
class Call {
 public:
  explicit Call(const char* name) : name_(name) {
    InitOnceExecuteOnce(&g_countLockOnce, initCountLock, nullptr, nullptr);
    EnterCriticalSection(&g_countLock);
    ++g_callCounts[name];
    LeaveCriticalSection(&g_countLock);
    if (g_callsInside.fetch_add(1) != 0) ++g_overlaps;
    if (g_scenario.callDelayMs > 0) Sleep(static_cast<DWORD>(g_scenario.callDelayMs));
  }
  ~Call() { --g_callsInside; }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  bool forced(int* status) const {
    auto it = g_scenario.statuses.find(name_);
    if (it == g_scenario.statuses.end()) return false;
    *status = it->second;
    return true;
  }

 private:
  const char* name_;
};

#define SIM_CALL(name)                      \
  Call call_(name);                         \
  int forcedStatus_ = 0;                    \
  if (call_.forced(&forcedStatus_)) return forcedStatus_; \
  if (!g_started) return kErrNotInit

SimAdapter* adapterAt(int index) {
  for (auto& a : g_scenario.adapters)
    if (a.record.adapterIndex == index) return &a;
  return nullptr;
}

// An Overdrive export answers only for an adapter of its own version.
int overdriveAdapter(int index, int version, SimAdapter** out) {
  *out = adapterAt(index);
  if (!*out) return kErrInvalidAdapterIndex;
  if (!(*out)->odSupported || (*out)->odVersion != version) return kErrNotSupported;
  return adl::kOk;
}

}  // namespace

SIM_EXPORT int ADL_Main_Control_Create(adl::MallocCallback callback, int) {
  Call call("ADL_Main_Control_Create");
  int status = 0;
  if (call.forced(&status)) return status;
  if (!callback) return kErrInvalidParam;
  // The real library allocates what it hands back with the callback: prove it works.
  void* probe = callback(16);
  if (!probe) return kErr;
  std::free(probe);
  if (!loadScenario()) return kErr;
  g_started = true;
  return adl::kOk;
}

SIM_EXPORT int ADL_Main_Control_Destroy() {
  SIM_CALL("ADL_Main_Control_Destroy");
  g_started = false;
  return adl::kOk;
}

SIM_EXPORT int ADL_Main_Control_Refresh() {
  SIM_CALL("ADL_Main_Control_Refresh");
  return adl::kOk;
}

SIM_EXPORT int ADL_Adapter_NumberOfAdapters_Get(int* count) {
  SIM_CALL("ADL_Adapter_NumberOfAdapters_Get");
  if (!count) return kErrInvalidParam;
  *count = g_scenario.overrideAdapters ? g_scenario.reportedAdapters
                                       : static_cast<int>(g_scenario.adapters.size());
  return adl::kOk;
}

SIM_EXPORT int ADL_Adapter_AdapterInfo_Get(adl::AdapterInfo* records, int bytes) {
  SIM_CALL("ADL_Adapter_AdapterInfo_Get");
  if (!records || bytes < static_cast<int>(sizeof(adl::AdapterInfo))) return kErrInvalidParam;
  if (records[0].size != static_cast<int>(sizeof(adl::AdapterInfo))) return kErrInvalidParamSize;
  size_t room = static_cast<size_t>(bytes) / sizeof(adl::AdapterInfo);
  size_t n = std::min(room, g_scenario.adapters.size());
  for (size_t i = 0; i < n; ++i) records[i] = g_scenario.adapters[i].record;
  return adl::kOk;
}

SIM_EXPORT int ADL_Adapter_Active_Get(int adapterIndex, int* active) {
  SIM_CALL("ADL_Adapter_Active_Get");
  SimAdapter* a = adapterAt(adapterIndex);
  if (!a) return kErrInvalidAdapterIndex;
  if (!active) return kErrInvalidParam;
  *active = a->record.present;
  return adl::kOk;
}

#ifndef SIM_ADL_WITHOUT_OVERDRIVE_CAPS
SIM_EXPORT int ADL_Overdrive_Caps(int adapterIndex, int* supported, int* enabled, int* version) {
  SIM_CALL("ADL_Overdrive_Caps");
  SimAdapter* a = adapterAt(adapterIndex);
  if (!a) return kErrInvalidAdapterIndex;
  if (!supported || !enabled || !version) return kErrInvalidParam;
  *supported = a->odSupported;
  *enabled = a->odEnabled;
  *version = a->odVersion;
  return adl::kOk;
}
#endif

SIM_EXPORT int ADL_Adapter_MemoryInfo_Get(int adapterIndex, adl::MemoryInfo* info) {
  SIM_CALL("ADL_Adapter_MemoryInfo_Get");
  SimAdapter* a = adapterAt(adapterIndex);
  if (!a) return kErrInvalidAdapterIndex;
  if (!info) return kErrInvalidParam;
  if (!a->hasMemory) return kErrNotSupported;
  *info = a->memory;
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_Temperature_Get(int adapterIndex, int thermalController, adl::Temperature* t) {
  SIM_CALL("ADL_Overdrive5_Temperature_Get");
  SimAdapter* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (thermalController != 0 || !t) return kErrInvalidParam;
  if (t->size != static_cast<int>(sizeof *t)) return kErrInvalidParamSize;
  t->millidegrees = a->temperature.take();
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_FanSpeed_Get(int adapterIndex, int thermalController, adl::FanSpeedValue* v) {
  SIM_CALL("ADL_Overdrive5_FanSpeed_Get");
  SimAdapter* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (thermalController != 0 || !v) return kErrInvalidParam;
  if (v->size != static_cast<int>(sizeof *v)) return kErrInvalidParamSize;
  if (v->speedType == adl::kSpeedTypePercent)
    v->fanSpeed = a->fanPercent.take();
  else if (v->speedType == adl::kSpeedTypeRpm)
    v->fanSpeed = a->fanRpm.take();
  else
    return kErrInvalidParam;
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_ODParameters_Get(int adapterIndex, adl::OdParameters* p) {
  SIM_CALL("ADL_Overdrive5_ODParameters_Get");
  SimAdapter* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (!p) return kErrInvalidParam;
  if (p->size != static_cast<int>(sizeof *p)) return kErrInvalidParamSize;
  p->numberOfPerformanceLevels = a->overrideLevels ? a->reportedLevels : static_cast<int>(a->levels.size());
  p->activityReportingSupported = 1;
  p->discretePerformanceLevels = 1;
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_ODPerformanceLevels_Get(int adapterIndex, int defaultLevels,
                                                       adl::OdPerformanceLevels* levels) {
  SIM_CALL("ADL_Overdrive5_ODPerformanceLevels_Get");
  SimAdapter* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (!levels || (defaultLevels != 0 && defaultLevels != 1)) return kErrInvalidParam;
  int header = static_cast<int>(adl::performanceLevelsSize(0));
  int each = static_cast<int>(sizeof(adl::OdPerformanceLevel));
  if (levels->size < header || (levels->size - header) % each != 0) return kErrInvalidParamSize;
  size_t room = static_cast<size_t>((levels->size - header) / each);
  size_t n = std::min(room, a->levels.size());
  for (size_t k = 0; k < n; ++k) levels->levels[k] = a->levels[k];
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_CurrentActivity_Get(int adapterIndex, adl::PmActivity* act) {
  SIM_CALL("ADL_Overdrive5_CurrentActivity_Get");
  SimAdapter* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (!act) return kErrInvalidParam;
  if (act->size != static_cast<int>(sizeof *act)) return kErrInvalidParamSize;
  act->engineClock = a->engineClock.take();
  act->memoryClock = a->memoryClock.take();
  act->vddcMillivolts = a->vddc.take();
  act->activityPercent = a->activityPercent.take();
  act->currentPerformanceLevel = a->level.take();
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_FanSpeed_Get(int adapterIndex, adl::Od6FanSpeedInfo* info) {
  SIM_CALL("ADL_Overdrive6_FanSpeed_Get");
  SimAdapter* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!info) return kErrInvalidParam;
  if (info->speedType != adl::kSpeedTypePercent && info->speedType != adl::kSpeedTypeRpm) return kErrInvalidParam;
  // NOTE: like the driver, Overdrive 6 fills both words whatever type was asked.
  info->fanSpeedPercent = a->fanPercent.take();
  info->fanSpeedRpm = a->fanRpm.take();
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_Temperature_Get(int adapterIndex, int* millidegrees) {
  SIM_CALL("ADL_Overdrive6_Temperature_Get");
  SimAdapter* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!millidegrees) return kErrInvalidParam;
  *millidegrees = a->temperature.take();
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_CurrentStatus_Get(int adapterIndex, adl::Od6CurrentStatus* status) {
  SIM_CALL("ADL_Overdrive6_CurrentStatus_Get");
  SimAdapter* a = nullptr;
  if (int rc = overdriveAdapter(adapterIndex, 6, &a)) return rc;
  if (!status) return kErrInvalidParam;
  status->engineClock = a->engineClock.take();
  status->memoryClock = a->memoryClock.take();
  status->activityPercent = a->activityPercent.take();
  status->currentPerformanceLevel = a->level.take();
  return adl::kOk;
}

// --- test hooks (not part of the driver's interface) ---------------------------

SIM_EXPORT int SimAdl_CallCount(const char* name) {
  InitOnceExecuteOnce(&g_countLockOnce, initCountLock, nullptr, nullptr);
  EnterCriticalSection(&g_countLock);
  auto it = g_callCounts.find(name ? name : "");
  int count = it == g_callCounts.end() ? 0 : it->second;
  LeaveCriticalSection(&g_countLock);
  return count;
}

SIM_EXPORT void SimAdl_ResetCounters() {
  InitOnceExecuteOnce(&g_countLockOnce, initCountLock, nullptr, nullptr);
  EnterCriticalSection(&g_countLock);
  g_callCounts.clear();
  LeaveCriticalSection(&g_countLock);
  g_overlaps = 0;
}

SIM_EXPORT int SimAdl_OverlapCount() { return g_overlaps.load(); }

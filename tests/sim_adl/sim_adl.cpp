// A simulated AMD Display Library for tests. It answers the exports the AMD
// back ends call from a scenario of tests/sim_common (the file named by
// KOVA_SIM_ADL_SCENARIO, or the JSON text itself when the variable begins
// with '{'), read anew by every ADL_Main_Control_Create. Scenario keys:
//   adapters[]: index, bus, vendor, udid, name, present, exists,
//               overdrive {supported, enabled, version},
//               temperature (millidegrees), fan_percent, fan_rpm (a
//               missing one is a reading the board does not have),
//               activity {engine_clock, memory_clock, vddc, percent, level},
//               levels [[engine, memory, vddc], ...], od_parameters_levels,
//               memory {size, type, bandwidth},
//               od6_thermal_caps (capability bits; default: temperature,
//               and fan speed with both readings when the board has a fan),
//               power_control {supported, current, default, min, max}
//   reported_adapters: the count ADL_Adapter_NumberOfAdapters_Get answers
//   status {export name: status}: a forced answer for that export
//   call_delay_ms: time spent inside every call, to expose unserialised callers
// Every sensor value may be a sequence or a timeline (sim_scenario.h).
// Tests read SimAdl_CallCount(name) and SimAdl_OverlapCount().
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adl/adl_types.h"
#include "sim_counters.h"
#include "sim_scenario.h"

#define SIM_EXPORT extern "C" __declspec(dllexport)

namespace {

using json = nlohmann::json;

constexpr int kErr = -1;
constexpr int kErrNotInit = -2;
constexpr int kErrInvalidParam = -3;
constexpr int kErrInvalidParamSize = -4;
constexpr int kErrInvalidAdapterIndex = -5;
constexpr int kErrNotSupported = -8;

// Counter ids: the position of each export in the entry-point table, from 1.
enum ExportId {
  ExportId_None = 0,
#define ADL_ENTRY(name, type, required) ExportId_##name,
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
};

const char* const kExportNames[] = {
    "",
#define ADL_ENTRY(name, type, required) #name,
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
};

simcommon::Scenario g_scenario("KOVA_SIM_ADL_SCENARIO");
simcommon::CallCounters g_counters;
bool g_started = false;
std::atomic<int> g_callsInside{0};
std::atomic<int> g_overlaps{0};

const json& adapters() { return simcommon::Scenario::child(g_scenario.root(), "adapters"); }

int number(const json& node, const char* key, int fallback) {
  return static_cast<int>(g_scenario.integer(node, key, fallback));
}

void copyText(char (&dst)[adl::kTextSize], const std::string& src) {
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, src.data(), std::min(src.size(), sizeof dst - 1));
}

adl::AdapterInfo recordOf(const json& a) {
  adl::AdapterInfo r{};
  r.size = sizeof(adl::AdapterInfo);
  r.adapterIndex = number(a, "index", 0);
  r.busNumber = number(a, "bus", 0);
  r.vendorId = number(a, "vendor", adl::kVendorAmd);
  r.present = number(a, "present", 1);
  r.exists = number(a, "exists", 1);
  copyText(r.udid, g_scenario.text(a, "udid", ""));
  copyText(r.adapterName, g_scenario.text(a, "name", ""));
  return r;
}

const json* adapterAt(int index) {
  const json& list = adapters();
  if (!list.is_array()) return nullptr;
  for (const json& a : list)
    if (number(a, "index", 0) == index) return &a;
  return nullptr;
}

// An Overdrive export answers only for an adapter of its own version.
int overdriveAdapter(int index, int version, const json** out) {
  *out = adapterAt(index);
  if (!*out) return kErrInvalidAdapterIndex;
  const json& od = simcommon::Scenario::child(**out, "overdrive");
  if (!number(od, "supported", 1) || number(od, "version", 5) != version) return kErrNotSupported;
  return adl::kOk;
}

// The scenario key of a fan speed type; a board without it has no such
// reading (no tachometer: no "fan_rpm").
const char* fanKey(int speedType) {
  if (speedType == adl::kSpeedTypePercent) return "fan_percent";
  if (speedType == adl::kSpeedTypeRpm) return "fan_rpm";
  return nullptr;
}

bool loadScenario() {
  g_scenario.clear();
  const char* source = std::getenv("KOVA_SIM_ADL_SCENARIO");
  if (source && source[0] == '{') return g_scenario.loadText(source);
  return g_scenario.refresh();
}

// Counts the call, watches for a second caller inside the library, and
// holds the scenario's forced status for this export when it has one.
class Call {
 public:
  explicit Call(ExportId id) : id_(id) {
    g_counters.bump(id);
    if (g_callsInside.fetch_add(1) != 0) ++g_overlaps;
    int delayMs = number(g_scenario.root(), "call_delay_ms", 0);
    if (delayMs > 0) Sleep(static_cast<DWORD>(delayMs));
  }
  ~Call() { --g_callsInside; }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  bool forced(int* status) const {
    constexpr int64_t kNotForced = INT64_MIN;
    int64_t value = g_scenario.status(0, kExportNames[id_], kNotForced);
    *status = static_cast<int>(value);
    return value != kNotForced;
  }

 private:
  ExportId id_;
};

#define SIM_CALL(name)                                    \
  Call call_(ExportId_##name);                            \
  int forcedStatus_ = 0;                                  \
  if (call_.forced(&forcedStatus_)) return forcedStatus_; \
  if (!g_started) return kErrNotInit

}  // namespace

SIM_EXPORT int ADL_Main_Control_Create(adl::MallocCallback callback, int) {
  Call call(ExportId_ADL_Main_Control_Create);
  if (!callback) return kErrInvalidParam;
  // The real library allocates what it hands back with the callback: prove it works.
  void* probe = callback(16);
  if (!probe) return kErr;
  std::free(probe);
  if (!loadScenario()) return kErr;
  int status = 0;
  if (call.forced(&status)) return status;
  g_started = true;
  return adl::kOk;
}

SIM_EXPORT int ADL_Main_Control_Destroy() {
  SIM_CALL(ADL_Main_Control_Destroy);
  g_started = false;
  return adl::kOk;
}

SIM_EXPORT int ADL_Main_Control_Refresh() {
  SIM_CALL(ADL_Main_Control_Refresh);
  return adl::kOk;
}

SIM_EXPORT int ADL_Adapter_NumberOfAdapters_Get(int* count) {
  SIM_CALL(ADL_Adapter_NumberOfAdapters_Get);
  if (!count) return kErrInvalidParam;
  int records = adapters().is_array() ? static_cast<int>(adapters().size()) : 0;
  *count = number(g_scenario.root(), "reported_adapters", records);
  return adl::kOk;
}

SIM_EXPORT int ADL_Adapter_AdapterInfo_Get(adl::AdapterInfo* records, int bytes) {
  SIM_CALL(ADL_Adapter_AdapterInfo_Get);
  if (!records || bytes < static_cast<int>(sizeof(adl::AdapterInfo))) return kErrInvalidParam;
  if (records[0].size != static_cast<int>(sizeof(adl::AdapterInfo))) return kErrInvalidParamSize;
  size_t room = static_cast<size_t>(bytes) / sizeof(adl::AdapterInfo);
  size_t i = 0;
  if (adapters().is_array())
    for (const json& a : adapters())
      if (i < room) records[i++] = recordOf(a);
  return adl::kOk;
}

SIM_EXPORT int ADL_Adapter_Active_Get(int adapterIndex, int* active) {
  SIM_CALL(ADL_Adapter_Active_Get);
  const json* a = adapterAt(adapterIndex);
  if (!a) return kErrInvalidAdapterIndex;
  if (!active) return kErrInvalidParam;
  *active = number(*a, "present", 1);
  return adl::kOk;
}

#ifndef SIM_ADL_WITHOUT_OVERDRIVE_CAPS
SIM_EXPORT int ADL_Overdrive_Caps(int adapterIndex, int* supported, int* enabled, int* version) {
  SIM_CALL(ADL_Overdrive_Caps);
  const json* a = adapterAt(adapterIndex);
  if (!a) return kErrInvalidAdapterIndex;
  if (!supported || !enabled || !version) return kErrInvalidParam;
  const json& od = simcommon::Scenario::child(*a, "overdrive");
  *supported = number(od, "supported", 1);
  *enabled = number(od, "enabled", 1);
  *version = number(od, "version", 5);
  return adl::kOk;
}
#endif

SIM_EXPORT int ADL_Adapter_MemoryInfo_Get(int adapterIndex, adl::MemoryInfo* info) {
  SIM_CALL(ADL_Adapter_MemoryInfo_Get);
  const json* a = adapterAt(adapterIndex);
  if (!a) return kErrInvalidAdapterIndex;
  if (!info) return kErrInvalidParam;
  const json& m = simcommon::Scenario::child(*a, "memory");
  if (!m.is_object()) return kErrNotSupported;
  info->memorySizeBytes = g_scenario.integer(m, "size", 0);
  info->memoryBandwidth = g_scenario.integer(m, "bandwidth", 0);
  // NOTE: the full 256 bytes, unterminated when the text is that long, as a
  // driver may hand it back.
  std::string type = g_scenario.text(m, "type", "");
  std::memset(info->memoryType, 0, sizeof info->memoryType);
  std::memcpy(info->memoryType, type.data(), std::min(type.size(), sizeof info->memoryType));
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_Temperature_Get(int adapterIndex, int thermalController, adl::Temperature* t) {
  SIM_CALL(ADL_Overdrive5_Temperature_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (thermalController != 0 || !t) return kErrInvalidParam;
  if (t->size != static_cast<int>(sizeof *t)) return kErrInvalidParamSize;
  t->millidegrees = number(*a, "temperature", 0);
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_FanSpeed_Get(int adapterIndex, int thermalController, adl::FanSpeedValue* v) {
  SIM_CALL(ADL_Overdrive5_FanSpeed_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (thermalController != 0 || !v) return kErrInvalidParam;
  if (v->size != static_cast<int>(sizeof *v)) return kErrInvalidParamSize;
  const char* key = fanKey(v->speedType);
  if (!key) return kErrInvalidParam;
  if (!a->contains(key)) return kErrNotSupported;
  v->fanSpeed = number(*a, key, 0);
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_ODParameters_Get(int adapterIndex, adl::OdParameters* p) {
  SIM_CALL(ADL_Overdrive5_ODParameters_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (!p) return kErrInvalidParam;
  if (p->size != static_cast<int>(sizeof *p)) return kErrInvalidParamSize;
  const json& levels = simcommon::Scenario::child(*a, "levels");
  int count = levels.is_array() ? static_cast<int>(levels.size()) : 0;
  p->numberOfPerformanceLevels = number(*a, "od_parameters_levels", count);
  p->activityReportingSupported = 1;
  p->discretePerformanceLevels = 1;
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_ODPerformanceLevels_Get(int adapterIndex, int defaultLevels,
                                                       adl::OdPerformanceLevels* out) {
  SIM_CALL(ADL_Overdrive5_ODPerformanceLevels_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (!out || (defaultLevels != 0 && defaultLevels != 1)) return kErrInvalidParam;
  int header = static_cast<int>(adl::performanceLevelsSize(0));
  int each = static_cast<int>(sizeof(adl::OdPerformanceLevel));
  if (out->size < header || (out->size - header) % each != 0) return kErrInvalidParamSize;
  size_t room = static_cast<size_t>((out->size - header) / each);
  const json& levels = simcommon::Scenario::child(*a, "levels");
  if (!levels.is_array()) return adl::kOk;
  for (size_t k = 0; k < room && k < levels.size(); ++k) {
    const json& l = levels[k];
    *adl::levelAt(out, static_cast<int>(k)) = {static_cast<int>(g_scenario.integer(l.at(0), 0)),
                                               static_cast<int>(g_scenario.integer(l.at(1), 0)),
                                               static_cast<int>(g_scenario.integer(l.at(2), 0))};
  }
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive5_CurrentActivity_Get(int adapterIndex, adl::PmActivity* act) {
  SIM_CALL(ADL_Overdrive5_CurrentActivity_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 5, &a)) return status;
  if (!act) return kErrInvalidParam;
  if (act->size != static_cast<int>(sizeof *act)) return kErrInvalidParamSize;
  const json& now = simcommon::Scenario::child(*a, "activity");
  act->engineClock = number(now, "engine_clock", 0);
  act->memoryClock = number(now, "memory_clock", 0);
  act->vddcMillivolts = number(now, "vddc", 0);
  act->activityPercent = number(now, "percent", 0);
  act->currentPerformanceLevel = number(now, "level", 0);
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_FanSpeed_Get(int adapterIndex, adl::Od6FanSpeedInfo* info) {
  SIM_CALL(ADL_Overdrive6_FanSpeed_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!info) return kErrInvalidParam;
  // NOTE: the requested type decides which words the driver fills; both
  // bits ask for both.
  if (info->speedType == adl::kSpeedTypePercentAndRpm) {
    if (!a->contains("fan_percent") || !a->contains("fan_rpm")) return kErrNotSupported;
    info->fanSpeedPercent = number(*a, "fan_percent", 0);
    info->fanSpeedRpm = number(*a, "fan_rpm", 0);
    return adl::kOk;
  }
  const char* key = fanKey(info->speedType);
  if (!key) return kErrInvalidParam;
  if (!a->contains(key)) return kErrNotSupported;
  int& word = info->speedType == adl::kSpeedTypeRpm ? info->fanSpeedRpm : info->fanSpeedPercent;
  word = number(*a, key, 0);
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_ThermalController_Caps(int adapterIndex, adl::Od6ThermalControllerCaps* caps) {
  SIM_CALL(ADL_Overdrive6_ThermalController_Caps);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!caps) return kErrInvalidParam;
  int bits = 0;
  if (a->contains("temperature")) bits |= adl::kOd6ThermalCapTemperature;
  if (a->contains("fan_percent") || a->contains("fan_rpm"))
    bits |= adl::kOd6ThermalCapFanSpeed | adl::kOd6ThermalCapFanPercentRead | adl::kOd6ThermalCapFanRpmRead;
  *caps = adl::Od6ThermalControllerCaps{};
  caps->capabilities = number(*a, "od6_thermal_caps", bits);
  caps->fanMaxPercent = 100;
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_PowerControl_Caps(int adapterIndex, int* supported) {
  SIM_CALL(ADL_Overdrive6_PowerControl_Caps);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!supported) return kErrInvalidParam;
  const json& power = simcommon::Scenario::child(*a, "power_control");
  *supported = power.is_object() ? number(power, "supported", 1) : 0;
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_PowerControlInfo_Get(int adapterIndex, adl::Od6PowerControlInfo* info) {
  SIM_CALL(ADL_Overdrive6_PowerControlInfo_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!info) return kErrInvalidParam;
  const json& power = simcommon::Scenario::child(*a, "power_control");
  if (!power.is_object()) return kErrNotSupported;
  *info = adl::Od6PowerControlInfo{};
  info->minValue = number(power, "min", -20);
  info->maxValue = number(power, "max", 20);
  info->stepValue = 1;
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_PowerControl_Get(int adapterIndex, int* current, int* defaultValue) {
  SIM_CALL(ADL_Overdrive6_PowerControl_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!current || !defaultValue) return kErrInvalidParam;
  const json& power = simcommon::Scenario::child(*a, "power_control");
  if (!power.is_object()) return kErrNotSupported;
  *current = number(power, "current", 0);
  *defaultValue = number(power, "default", 0);
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_Temperature_Get(int adapterIndex, int* millidegrees) {
  SIM_CALL(ADL_Overdrive6_Temperature_Get);
  const json* a = nullptr;
  if (int status = overdriveAdapter(adapterIndex, 6, &a)) return status;
  if (!millidegrees) return kErrInvalidParam;
  *millidegrees = number(*a, "temperature", 0);
  return adl::kOk;
}

SIM_EXPORT int ADL_Overdrive6_CurrentStatus_Get(int adapterIndex, adl::Od6CurrentStatus* status) {
  SIM_CALL(ADL_Overdrive6_CurrentStatus_Get);
  const json* a = nullptr;
  if (int rc = overdriveAdapter(adapterIndex, 6, &a)) return rc;
  if (!status) return kErrInvalidParam;
  const json& now = simcommon::Scenario::child(*a, "activity");
  status->engineClock = number(now, "engine_clock", 0);
  status->memoryClock = number(now, "memory_clock", 0);
  status->activityPercent = number(now, "percent", 0);
  status->currentPerformanceLevel = number(now, "level", 0);
  return adl::kOk;
}

// --- test hooks (not part of the driver's interface) ---------------------------

SIM_EXPORT int SimAdl_CallCount(const char* name) {
  for (int id = 1; id < static_cast<int>(sizeof kExportNames / sizeof kExportNames[0]); ++id)
    if (name && std::strcmp(name, kExportNames[id]) == 0) return static_cast<int>(g_counters.count(id));
  return 0;
}

SIM_EXPORT void SimAdl_ResetCounters() {
  g_counters.reset();
  g_overlaps = 0;
}

SIM_EXPORT int SimAdl_OverlapCount() { return g_overlaps.load(); }

/*
 * Drives the AMD Display Library for the GPU monitor. amd_detect_gpus loads the module through the
 * injected ModuleCalls, binds every entry point by name and starts the library. It then appends
 * one GpuData record per active AMD adapter, filled from the adapter info, PCI ids, the GPU
 * database, memory info and first readings. Readers choose Overdrive 6 or 5 calls from the
 * record's overdrive_version and leave its fields untouched when an entry point is missing or a
 * call fails. amd_release undoes detection on every failure path and in the destructor, after
 * which m_entry is empty and each reader returns false.
 */
#include "amd_backend.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "monitor_gpu_db.h"

namespace {

const uint32_t kAmdVendor = 0x1002;
// NOTE: a board reports a handful of adapters (one per output); the bound
// keeps a hostile count from sizing the buffer.
const int kMaxAdapters = 256;
const int kOd5ThermalController = 0;

// ADL calls return a status code; only adl::kOk counts as success.
bool ok(int status) { return status == adl::kOk; }

// Converts millidegrees to degrees and widens the kept range. For example, 61500 then 63000 gives
// core_temp 63.0, min 61.5 and max 63.0.
void track_core_temperature(GpuData* gpu, int millidegrees) {
  const float value = static_cast<float>(millidegrees) / 1000.0f;
  gpu->core_temp = value;
  if (value < gpu->core_temp_min) gpu->core_temp_min = value;
  if (value > gpu->core_temp_max) gpu->core_temp_max = value;
}

// Clocks come in 10 kHz units; integer division gives MHz.
float clock_mhz(int units) { return static_cast<float>(units / 100); }

}  // namespace

void amd_driver_text(GpuData* gpu) {
  const char* catalyst = gpu->reg_catalyst_version;
  const char* driver = gpu->reg_driver_version;
  if (catalyst[0] && driver[0])
    std::snprintf(gpu->driver_text, sizeof(gpu->driver_text), "Catalyst %s (%s)", catalyst, driver);
  else if (catalyst[0])
    std::snprintf(gpu->driver_text, sizeof(gpu->driver_text), "Catalyst %s", catalyst);
  else if (driver[0])
    std::snprintf(gpu->driver_text, sizeof(gpu->driver_text), "Catalyst %s", driver);
}

// m_entry() value-initializes every entry pointer to null, so readers fail until bind succeeds.
AmdBackend::AmdBackend(const adl::ModuleCalls& calls) : m_calls(calls), m_entry() {}

AmdBackend::~AmdBackend() { amd_release(); }

// Each step checks or clears its own field, so this can run again on an already released back end.
void AmdBackend::amd_release() {
  delete[] m_adapters;
  m_adapters = nullptr;
  m_adapter_count = 0;
  // NOTE: the driver's own cleanup must run while its code is still mapped.
  if (m_started && m_entry.ADL_Main_Control_Destroy_I) m_entry.ADL_Main_Control_Destroy_I();
  m_started = false;
  // The entry points are cleared before the module is unmapped, so no reader can call into freed
  // code.
  m_entry = AdlEntryPoints{};
  if (m_module) m_calls.freeLibrary(m_module);
  m_module = nullptr;
}

// The X-macro assigns every entry listed in adl_entry_points.inc; entries the library lacks stay
// null, and the optional readers check them before calling.
bool AmdBackend::bind() {
#define ADL_ENTRY(name, type, required) \
  m_entry.name##_I = reinterpret_cast<adl::type>(reinterpret_cast<void*>(m_calls.getProcAddress(m_module, #name)));
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
  // Only these six are required for detection.
  return m_entry.ADL_Main_Control_Create_I && m_entry.ADL_Main_Control_Destroy_I &&
         m_entry.ADL_Adapter_NumberOfAdapters_Get_I && m_entry.ADL_Adapter_AdapterInfo_Get_I &&
         m_entry.ADL_Adapter_Active_Get_I && m_entry.ADL_Overdrive_Caps_I;
}

bool AmdBackend::amd_detect_gpus(GpuList* gpus, const DisplayDeviceTable& displays, uint64_t* active_count,
                        void (*log)(void* context, int adapters), void* log_context) {
  m_module = adl::loadModule(m_calls);
  if (!m_module) return false;
  if (!bind()) {
    amd_release();
    return false;
  }
  // m_started is set only after Create succeeds, so amd_release calls Destroy only for a started
  // library.
  if (!ok(m_entry.ADL_Main_Control_Create_I(AMD_Display_Library_MemoryAlloc, 1))) {
    amd_release();
    return false;
  }
  m_started = true;
  int count = 0;
  // A failed count query, a count of zero or a negative count all end detection with the library
  // released.
  if (!ok(m_entry.ADL_Adapter_NumberOfAdapters_Get_I(&count)) || count <= 0) {
    amd_release();
    return false;
  }
  // The log sees the raw reported count, before clamping.
  if (log) log(log_context, count);
  // The count is clamped, so a reported 2000000000 becomes 256 buffer entries.
  m_adapter_count = count < kMaxAdapters ? count : kMaxAdapters;
  // The buffer is zero-initialized and each entry's size field is set before the query. The length
  // passed is in bytes, count times the record size.
  m_adapters = new adl::AdapterInfo[static_cast<size_t>(m_adapter_count)]();
  for (int i = 0; i < m_adapter_count; ++i) m_adapters[i].size = sizeof(adl::AdapterInfo);
  if (!ok(m_entry.ADL_Adapter_AdapterInfo_Get_I(m_adapters, m_adapter_count * static_cast<int>(sizeof(adl::AdapterInfo)))))
    return true;
  for (int i = 0; i < m_adapter_count; ++i) {
    const adl::AdapterInfo& adapter = m_adapters[i];
    int active = 0;
    // Adapters that are inactive, whose activity query fails, or that are not from AMD get no
    // record.
    if (!ok(m_entry.ADL_Adapter_Active_Get_I(adapter.adapterIndex, &active)) || !active) continue;
    if (adapter.vendorId != adl::kVendorAmd) continue;
    GpuData* gpu = gpus->append();
    // *gpus already contains the new record when it is passed.
    fill_record(gpu, adapter, displays, *gpus);
    mark_active_when_warm(gpu, active_count);
  }
  return true;
}

void AmdBackend::fill_record(GpuData* gpu, const adl::AdapterInfo& adapter, const DisplayDeviceTable& displays,
                             const GpuList& gpus) {
  gpu->adl_adapter_index = adapter.adapterIndex;
  gpu->vendor_id = kAmdVendor;
  // The udid is copied into a zeroed local buffer before pci_ids_of parses it.
  char udid[adl::kTextSize + 1] = {};
  std::memcpy(udid, adapter.udid, sizeof(adapter.udid));
  const PciIds ids = pci_ids_of(udid);
  gpu->vendor_id = ids.vendor;
  gpu->device_id = ids.device;
  gpu->subsys_vendor_id = ids.subsys_vendor;
  gpu->subsys_device_id = ids.subsys_device;
  attach_free_display_device(displays, gpus, gpu);
  read_driver_registry(gpu);
  gpu->bus_id = adapter.busNumber;
  copy_text(gpu->fullname, adapter.adapterName, sizeof(adapter.adapterName));
  // The database lookup is by vendor and device id; with no row, the name stays the adapter's and
  // no driver text is built.
  const MonitorGpuDbRow* row = gpu_db_row(gpu->vendor_id, gpu_db_find(gpu->vendor_id, gpu->device_id));
  if (row) {
    // A shader count already set is kept; the database only fills a zero.
    if (gpu->num_shaders == 0) gpu->num_shaders = row->unified_shaders;
    gpu->num_tmus = row->texture_units;
    gpu->num_rops = row->rop_units;
    gpu->tdp_watts = row->tdp_watts;
    if (row->full_name && row->full_name[0]) copy_text(gpu->fullname, row->full_name);
    if (row->codename && row->codename[0]) copy_text(gpu->codename, row->codename);
    amd_driver_text(gpu);
  }
  // overdrive_version must be known before the three readers below, since each of them branches on
  // it.
  read_memory(gpu);
  read_overdrive_version(gpu);
  gpu->has_temperature = amd_read_temperature(gpu);
  gpu->has_usage = amd_read_usage(gpu);
  gpu->has_fan = amd_read_fan(gpu);
}

void AmdBackend::read_memory(GpuData* gpu) {
  if (!m_entry.ADL_Adapter_MemoryInfo_Get_I) return;
  adl::MemoryInfo info;
  std::memset(&info, 0, sizeof(info));
  if (!ok(m_entry.ADL_Adapter_MemoryInfo_Get_I(gpu->adl_adapter_index, &info))) return;
  gpu->memory_size = static_cast<uint64_t>(info.memorySizeBytes);
  // Only the low 32 bits of the bandwidth are kept, then stored as a signed 32-bit value.
  gpu->memory_bandwidth = static_cast<int32_t>(info.memoryBandwidth & 0xFFFFFFFF);
  copy_text(gpu->memory_type, info.memoryType, sizeof(info.memoryType));
}

void AmdBackend::read_overdrive_version(GpuData* gpu) {
  int supported = 0, enabled = 0, version = 0;
  // The version is kept only when Overdrive is supported and reports 5 or 6. Otherwise the field
  // keeps its prior value, and readers take the Overdrive 5 path for anything but 6.
  if (ok(m_entry.ADL_Overdrive_Caps_I(gpu->adl_adapter_index, &supported, &enabled, &version)) && supported &&
      (version == 5 || version == 6))
    gpu->overdrive_version = version;
}

// *caps is written only when the call succeeds.
bool AmdBackend::od6_thermal_caps(int adapter, int* caps) {
  if (!m_entry.ADL_Overdrive6_ThermalController_Caps_I) return false;
  adl::Od6ThermalControllerCaps record;
  std::memset(&record, 0, sizeof(record));
  if (!ok(m_entry.ADL_Overdrive6_ThermalController_Caps_I(adapter, &record))) return false;
  *caps = record.capabilities;
  return true;
}

bool AmdBackend::amd_read_temperature(GpuData* gpu) {
  const int adapter = gpu->adl_adapter_index;
  if (gpu->overdrive_version == 6) {
    int caps = 0, millidegrees = 0;
    // On Overdrive 6, temperature needs the capability bit as well as the entry point.
    if (!od6_thermal_caps(adapter, &caps) || !(caps & adl::kOd6ThermalCapTemperature)) return false;
    if (!m_entry.ADL_Overdrive6_Temperature_Get_I ||
        !ok(m_entry.ADL_Overdrive6_Temperature_Get_I(adapter, &millidegrees)))
      return false;
    track_core_temperature(gpu, millidegrees);
    return true;
  }
  if (!m_entry.ADL_Overdrive5_Temperature_Get_I) return false;
  // The struct's first field carries its own size, and thermal controller 0 is queried.
  adl::Temperature temperature = {sizeof(adl::Temperature), 0};
  if (!ok(m_entry.ADL_Overdrive5_Temperature_Get_I(adapter, kOd5ThermalController, &temperature))) return false;
  track_core_temperature(gpu, temperature.millidegrees);
  return true;
}

bool AmdBackend::read_activity(const GpuData& gpu, Activity* activity) {
  const int adapter = gpu.adl_adapter_index;
  if (gpu.overdrive_version == 6) {
    adl::Od6CurrentStatus status;
    std::memset(&status, 0, sizeof(status));
    if (!m_entry.ADL_Overdrive6_CurrentStatus_Get_I || !ok(m_entry.ADL_Overdrive6_CurrentStatus_Get_I(adapter, &status)))
      return false;
    *activity = Activity{status.engineClock, status.memoryClock, status.activityPercent};
    return true;
  }
  adl::PmActivity pm;
  std::memset(&pm, 0, sizeof(pm));
  // The Overdrive 5 activity struct also carries its size.
  pm.size = sizeof(pm);
  if (!m_entry.ADL_Overdrive5_CurrentActivity_Get_I || !ok(m_entry.ADL_Overdrive5_CurrentActivity_Get_I(adapter, &pm)))
    return false;
  *activity = Activity{pm.engineClock, pm.memoryClock, pm.activityPercent};
  return true;
}

bool AmdBackend::amd_read_usage(GpuData* gpu) {
  Activity activity;
  if (!read_activity(*gpu, &activity)) return false;
  gpu->core_usage = static_cast<float>(activity.percent);
  return true;
}

bool AmdBackend::amd_read_clocks(GpuData* gpu) {
  Activity activity;
  if (!read_activity(*gpu, &activity)) return false;
  // Integer division truncates, so 92500 becomes 925 MHz and 137500 becomes 1375 MHz.
  gpu->core_clock = clock_mhz(activity.engine_clock);
  gpu->mem_clock = clock_mhz(activity.memory_clock);
  return true;
}

bool AmdBackend::amd_read_fan(GpuData* gpu) {
  const int adapter = gpu->adl_adapter_index;
  if (gpu->overdrive_version == 6) {
    int caps = 0;
    // Needs the fan-speed capability and at least one of percent or RPM read; both are then
    // requested in a single call.
    if (!od6_thermal_caps(adapter, &caps) || !(caps & adl::kOd6ThermalCapFanSpeed) ||
        !(caps & (adl::kOd6ThermalCapFanPercentRead | adl::kOd6ThermalCapFanRpmRead)))
      return false;
    adl::Od6FanSpeedInfo speed;
    std::memset(&speed, 0, sizeof(speed));
    speed.speedType = adl::kSpeedTypePercentAndRpm;
    if (!m_entry.ADL_Overdrive6_FanSpeed_Get_I || !ok(m_entry.ADL_Overdrive6_FanSpeed_Get_I(adapter, &speed)))
      return false;
    gpu->fan_percent = static_cast<float>(speed.fanSpeedPercent);
    gpu->fan_rpm = static_cast<float>(speed.fanSpeedRpm);
    return true;
  }
  // On Overdrive 5 only the entry point's presence is reported; no fan field is written.
  return m_entry.ADL_Overdrive5_FanSpeed_Get_I != nullptr;
}

bool AmdBackend::amd_read_power(GpuData* gpu) {
  const int adapter = gpu->adl_adapter_index;
  // Overdrive 6 only, with all three power-control entry points bound.
  if (gpu->overdrive_version != 6 || !m_entry.ADL_Overdrive6_PowerControl_Caps_I ||
      !m_entry.ADL_Overdrive6_PowerControlInfo_Get_I || !m_entry.ADL_Overdrive6_PowerControl_Get_I)
    return false;
  int supported = 0;
  if (!ok(m_entry.ADL_Overdrive6_PowerControl_Caps_I(adapter, &supported)) || !supported) return false;
  adl::Od6PowerControlInfo info;
  std::memset(&info, 0, sizeof(info));
  // The info call must succeed before the current and default values are read.
  if (!ok(m_entry.ADL_Overdrive6_PowerControlInfo_Get_I(adapter, &info))) return false;
  int current = 0, default_value = 0;
  if (!ok(m_entry.ADL_Overdrive6_PowerControl_Get_I(adapter, &current, &default_value))) return false;
  gpu->od6_power_current = static_cast<float>(current);
  gpu->od6_power_default = static_cast<float>(default_value);
  return true;
}

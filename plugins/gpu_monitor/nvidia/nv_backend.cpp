#include "nv_backend.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "monitor_gpu_db.h"

namespace {

const uint32_t kNvidiaVendor = 0x10DE;
const uint32_t kAttributeLogoBrightness = 0;
// Thousandths of a percent the driver's 32-bit word holds once truncated:
// above -1 and below 2^32.
const float kThousandthsFloor = -1.0f;
const float kThousandthsCeiling = 4294967296.0f;

bool ok(NvStatus status) { return status == NvStatus_Ok; }

float khz_to_mhz(uint32_t khz) { return static_cast<float>(khz / 1000); }

void track_temperature(float value, float* current, float* lowest, float* highest) {
  *current = value;
  if (value < *lowest) *lowest = value;
  if (value > *highest) *highest = value;
}

void raise_to(float value, float* highest) {
  if (value > *highest) *highest = value;
}

}  // namespace

const char* nv_memory_type_name(uint32_t code) {
  static const char* const kNames[] = {"SDRAM", "DDR1", "DDR2", "GDDR2", "GDDR3", "GDDR4", "DDR3", "GDDR5"};
  return code >= 1 && code <= 8 ? kNames[code - 1] : "unknown";
}

const char* nv_memory_location_name(uint32_t code) {
  static const char* const kNames[] = {"GPU dedicated", "Sys shared", "Sys dedicated"};
  return code >= 1 && code <= 3 ? kNames[code - 1] : "Unknown";
}

NvBackend::NvBackend(const NvapiModuleApi& module) : m_driver(module) {
  m_branch[0] = '\0';
  std::memset(m_handles, 0, sizeof(m_handles));
}

NvBackend::~NvBackend() { release(); }

void NvBackend::release() {
  if (m_started) m_driver.Unload();
  m_started = false;
  m_driver.release();
  std::memset(m_handles, 0, sizeof(m_handles));
  m_handle_count = 0;
}

NvPhysicalGpuHandle NvBackend::handle_of(const GpuData& gpu) const {
  const uint32_t slot = gpu.nv_handle_slot;
  return slot >= 1 && slot <= m_handle_count ? m_handles[slot - 1] : nullptr;
}

bool NvBackend::nv_detect_gpus(GpuList* gpus, const DisplayDeviceTable& displays, uint64_t* active_count) {
  if (!m_driver.load() || !ok(m_driver.Initialize())) {
    m_driver.release();
    return false;
  }
  m_started = true;
  read_driver_version();
  std::memset(m_handles, 0, sizeof(m_handles));
  m_handle_count = 0;
  NvPhysicalGpuHandle reported[kNvMaxPhysicalGpus] = {};
  uint32_t count = 0;
  if (ok(m_driver.EnumPhysicalGPUs(reported, &count))) {
    // NOTE: a count above the handles the driver wrote leaves empty slots;
    // only real handles are kept.
    for (uint32_t i = 0; i < count; ++i)
      if (reported[i]) m_handles[m_handle_count++] = reported[i];
  }
  for (uint32_t i = 0; i < m_handle_count; ++i) {
    GpuData* gpu = gpus->append();
    fill_record(gpu, i, displays, *gpus);
    mark_active_when_warm(gpu, active_count);
  }
  return true;
}

void NvBackend::read_driver_version() {
  NvDisplayDriverVersion version;
  if (ok(m_driver.GetDisplayDriverVersion(nullptr, &version))) {
    copy_text(m_branch, version.buildBranch, sizeof(version.buildBranch));
    m_driver_version = version.driverVersion;
  }
  uint32_t number = 0;
  NvShortString branch = {};
  if (ok(m_driver.SYS_GetDriverAndBranchVersion(&number, branch))) {
    m_driver_version = number;
    if (m_branch[0] == '\0') copy_text(m_branch, branch, sizeof(branch));
  }
}

void NvBackend::fill_record(GpuData* gpu, uint32_t handle_index, const DisplayDeviceTable& displays,
                            const GpuList& gpus) {
  gpu->vendor_id = kNvidiaVendor;
  gpu->nv_handle_slot = static_cast<uint8_t>(handle_index + 1);
  const uint64_t whole = reinterpret_cast<uintptr_t>(m_handles[handle_index]);
  gpu->nv_handle = static_cast<int32_t>(static_cast<uint32_t>(whole));
  read_pci_ids(gpu);
  attach_free_display_device(displays, gpus, gpu);
  read_driver_registry(gpu);
  NvPhysicalGpuHandle handle = m_handles[handle_index];
  uint32_t value = 0;
  if (ok(m_driver.GPU_GetBusId(handle, &value))) gpu->bus_id = static_cast<int32_t>(value);
  if (ok(m_driver.GPU_GetBusSlotId(handle, &value))) gpu->bus_slot_id = static_cast<int32_t>(value);
  nv_read_memory_info(gpu);
  if (ok(m_driver.GPU_GetPhysicalFrameBufferSize(handle, &value))) gpu->memory_size = value >> 10;
  nv_read_ram_type(gpu);
  nv_read_bios_version(gpu);
  nv_read_fullname(gpu);
  gpu->has_usage = nv_read_usages(gpu);
  gpu->has_fan = nv_read_fan(gpu);
  gpu->has_temperature = nv_read_temperatures(gpu);
  nv_read_voltage(gpu);
  read_detection_clocks(gpu);
  nv_read_pstates(gpu);
  gpu->has_boost_clocks = gpu->base_clock > 0.0f && gpu->boost_clock > 0.0f;
  apply_database_row(gpu);
}

void NvBackend::read_pci_ids(GpuData* gpu) {
  uint32_t device = 0, subsystem = 0, revision = 0, ext = 0;
  if (!ok(m_driver.GPU_GetPCIIdentifiers(handle_of(*gpu), &device, &subsystem, &revision, &ext))) return;
  gpu->vendor_id = device & 0xFFFF;
  gpu->device_id = device >> 16;
  gpu->subsys_vendor_id = subsystem & 0xFFFF;
  gpu->subsys_device_id = subsystem >> 16;
}

void NvBackend::read_detection_clocks(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  NvClockFrequencies clocks;
  read_current_clocks(gpu);
  if (ok(m_driver.GPU_GetAllClockFrequencies(handle, NvClockType_Base, &clocks)) &&
      (clocks.domain[NvClockDomain_Graphics].flags & 1u))
    gpu->base_clock = khz_to_mhz(clocks.domain[NvClockDomain_Graphics].freqKHz);
  if (ok(m_driver.GPU_GetAllClockFrequencies(handle, NvClockType_Boost, &clocks)) &&
      (clocks.domain[NvClockDomain_Graphics].flags & 1u))
    gpu->boost_clock = khz_to_mhz(clocks.domain[NvClockDomain_Graphics].freqKHz);
}

void NvBackend::apply_database_row(GpuData* gpu) {
  const MonitorGpuDbRow* row = gpu_db_row(gpu->vendor_id, gpu_db_find(gpu->vendor_id, gpu->device_id));
  if (!row) return;
  if (gpu->num_shaders == 0) gpu->num_shaders = row->unified_shaders;
  gpu->num_tmus = row->texture_units;
  gpu->num_rops = row->rop_units;
  gpu->tdp_watts = row->tdp_watts;
  if (row->codename && row->codename[0]) copy_text(gpu->codename, row->codename);
  std::snprintf(gpu->driver_text, sizeof(gpu->driver_text), "R%.2f", static_cast<double>(m_driver_version) / 100.0);
}

bool NvBackend::read_current_clocks(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  NvClockFrequencies clocks;
  if (!ok(m_driver.GPU_GetAllClockFrequencies(handle, NvClockType_Current, &clocks))) return false;
  if (clocks.domain[NvClockDomain_Graphics].flags & 1u)
    gpu->core_clock = khz_to_mhz(clocks.domain[NvClockDomain_Graphics].freqKHz);
  if (clocks.domain[NvClockDomain_Memory].flags & 1u)
    gpu->mem_clock = khz_to_mhz(clocks.domain[NvClockDomain_Memory].freqKHz);
  return true;
}

bool NvBackend::nv_read_usages(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  NvDynamicPstatesInfo info;
  if (!ok(m_driver.GPU_GetDynamicPstatesInfoEx(handle, &info))) return false;
  float* targets[] = {&gpu->core_usage, &gpu->mem_usage, &gpu->vid_usage, &gpu->bus_usage};
  for (int i = 0; i < 4; ++i)
    if (info.utilization[i].flags & 1u) *targets[i] = static_cast<float>(info.utilization[i].percent);
  raise_to(gpu->core_usage, &gpu->core_usage_max);
  raise_to(gpu->mem_usage, &gpu->mem_usage_max);
  return true;
}

bool NvBackend::nv_read_fan(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  bool set = false;
  uint32_t rpm = 0;
  if (ok(m_driver.GPU_GetTachReading(handle, &rpm)) && rpm <= 100000) {
    gpu->fan_rpm = static_cast<float>(rpm);
    set = true;
  }
  NvCoolerSettings coolers;
  if (ok(m_driver.GPU_GetCoolerSettings(handle, kNvAllCoolers, &coolers))) {
    const uint32_t count = nvBoundedCount(coolers.count, kNvMaxCoolers);
    for (uint32_t i = 0; i < count; ++i) {
      const NvCooler& cooler = coolers.cooler[i];
      if (cooler.type == kNvCoolerTypeFan && cooler.currentLevel <= 100) {
        gpu->fan_percent = static_cast<float>(cooler.currentLevel);
        set = true;
      }
    }
  }
  return set;
}

bool NvBackend::nv_read_temperatures(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  NvThermalSettings thermal;
  if (!ok(m_driver.GPU_GetThermalSettings(handle, kNvThermalAllSensors, &thermal, kNvThermalSettingsVer2)))
    return false;
  for (const NvThermalSensor& sensor : thermal.sensor) {
    const float value = static_cast<float>(sensor.currentTemp);
    switch (sensor.target) {
      case NvThermalTarget_Gpu: track_temperature(value, &gpu->core_temp, &gpu->core_temp_min, &gpu->core_temp_max); break;
      case NvThermalTarget_Board: track_temperature(value, &gpu->pcb_temp, &gpu->pcb_temp_min, &gpu->pcb_temp_max); break;
      case NvThermalTarget_Memory: track_temperature(value, &gpu->mem_temp, &gpu->mem_temp_min, &gpu->mem_temp_max); break;
      case NvThermalTarget_PowerSupply: track_temperature(value, &gpu->vrm_temp, &gpu->vrm_temp_min, &gpu->vrm_temp_max); break;
      default: break;
    }
  }
  return true;
}

bool NvBackend::nv_read_voltage(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  NvVoltages voltages;
  if (!ok(m_driver.GPU_GetVoltages(handle, &voltages))) return false;
  for (const NvVoltageEntry& entry : voltages.entries) {
    if (entry.domainId != 0) continue;
    gpu->core_voltage = static_cast<float>(entry.microVolts) / 1000000.0f;
    return true;
  }
  return false;
}

bool NvBackend::nv_read_pstates(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  NvPstatesInfo info;
  if (!ok(m_driver.GPU_GetPstatesInfoEx(handle, 1, &info))) return false;
  const uint32_t states = nvBoundedCount(info.numPstates, kNvMaxPstates);
  const uint32_t clocks = nvBoundedCount(info.numClocks, kNvMaxPstateClocks);
  const uint32_t voltages = nvBoundedCount(info.numVoltages, kNvMaxPstateVoltages);
  for (uint32_t s = 0; s < states; ++s) {
    const NvPstateEntry& state = info.pstates[s];
    if (state.pstateId != 0) continue;
    for (uint32_t c = 0; c < clocks; ++c) {
      if (state.clocks[c].domainId == NvClockDomain_Graphics) gpu->p0_core_clock = khz_to_mhz(state.clocks[c].freqKHz);
      if (state.clocks[c].domainId == NvClockDomain_Memory) gpu->p0_mem_clock = khz_to_mhz(state.clocks[c].freqKHz);
    }
    for (uint32_t v = 0; v < voltages; ++v)
      if (state.voltages[v].domainId == 0)
        gpu->p0_voltage = static_cast<float>(state.voltages[v].milliVolts) / 1000.0f;
    return true;
  }
  return false;
}

bool NvBackend::nv_read_power(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle || !gpu->has_boost_clocks) return false;
  NvPowerEntries power;
  if (!ok(m_driver.GPU_GetPowerStatus(handle, &power))) return false;
  gpu->core_power_percent = static_cast<float>(power.entries[0].milliPercent) / 1000.0f;
  raise_to(gpu->core_power_percent, &gpu->core_power_percent_max);
  gpu->core_power_mw = static_cast<float>(power.entries[0].milliWatts);
  return true;
}

bool NvBackend::nv_read_limits(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  gpu->limit_power = gpu->limit_temp = gpu->limit_voltage = gpu->limit_overvoltage = 0;
  NvLimitInfo info;
  if (!ok(m_driver.GPU_GetLimitInfo(handle, &info))) return false;
  NvLimitStatus status;
  if (!ok(m_driver.GPU_GetLimitStatus(handle, info.limitSet, &status))) return false;
  int32_t* flags[] = {&gpu->limit_power, &gpu->limit_temp, &gpu->limit_voltage, &gpu->limit_overvoltage};
  for (int bit = 0; bit < 4; ++bit)
    if (status.mask & (1u << bit)) *flags[bit] = 1;
  return status.mask != 0;
}

bool NvBackend::nv_read_memory_info(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  uint32_t width = 0, location = 0;
  if (!ok(m_driver.GPU_GetMemoryBusInfo(handle, &width, &location))) return false;
  gpu->memory_bus_width = static_cast<int32_t>(width);
  gpu->memory_location_code = static_cast<int32_t>(location);
  copy_text(gpu->memory_location, nv_memory_location_name(location));
  return true;
}

bool NvBackend::nv_read_ram_type(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  uint32_t code = 0;
  if (!ok(m_driver.GPU_GetMemoryType(handle, &code))) return false;
  gpu->ram_type_code = static_cast<int32_t>(code);
  copy_text(gpu->memory_type, nv_memory_type_name(code));
  return true;
}

bool NvBackend::nv_read_bios_version(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  NvShortString text = {};
  if (!ok(m_driver.GPU_GetVbiosVersionString(handle, text))) return false;
  copy_text(gpu->bios_version, text, sizeof(text));
  return true;
}

bool NvBackend::nv_read_fullname(GpuData* gpu) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle) return false;
  NvShortString text = {};
  if (!ok(m_driver.GPU_GetFullName(handle, text))) return false;
  copy_text(gpu->fullname, text, sizeof(text));
  return true;
}

bool NvBackend::set_power_target(GpuData* gpu, float percent) {
  NvPhysicalGpuHandle handle = handle_of(*gpu);
  if (!handle || !gpu->has_boost_clocks) return false;
  // NOTE: the driver takes thousandths of a percent as an unsigned word; a
  // target whose thousandths are no number or do not fit that word once
  // truncated (a negative or infinite one among them) has no defined
  // conversion and is refused here, all others are the driver's to judge.
  const float thousandths = percent * 1000.0f;
  if (!(thousandths > kThousandthsFloor) || !(thousandths < kThousandthsCeiling)) return false;
  return ok(m_driver.GPU_SetPowerTarget(handle, static_cast<uint32_t>(thousandths)));
}

bool NvBackend::is_illumination_supported(const GpuData& gpu) {
  NvPhysicalGpuHandle handle = handle_of(gpu);
  if (!handle) return false;
  uint32_t supported = 0;
  return ok(m_driver.GPU_QueryIlluminationSupport(handle, kAttributeLogoBrightness, &supported)) && supported != 0;
}

bool NvBackend::set_illumination_level(const GpuData& gpu, float level) {
  NvPhysicalGpuHandle handle = handle_of(gpu);
  if (!handle || std::isnan(level)) return false;
  const float clamped = level < 0.0f ? 0.0f : level > 100.0f ? 100.0f : level;
  return ok(m_driver.GPU_SetIllumination(handle, kAttributeLogoBrightness, static_cast<uint32_t>(clamped)));
}

bool NvBackend::get_illumination_level(const GpuData& gpu, float* level) {
  NvPhysicalGpuHandle handle = handle_of(gpu);
  if (!handle) return false;
  uint32_t value = 0;
  if (!ok(m_driver.GPU_GetIllumination(handle, kAttributeLogoBrightness, &value))) return false;
  if (level) *level = static_cast<float>(value);
  return true;
}

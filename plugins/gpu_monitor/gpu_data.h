// One GPU's record as the host reads it in place: 2048 bytes, little-endian,
// every offset below part of the interface (checked at the end). Texts are
// NUL-terminated. The polling thread writes the live fields while the host
// reads them; each is a single aligned 4-byte or 1-byte value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GpuData {
  uint64_t vendor_id;
  uint64_t device_id;
  uint64_t subsys_vendor_id;
  uint64_t subsys_device_id;
  char fullname[128];
  char codename[128];
  char bios_version[128];
  int32_t bus_id;       // -1: not read
  int32_t bus_slot_id;  // -1: not read
  int32_t reserved_424;
  int32_t num_shaders;
  int32_t num_tmus;
  int32_t num_rops;
  int32_t tdp_watts;
  uint8_t reserved_444[4];
  uint64_t memory_size;  // NVIDIA: MB; AMD: as the AMD library reports it
  int32_t memory_bandwidth;
  int32_t memory_bus_width;
  uint8_t reserved_464[64];
  char memory_type[64];
  uint64_t display_index;  // kNoDisplayEntry: none
  char display_device_key[128];
  char display_device_id[128];
  char display_device_string[128];
  char display_device_name[128];
  char driver_text[128];
  char reg_driver_version[64];
  char reg_driver_date[64];
  char reg_catalyst_version[64];
  char reg_opengl_driver_name[64];
  char reg_bios_string[64];
  char reg_adapter_string[128];
  uint64_t reg_memory_size_mb;
  uint64_t reg_qw_memory_size_mb;
  float core_temp, core_temp_min, core_temp_max;
  float mem_temp, mem_temp_min, mem_temp_max;
  float pcb_temp, pcb_temp_min, pcb_temp_max;
  float vrm_temp, vrm_temp_min, vrm_temp_max;
  uint8_t has_temperature;
  uint8_t has_usage;
  uint8_t has_fan;
  uint8_t reserved_1755;
  float core_usage, core_usage_max;
  float mem_usage, mem_usage_max;
  float vid_usage;
  float bus_usage;
  float core_power_percent, core_power_percent_max;
  float core_power_mw;
  uint8_t reserved_1792[32];
  int32_t limit_power;
  int32_t limit_temp;
  int32_t limit_voltage;
  int32_t limit_overvoltage;
  uint8_t reserved_1840[4];
  float fan_percent;
  float fan_rpm;
  float core_clock;
  float base_clock;
  float boost_clock;
  float mem_clock;
  float core_voltage;
  uint8_t reserved_1872[8];
  float p0_core_clock, p0_mem_clock, p0_voltage;
  float curve_color[4];
  // Low 32 bits of the NVIDIA handle, for the host to show; 0 = none.
  int32_t nv_handle;
  uint8_t has_boost_clocks;
  // NOTE: the plug-in reaches the driver through its own table of whole
  // handles; this byte is the record's entry there plus one (0 = none), so
  // a handle above 4 GB is never cut to 32 bits.
  uint8_t nv_handle_slot;
  uint8_t reserved_1914[2];
  int32_t ram_type_code;
  int32_t memory_location_code;
  char memory_location[96];
  uint8_t reserved_2020;  // 1
  uint8_t reserved_2021[3];
  int32_t adl_adapter_index;
  int32_t overdrive_version;  // 5 or 6, 0 = none
  float od6_power_current, od6_power_default;
  uint8_t active;
  uint8_t reserved_2041[7];
};

const uint64_t kNoDisplayEntry = 1000;

// The record constructor: zeroes the record, then sets the values of a
// record nothing has been read into yet.
void gpu_data_construct(GpuData* gpu);

// A driver GPU whose core temperature reads above 0 is refreshed, drawn and
// counted: sets `active` and counts it.
void mark_active_when_warm(GpuData* gpu, uint64_t* active_count);

// The GPU list: the records in GPU-index order, owned by the list.
class GpuList {
 public:
  GpuList() {}
  ~GpuList() { clear(); }
  GpuList(const GpuList&) = delete;
  GpuList& operator=(const GpuList&) = delete;

  // Constructs a record, appends it and returns it: the next kept record
  // when there is one, else a new one.
  GpuData* append();
  // Deletes every record and empties the list.
  void clear();
  // Empties the list but keeps its records for append to hand out again in
  // the same order.
  // NOTE: the host reads records in place through pointers it keeps; a list
  // rebuilt while the plug-in runs must never free one under it.
  void clear_keeping_records() { m_size = 0; }
  uint64_t size() const { return m_size; }
  // The record itself, null at or past the end.
  GpuData* at(uint64_t index) const { return index < m_size ? m_records[index] : nullptr; }

 private:
  // Every record made so far; the list is the first m_size of them.
  std::vector<GpuData*> m_records;
  uint64_t m_size = 0;
};

// Copies of the list's records, in list order.
inline std::vector<GpuData> copies_of(const GpuList& list) {
  std::vector<GpuData> copies;
  copies.reserve(static_cast<size_t>(list.size()));
  for (uint64_t i = 0; i < list.size(); ++i) copies.push_back(*list.at(i));
  return copies;
}

// Texts copied into record fields: at most size - 1 characters and at most
// src_max bytes of the source (driver texts need not be terminated), always
// terminated; a null source gives the empty text.
void copy_text(char* dest, size_t size, const char* src, size_t src_max = SIZE_MAX);
template <size_t N>
void copy_text(char (&dest)[N], const char* src, size_t src_max = SIZE_MAX) {
  copy_text(dest, N, src, src_max);
}

static_assert(sizeof(GpuData) == 2048, "the record is 2048 bytes");
static_assert(offsetof(GpuData, device_id) == 8, "device_id");
static_assert(offsetof(GpuData, subsys_vendor_id) == 16, "subsys_vendor_id");
static_assert(offsetof(GpuData, subsys_device_id) == 24, "subsys_device_id");
static_assert(offsetof(GpuData, fullname) == 32, "fullname");
static_assert(offsetof(GpuData, codename) == 160, "codename");
static_assert(offsetof(GpuData, bios_version) == 288, "bios_version");
static_assert(offsetof(GpuData, bus_id) == 416, "bus_id");
static_assert(offsetof(GpuData, bus_slot_id) == 420, "bus_slot_id");
static_assert(offsetof(GpuData, reserved_424) == 424, "reserved word");
static_assert(offsetof(GpuData, num_shaders) == 428, "num_shaders");
static_assert(offsetof(GpuData, num_tmus) == 432, "num_tmus");
static_assert(offsetof(GpuData, num_rops) == 436, "num_rops");
static_assert(offsetof(GpuData, tdp_watts) == 440, "tdp_watts");
static_assert(offsetof(GpuData, memory_size) == 448, "memory_size");
static_assert(offsetof(GpuData, memory_bandwidth) == 456, "memory_bandwidth");
static_assert(offsetof(GpuData, memory_bus_width) == 460, "memory_bus_width");
static_assert(offsetof(GpuData, memory_type) == 528, "memory_type");
static_assert(offsetof(GpuData, display_index) == 592, "display_index");
static_assert(offsetof(GpuData, display_device_key) == 600, "display_device_key");
static_assert(offsetof(GpuData, display_device_id) == 728, "display_device_id");
static_assert(offsetof(GpuData, display_device_string) == 856, "display_device_string");
static_assert(offsetof(GpuData, display_device_name) == 984, "display_device_name");
static_assert(offsetof(GpuData, driver_text) == 1112, "driver_text");
static_assert(offsetof(GpuData, reg_driver_version) == 1240, "reg_driver_version");
static_assert(offsetof(GpuData, reg_driver_date) == 1304, "reg_driver_date");
static_assert(offsetof(GpuData, reg_catalyst_version) == 1368, "reg_catalyst_version");
static_assert(offsetof(GpuData, reg_opengl_driver_name) == 1432, "reg_opengl_driver_name");
static_assert(offsetof(GpuData, reg_bios_string) == 1496, "reg_bios_string");
static_assert(offsetof(GpuData, reg_adapter_string) == 1560, "reg_adapter_string");
static_assert(offsetof(GpuData, reg_memory_size_mb) == 1688, "reg_memory_size_mb");
static_assert(offsetof(GpuData, reg_qw_memory_size_mb) == 1696, "reg_qw_memory_size_mb");
static_assert(offsetof(GpuData, core_temp) == 1704, "core_temp");
static_assert(offsetof(GpuData, mem_temp) == 1716, "mem_temp");
static_assert(offsetof(GpuData, pcb_temp) == 1728, "pcb_temp");
static_assert(offsetof(GpuData, vrm_temp) == 1740, "vrm_temp");
static_assert(offsetof(GpuData, has_temperature) == 1752, "has_temperature");
static_assert(offsetof(GpuData, has_usage) == 1753, "has_usage");
static_assert(offsetof(GpuData, has_fan) == 1754, "has_fan");
static_assert(offsetof(GpuData, core_usage) == 1756, "core_usage");
static_assert(offsetof(GpuData, mem_usage) == 1764, "mem_usage");
static_assert(offsetof(GpuData, vid_usage) == 1772, "vid_usage");
static_assert(offsetof(GpuData, bus_usage) == 1776, "bus_usage");
static_assert(offsetof(GpuData, core_power_percent) == 1780, "core_power_percent");
static_assert(offsetof(GpuData, core_power_mw) == 1788, "core_power_mw");
static_assert(offsetof(GpuData, limit_power) == 1824, "limit_power");
static_assert(offsetof(GpuData, limit_overvoltage) == 1836, "limit_overvoltage");
static_assert(offsetof(GpuData, fan_percent) == 1844, "fan_percent");
static_assert(offsetof(GpuData, fan_rpm) == 1848, "fan_rpm");
static_assert(offsetof(GpuData, core_clock) == 1852, "core_clock");
static_assert(offsetof(GpuData, base_clock) == 1856, "base_clock");
static_assert(offsetof(GpuData, boost_clock) == 1860, "boost_clock");
static_assert(offsetof(GpuData, mem_clock) == 1864, "mem_clock");
static_assert(offsetof(GpuData, core_voltage) == 1868, "core_voltage");
static_assert(offsetof(GpuData, p0_core_clock) == 1880, "p0_core_clock");
static_assert(offsetof(GpuData, curve_color) == 1892, "curve_color");
static_assert(offsetof(GpuData, nv_handle) == 1908, "nv_handle");
static_assert(offsetof(GpuData, has_boost_clocks) == 1912, "has_boost_clocks");
static_assert(offsetof(GpuData, ram_type_code) == 1916, "ram_type_code");
static_assert(offsetof(GpuData, memory_location_code) == 1920, "memory_location_code");
static_assert(offsetof(GpuData, memory_location) == 1924, "memory_location");
static_assert(offsetof(GpuData, reserved_2020) == 2020, "reserved byte");
static_assert(offsetof(GpuData, adl_adapter_index) == 2024, "adl_adapter_index");
static_assert(offsetof(GpuData, overdrive_version) == 2028, "overdrive_version");
static_assert(offsetof(GpuData, od6_power_current) == 2032, "od6_power_current");
static_assert(offsetof(GpuData, od6_power_default) == 2036, "od6_power_default");
static_assert(offsetof(GpuData, active) == 2040, "active");

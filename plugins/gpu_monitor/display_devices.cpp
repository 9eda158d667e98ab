/*
 * Reads the Windows display-device list into a fixed table, picks PCI ids out of its device-id
 * texts, matches GPU records to entries and reads each adapter's driver values from the registry.
 * query_display_devices refills the table, and find_display_device_except scans it for a matching
 * entry not marked taken. attach_free_display_device marks the entries other records already hold,
 * then copies the chosen entry's texts into the record. read_driver_registry needs that copied
 * device key, opens it below HKEY_LOCAL_MACHINE through RegistryKey, and fills the record only
 * when the key's MatchingDeviceId names the record's vendor and device. All system calls go
 * through gpuInfoPlatform().
 */
#include "display_devices.h"

#include <windows.h>

#include <cctype>
#include <cstring>

#include "gpuinfo_platform.h"

namespace {

// Id returned when its four digits do not fit in the text; all bits are set.
const uint32_t kNoId = 0xFFFFFFFFu;

// Character positions of the ids in a device-id text.
const size_t kVendorAt = 8, kDeviceAt = 17, kSubsysDeviceAt = 29, kSubsysVendorAt = 33;

// Reads the four hex digits at `at` only when they lie inside the text; for a 12-character text,
// 17 + 4 <= 12 fails and the device id is kNoId.
uint32_t hex4_at(const char* text, size_t length, size_t at) {
  return at + 4 <= length ? parse_hex4(text + at) : kNoId;
}

bool ids_match(uint64_t a, uint64_t b) { return a == b; }
// A subsystem id of 0 on either side matches anything, so an entry with SUBSYS_00000000 matches
// every board of its vendor and device.
bool subsys_match(uint64_t a, uint64_t b) { return a == b || a == 0 || b == 0; }

// Owns an open key below HKEY_LOCAL_MACHINE and closes it in the destructor, so each early return
// in read_driver_registry releases it; copying is deleted so the handle is closed once. A failed
// open leaves m_key null and is_open false.
class RegistryKey {
 public:
  explicit RegistryKey(const char* path) {
    if (gpuInfoPlatform().regOpenKey(HKEY_LOCAL_MACHINE, path, &m_key) != ERROR_SUCCESS) m_key = nullptr;
  }
  ~RegistryKey() {
    if (m_key) gpuInfoPlatform().regCloseKey(m_key);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  bool is_open() const { return m_key != nullptr; }

  // The value's bytes (at most size) and type; false when it is missing.
  bool read(const char* name, DWORD* type, BYTE* data, DWORD size, DWORD* got) const {
    *got = size;
    // got goes in as the buffer size and comes back as the number of bytes the query stored.
    return gpuInfoPlatform().regQueryValue(m_key, name, type, data, got) == ERROR_SUCCESS;
  }

  // A text value into dest (at most dest_size - 1 characters); a missing
  // value leaves dest unchanged.
  void read_text(const char* name, char* dest, size_t dest_size) const {
    // copy_text stops at got bytes or at the first zero, so a value stored without a terminator is
    // still bounded.
    char buffer[256];
    DWORD type = 0, got = 0;
    if (!read(name, &type, reinterpret_cast<BYTE*>(buffer), sizeof(buffer), &got)) return;
    copy_text(dest, dest_size, buffer, got);
  }

  // A value stored as text or as a byte array holding wide text, made
  // narrow (zero bytes dropped).
  bool read_narrowed(const char* name, char* dest, size_t dest_size) const {
    BYTE buffer[256];
    DWORD type = 0, got = 0;
    if (!read(name, &type, buffer, sizeof(buffer), &got)) return false;
    if (type != REG_BINARY) {
      copy_text(dest, dest_size, reinterpret_cast<const char*>(buffer), got);
      return true;
    }
    // Binary case: each nonzero byte is kept, so wide "G\0e\0" becomes "Ge"; the loop stops at got
    // bytes, at 255 bytes, or when dest has room only for its terminator.
    size_t taken = 0;
    for (DWORD i = 0; i < got && i < 255 && taken + 1 < dest_size; ++i)
      if (buffer[i] != 0) dest[taken++] = static_cast<char>(buffer[i]);
    dest[taken] = '\0';
    return true;
  }

  // Reads up to size bytes (4 for a DWORD, 8 for a QWORD) into a zeroed buffer; on Windows'
  // little-endian layout a 4-byte value fills the low bytes and the high bytes stay zero. False
  // when the value is missing.
  bool read_u64(const char* name, uint64_t* value, DWORD size) const {
    BYTE buffer[8] = {};
    DWORD type = 0, got = 0;
    if (!read(name, &type, buffer, size, &got)) return false;
    uint64_t v = 0;
    std::memcpy(&v, buffer, got < 8 ? got : 8);
    *value = v;
    return true;
  }

 private:
  HKEY m_key = nullptr;
};

}  // namespace

void clear_display_devices(DisplayDeviceTable* table) { std::memset(table, 0, sizeof(*table)); }

void query_display_devices(DisplayDeviceTable* table) {
  // NOTE: a second start fills the same table: entries of an earlier start
  // past today's count would be listed again as GPUs.
  clear_display_devices(table);
  // stored counts filled entries and falls behind number once a repeated device is skipped.
  int stored = 0;
  for (DWORD number = 0; number < static_cast<DWORD>(kDisplayDeviceEntries); ++number) {
    DISPLAY_DEVICEA device;
    std::memset(&device, 0, sizeof(device));
    device.cb = sizeof(device);
    // Enumeration ends at the first index for which the platform reports no device.
    if (!gpuInfoPlatform().enumDisplayDevices(number, &device)) break;
    // Only a repeat of the entry just stored is skipped, compared over 127 characters; the same id
    // after a different device gets an entry of its own.
    if (stored > 0 && std::strncmp(device.DeviceID, table->entries[stored - 1].device_id, 127) == 0) continue;
    DisplayDeviceEntry& entry = table->entries[stored++];
    copy_text(entry.device_id, device.DeviceID, sizeof(device.DeviceID));
    copy_text(entry.device_string, device.DeviceString, sizeof(device.DeviceString));
    // device_name is bounded to 32 bytes, so at most 31 characters.
    copy_text(entry.device_name, 32, device.DeviceName, sizeof(device.DeviceName));
    copy_text(entry.device_key, device.DeviceKey, sizeof(device.DeviceKey));
  }
}

uint32_t parse_hex4(const char* text) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A non-digit counts its upper-case code minus 55, so 'A'..'F' and 'a'..'f' give 10..15; for
    // "174b", 'b' becomes 'B', and 66 - 55 = 11.
    const int digit = c >= '0' && c <= '9' ? c - '0' : std::toupper(c) - 55;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

PciIds pci_ids_of(const char* text) {
  // A null text gets length 0, so all four ids come back with all bits set; a longer text is
  // measured only up to 128 characters.
  const size_t length = text ? strnlen(text, 128) : 0;
  return PciIds{hex4_at(text, length, kVendorAt), hex4_at(text, length, kDeviceAt),
                hex4_at(text, length, kSubsysVendorAt), hex4_at(text, length, kSubsysDeviceAt)};
}

uint64_t find_display_device_except(const DisplayDeviceTable& table, uint64_t vendor, uint64_t device,
                                    uint64_t subsys_vendor, uint64_t subsys_device,
                                    const bool (&taken)[kDisplayDeviceEntries]) {
  // Scans all 25 entries, including empty ones; an empty device id yields ids with all bits set.
  for (int i = 0; i < kDisplayDeviceEntries; ++i) {
    if (taken[i]) continue;
    const PciIds ids = pci_ids_of(table.entries[i].device_id);
    if (ids_match(ids.vendor, vendor) && ids_match(ids.device, device) &&
        subsys_match(ids.subsys_vendor, subsys_vendor) && subsys_match(ids.subsys_device, subsys_device))
      return static_cast<uint64_t>(i);
  }
  return kNoDisplayEntry;
}

uint64_t find_display_device(const DisplayDeviceTable& table, uint64_t vendor, uint64_t device,
                             uint64_t subsys_vendor, uint64_t subsys_device, uint64_t skip) {
  bool taken[kDisplayDeviceEntries] = {};
  // A skip of 25 or more marks nothing, so every entry stays a candidate; the tests pass 1000 for
  // this.
  if (skip < static_cast<uint64_t>(kDisplayDeviceEntries)) taken[skip] = true;
  return find_display_device_except(table, vendor, device, subsys_vendor, subsys_device, taken);
}

void attach_display_device(const DisplayDeviceTable& table, uint64_t index, GpuData* gpu) {
  // kNoDisplayEntry, or any index past the table, leaves the record unchanged, including its
  // display_index.
  if (index >= static_cast<uint64_t>(kDisplayDeviceEntries)) return;
  const DisplayDeviceEntry& entry = table.entries[index];
  gpu->display_index = index;
  copy_text(gpu->display_device_key, entry.device_key);
  copy_text(gpu->display_device_id, entry.device_id);
  copy_text(gpu->display_device_string, entry.device_string);
  copy_text(gpu->display_device_name, entry.device_name);
}

void attach_free_display_device(const DisplayDeviceTable& table, const GpuList& gpus, GpuData* gpu) {
  // Marks the entries held by the other records; the record's own current entry stays free, so it
  // can find that entry again.
  bool taken[kDisplayDeviceEntries] = {};
  for (uint64_t i = 0; i < gpus.size(); ++i) {
    const GpuData* other = gpus.at(i);
    if (other != gpu && other->display_index < static_cast<uint64_t>(kDisplayDeviceEntries))
      taken[other->display_index] = true;
  }
  attach_display_device(table,
                        find_display_device_except(table, gpu->vendor_id, gpu->device_id,
                                                   gpu->subsys_vendor_id, gpu->subsys_device_id, taken),
                        gpu);
}

bool read_driver_registry(GpuData* gpu) {
  // Only the part of the device key from "System" onward is opened, relative to
  // HKEY_LOCAL_MACHINE; a key without "System" is refused.
  const char* path = std::strstr(gpu->display_device_key, "System");
  if (!path) return false;
  RegistryKey key(path);
  if (!key.is_open()) return false;
  // The buffer is zeroed and at most 256 of its 257 bytes are read, so a terminator always follows
  // the value.
  char matching[257] = {};
  DWORD type = 0, got = 0;
  if (!key.read("MatchingDeviceId", &type, reinterpret_cast<BYTE*>(matching), 256, &got)) return false;
  const PciIds ids = pci_ids_of(matching);
  // Only vendor and device are compared; the subsystem ids in the key are not checked.
  if (ids.vendor != gpu->vendor_id || ids.device != gpu->device_id) return false;
  key.read_text("DriverVersion", gpu->reg_driver_version, sizeof(gpu->reg_driver_version));
  key.read_text("DriverDate", gpu->reg_driver_date, sizeof(gpu->reg_driver_date));
  key.read_text("Catalyst_Version", gpu->reg_catalyst_version, sizeof(gpu->reg_catalyst_version));
  key.read_text("OpenGLDriverName", gpu->reg_opengl_driver_name, sizeof(gpu->reg_opengl_driver_name));
  if (key.read_narrowed("HardwareInformation.BiosString", gpu->reg_bios_string, sizeof(gpu->reg_bios_string)))
    copy_text(gpu->bios_version, 64, gpu->reg_bios_string);
  uint64_t size = 0;
  // Converts bytes to megabytes: 0x80000000 >> 20 = 2048.
  if (key.read_u64("HardwareInformation.MemorySize", &size, 4)) gpu->reg_memory_size_mb = size >> 20;
  // A 64-bit size, when present, also replaces the 32-bit size in reg_memory_size_mb.
  if (key.read_u64("HardwareInformation.qwMemorySize", &size, 8)) {
    gpu->reg_qw_memory_size_mb = size >> 20;
    gpu->reg_memory_size_mb = size >> 20;
  }
  key.read_narrowed("HardwareInformation.AdapterString", gpu->reg_adapter_string,
                    sizeof(gpu->reg_adapter_string));
  // True once the key matches, even if none of the optional values exist.
  return true;
}

// The Windows display-device list as the GPU monitor keeps it, the PCI ids
// read from a device-id text, and the driver values of an adapter's
// registry key.
#pragma once

#include <cstdint>

#include "gpu_data.h"

struct DisplayDeviceEntry {
  char device_id[128];      // PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr
  char device_string[128];  // adapter name
  char device_name[128];    // at most 31 characters
  char device_key[128];     // registry path of the adapter's settings
};

const int kDisplayDeviceEntries = 25;

struct DisplayDeviceTable {
  DisplayDeviceEntry entries[kDisplayDeviceEntries];
};

void clear_display_devices(DisplayDeviceTable* table);

// Refills the table from the display-device enumeration (devices 0 to 24);
// entries not filled are empty, and a device listed again right after itself
// fills no second entry.
void query_display_devices(DisplayDeviceTable* table);

// Four characters read as hexadecimal digits, most significant first; any
// character but '0'..'9' counts its upper-case code minus 55.
uint32_t parse_hex4(const char* text);

// The four PCI ids of a device-id text; a text too short for them gives ids
// that match nothing (all bits set).
struct PciIds {
  uint32_t vendor, device, subsys_vendor, subsys_device;
};
PciIds pci_ids_of(const char* device_id_text);

// Index of the first entry other than `skip` whose ids match (a subsystem id
// of 0 on either side matches any), kNoDisplayEntry when none does.
uint64_t find_display_device(const DisplayDeviceTable& table, uint64_t vendor, uint64_t device,
                             uint64_t subsys_vendor, uint64_t subsys_device, uint64_t skip);

// Stores entry `index` in the record: display_index and the four texts
// (nothing for kNoDisplayEntry).
void attach_display_device(const DisplayDeviceTable& table, uint64_t index, GpuData* gpu);

// As find_display_device, skipping every entry marked taken.
uint64_t find_display_device_except(const DisplayDeviceTable& table, uint64_t vendor, uint64_t device,
                                    uint64_t subsys_vendor, uint64_t subsys_device,
                                    const bool (&taken)[kDisplayDeviceEntries]);

// Attaches the first matching entry that no other record of the list holds
// yet: identical boards each get a device key of their own, however many
// there are.
void attach_free_display_device(const DisplayDeviceTable& table, const GpuList& gpus, GpuData* gpu);

// Fills the record's registry fields from its adapter's settings key; true
// when the key was found and belongs to the record's vendor and device.
bool read_driver_registry(GpuData* gpu);

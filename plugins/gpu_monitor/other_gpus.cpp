#include "other_gpus.h"

#include <cstring>

#include "monitor_gpu_db.h"

namespace {

const uint64_t kAnyId = ~0ull;

struct BoardNameFixup {
  uint64_t vendor, device, subsys_vendor, subsys_device;
  const char* name;
};

const BoardNameFixup kBoardNameFixups[] = {
    {0x1002, 0x68F9, kAnyId, 0x2126, "AMD Radeon HD 6350"},
    {0x10DE, 0x11C0, ZENTRI_PCI_VENDOR_ID, 0x2880, "Zentri GTX 660 Varnok"},
    {0x10DE, 0x1199, 0x1458, 0xD001, "GIGABYTE BRIX GTX 760"},
};

bool id_matches(uint64_t wanted, uint64_t id) { return wanted == kAnyId || wanted == id; }

void append_text(char* dest, size_t size, const char* text) {
  const size_t used = strnlen(dest, size - 1);
  copy_text(dest + used, size - used, text);
}

}  // namespace

void other_gpu_driver_text(GpuData* gpu) {
  char* text = gpu->driver_text;
  const size_t size = sizeof(gpu->driver_text);
  copy_text(text, size, gpu->vendor_id == 0x8086 ? "Intel " : gpu->vendor_id == 0x5333 ? "S3 Graphics " : "");
  if (gpu->reg_driver_version[0]) append_text(text, size, gpu->reg_driver_version);
  if (gpu->reg_driver_date[0]) {
    append_text(text, size, " (");
    append_text(text, size, gpu->reg_driver_date);
    append_text(text, size, ")");
  }
  if (gpu->reg_opengl_driver_name[0]) {
    append_text(text, size, " GL:");
    append_text(text, size, gpu->reg_opengl_driver_name);
  }
}

void add_other_gpus(GpuList* gpus, const DisplayDeviceTable& displays) {
  for (int i = 0; i < kDisplayDeviceEntries; ++i) {
    const DisplayDeviceEntry& entry = displays.entries[i];
    if (entry.device_id[0] == '\0') break;
    const PciIds ids = pci_ids_of(entry.device_id);
    if (ids.vendor == 0x10DE || ids.vendor == 0x1002) continue;
    GpuData* gpu = gpus->append();
    copy_text(gpu->fullname, entry.device_string);
    gpu->vendor_id = ids.vendor;
    gpu->device_id = ids.device;
    gpu->subsys_vendor_id = ids.subsys_vendor;
    gpu->subsys_device_id = ids.subsys_device;
    attach_display_device(displays, static_cast<uint64_t>(i), gpu);
    read_driver_registry(gpu);
    const MonitorGpuDbRow* row = gpu_db_row(gpu->vendor_id, gpu_db_find(gpu->vendor_id, gpu->device_id));
    if (row) {
      if (row->codename && row->codename[0]) copy_text(gpu->codename, row->codename);
      gpu->num_shaders = row->unified_shaders;
      gpu->num_tmus = row->texture_units;
      gpu->num_rops = row->rop_units;
      gpu->tdp_watts = row->tdp_watts;
    }
    other_gpu_driver_text(gpu);
  }
}

void apply_board_name_fixups(GpuList* gpus) {
  for (uint64_t i = 0; i < gpus->size(); ++i) {
    GpuData* gpu = gpus->at(i);
    for (const BoardNameFixup& fixup : kBoardNameFixups) {
      if (id_matches(fixup.vendor, gpu->vendor_id) && id_matches(fixup.device, gpu->device_id) &&
          id_matches(fixup.subsys_vendor, gpu->subsys_vendor_id) &&
          id_matches(fixup.subsys_device, gpu->subsys_device_id)) {
        std::memset(gpu->fullname, 0, sizeof(gpu->fullname));
        copy_text(gpu->fullname, fixup.name);
      }
    }
  }
}

// GPUs that neither the NVIDIA nor the AMD back end handles (Intel, S3 and
// the rest), taken from the display-device table, and the names of boards
// that the drivers report wrongly.
#pragma once

#include "display_devices.h"
#include "gpu_data.h"

// The PCI vendor id of the board maker named in the fixup table.
#define ZENTRI_PCI_VENDOR_ID 0x19DA

// Appends a record per display entry of another vendor (entries up to the
// first empty one). These records are never active.
void add_other_gpus(GpuList* gpus, const DisplayDeviceTable& displays);

// "Intel " / "S3 Graphics " and the registry's driver version, date and
// OpenGL driver name, cut to the field.
void other_gpu_driver_text(GpuData* gpu);

// Renames every record whose four PCI ids match a fixup row.
void apply_board_name_fixups(GpuList* gpus);

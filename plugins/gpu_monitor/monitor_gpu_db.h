// The GPU monitor's own GPU database: four tables (NVIDIA, AMD, S3, Intel) in
// the 64-bit row form, built from the GPU-information library's one source
// of rows with the monitor's own corrections and additions. Each table ends
// with an all-zero row, and a search covers that row too.
#pragma once

#include <cstdint>

struct MonitorGpuDbRow {
  uint32_t device_id;  // all bits set: no id
  uint32_t zero;
  const char* codename;
  const char* short_name;
  const char* full_name;
  int32_t directx_level;  // times ten
  int32_t unified_shaders;
  int32_t vertex_units;
  int32_t pixel_units;
  int32_t texture_units;
  int32_t rop_units;
  int32_t tdp_watts;
};
static_assert(sizeof(MonitorGpuDbRow) == 64, "the 64-bit row form");

struct MonitorGpuDbTable {
  const MonitorGpuDbRow* rows;
  uint64_t count;  // the closing all-zero row included
};

// The table of a PCI vendor (0x10DE, 0x1002, 0x5333, 0x8086); null otherwise.
const MonitorGpuDbTable* gpu_db_table(uint64_t vendor);

// Index of the first row with that device id in the vendor's table; -1 when
// none or the vendor has no table.
int gpu_db_find(uint64_t vendor, uint64_t device);

// A row of the vendor's table; null for -1 or an index past the end.
const MonitorGpuDbRow* gpu_db_row(uint64_t vendor, int row);

// Readers as the monitor's records take them: "Unknown" and 0 for a missing
// row.
const char* gpu_db_codename(uint64_t vendor, int row);
const char* gpu_db_full_name(uint64_t vendor, int row);

#include "monitor_gpu_db.h"

#include <cstring>
#include <vector>

namespace {

// The library's rows, as they are; GPU_DB_END adds nothing, the closing row
// is added when a table is built.
namespace source {
#define GPU_DB_TABLE(name) const MonitorGpuDbRow name[] = {
#define GPU_DB_ROW(device, codename, shortName, fullName, dx, shaders, vertex, pixel, tmus, rops, tdp) \
  {device, 0, codename, shortName, fullName, dx, shaders, vertex, pixel, tmus, rops, tdp},
#define GPU_DB_END() };
#include "gpu_db_rows.inc"
#undef GPU_DB_TABLE
#undef GPU_DB_ROW
#undef GPU_DB_END
}  // namespace source

const MonitorGpuDbRow kEndRow = {0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0};

// Boards the monitor knows that the library's rows lack.
const MonitorGpuDbRow kNvidiaExtraRows[] = {
    {0x1382, 0, "GM107", "GTX 745", "NVIDIA GeForce GTX 745", 110, 384, 0, 0, 64, 16, 55},
    {0x0FD5, 0, "GK107", "GT 650M", "NVIDIA GeForce GT 650M", 110, 384, 0, 0, 32, 16, 45},
};
const MonitorGpuDbRow kAmdExtraRows[] = {
    {0x68F8, 0, "EG CEDAR", "", "EG CEDAR", 110, 0, 0, 0, 0, 0, 0},
    {0x68FE, 0, "EG CEDAR", "", "EG CEDAR", 110, 0, 0, 0, 0, 0, 0},
    {0x68E8, 0, "EG CEDAR", "", "EG CEDAR", 110, 0, 0, 0, 0, 0, 0},
    {0x68DE, 0, "EG REDWOOD", "", "EG REDWOOD", 110, 0, 0, 0, 0, 0, 0},
};

// Mobile Fermi boards whose unit counts the monitor does not claim.
const uint32_t kNvidiaWithoutUnitCounts[] = {0x0E30, 0x0E31, 0x0DD1, 0x0DD2, 0x0DD3, 0x0DEE,
                                             0x0DF0, 0x0DF1, 0x0DF2, 0x0DF3, 0x0DFE, 0x1054};

bool listed(uint32_t device, const uint32_t* ids, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (ids[i] == device) return true;
  return false;
}

void correct_nvidia_row(MonitorGpuDbRow* row) {
  if (listed(row->device_id, kNvidiaWithoutUnitCounts, sizeof(kNvidiaWithoutUnitCounts) / 4)) {
    row->texture_units = 0;
    row->rop_units = 0;
  }
  if (row->device_id == 0x1341) {
    row->unified_shaders = 384;
    row->texture_units = 24;
    row->rop_units = 8;
    row->tdp_watts = 30;
  }
  if (row->device_id == 0x1140 && std::strcmp(row->full_name, "NVIDIA GeForce GT 710M") == 0) {
    *row = {0x1140, 0, "GF117M", "", "GeForce 610M/710M/820M/GT 620M/625M/630M/720M",
            110, 96, 0, 0, 16, 4, 12};
  }
}

void correct_amd_row(MonitorGpuDbRow* row) {
  if (row->device_id == 0x990C) row->full_name = "AMD Radeon HD 8670D";
}

void correct_intel_row(MonitorGpuDbRow* row) {
  static const uint32_t kOneTextureUnit[] = {0x041A, 0x0412, 0x0416, 0x0D22, 0x0D26, 0x0A2E};
  static const uint32_t kPlainHaswell[] = {0x0D22, 0x0D26, 0x0A2E};
  if (listed(row->device_id, kOneTextureUnit, 6)) {
    row->texture_units = 1;
    row->rop_units = -1;
  }
  if (listed(row->device_id, kPlainHaswell, 3)) row->codename = "Haswell";
}

void no_correction(MonitorGpuDbRow*) {}

template <size_t N, size_t M>
std::vector<MonitorGpuDbRow> build_rows(const MonitorGpuDbRow (&rows)[N], void (*correct)(MonitorGpuDbRow*),
                                        const MonitorGpuDbRow (&extra)[M]) {
  std::vector<MonitorGpuDbRow> table(rows, rows + N);
  for (MonitorGpuDbRow& row : table) correct(&row);
  table.insert(table.end(), extra, extra + M);
  table.push_back(kEndRow);
  return table;
}

template <size_t N>
std::vector<MonitorGpuDbRow> build_rows(const MonitorGpuDbRow (&rows)[N], void (*correct)(MonitorGpuDbRow*)) {
  std::vector<MonitorGpuDbRow> table(rows, rows + N);
  for (MonitorGpuDbRow& row : table) correct(&row);
  table.push_back(kEndRow);
  return table;
}

MonitorGpuDbTable table_of(const std::vector<MonitorGpuDbRow>& rows) {
  return MonitorGpuDbTable{rows.data(), rows.size()};
}

}  // namespace

const MonitorGpuDbTable* gpu_db_table(uint64_t vendor) {
  static const std::vector<MonitorGpuDbRow> nvidia =
      build_rows(source::kNvidiaRows, correct_nvidia_row, kNvidiaExtraRows);
  static const std::vector<MonitorGpuDbRow> amd = build_rows(source::kAmdRows, correct_amd_row, kAmdExtraRows);
  static const std::vector<MonitorGpuDbRow> s3 = build_rows(source::kS3Rows, no_correction);
  static const std::vector<MonitorGpuDbRow> intel = build_rows(source::kIntelRows, correct_intel_row);
  static const MonitorGpuDbTable tables[] = {table_of(nvidia), table_of(amd), table_of(s3), table_of(intel)};
  switch (vendor) {
    case 0x10DE: return &tables[0];
    case 0x1002: return &tables[1];
    case 0x5333: return &tables[2];
    case 0x8086: return &tables[3];
    default: return nullptr;
  }
}

int gpu_db_find(uint64_t vendor, uint64_t device) {
  const MonitorGpuDbTable* table = gpu_db_table(vendor);
  if (!table) return -1;
  for (uint64_t i = 0; i < table->count; ++i)
    if (table->rows[i].device_id == device) return static_cast<int>(i);
  return -1;
}

const MonitorGpuDbRow* gpu_db_row(uint64_t vendor, int row) {
  const MonitorGpuDbTable* table = gpu_db_table(vendor);
  if (!table || row < 0 || static_cast<uint64_t>(row) >= table->count) return nullptr;
  return &table->rows[row];
}

const char* gpu_db_codename(uint64_t vendor, int row) {
  const MonitorGpuDbRow* r = gpu_db_row(vendor, row);
  return r && r->codename ? r->codename : "Unknown";
}

const char* gpu_db_full_name(uint64_t vendor, int row) {
  const MonitorGpuDbRow* r = gpu_db_row(vendor, row);
  return r && r->full_name ? r->full_name : "Unknown";
}

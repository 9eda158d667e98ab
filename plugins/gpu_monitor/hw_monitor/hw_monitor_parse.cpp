#include "hw_monitor_parse.h"

#include <cstring>

#include "hw_monitor_name_rules.h"

namespace {

struct Header {
  uint32_t signature;
  uint32_t version;
  uint32_t header_size;
  uint32_t entry_count;
  uint32_t entry_size;
  uint32_t gpu_count;
  uint32_t gpu_entry_size;
};

// NOTE: memcpy, not a cast: the block's fields need not be aligned, and the
// writer may change them between two reads of ours.
uint32_t read_u32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

float read_f32(const uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

Header read_header(const uint8_t* view) {
  Header h;
  h.signature = read_u32(view + 0);
  h.version = read_u32(view + 4);
  h.header_size = read_u32(view + 8);
  h.entry_count = read_u32(view + 12);
  h.entry_size = read_u32(view + 16);
  h.gpu_count = read_u32(view + 24);
  h.gpu_entry_size = read_u32(view + 28);
  return h;
}

// Both tables must lie inside the view. Each product is checked alone before
// the sum, so no 64-bit sum can wrap.
bool layout_fits(const Header& h, uint64_t view_size) {
  if (h.header_size < kHwMonitorMinHeaderSize || h.header_size > view_size) return false;
  if (h.entry_count > 0 && h.entry_size < kHwMonitorMinEntrySize) return false;
  if (h.gpu_count > kHwMonitorMaxGpus) return false;
  if (h.gpu_count > 0 && h.gpu_entry_size < kHwMonitorMinGpuEntrySize) return false;
  const uint64_t entries_bytes = uint64_t(h.entry_count) * h.entry_size;
  const uint64_t gpus_bytes = uint64_t(h.gpu_count) * h.gpu_entry_size;
  if (entries_bytes > view_size || gpus_bytes > view_size) return false;
  return h.header_size + entries_bytes + gpus_bytes <= view_size;
}

// Copies a text of at most `field_size` bytes, which need not be terminated,
// into `dest` (at most dest_size - 1 characters, always terminated).
void copy_field_text(char* dest, size_t dest_size, const uint8_t* field, size_t field_size) {
  size_t n = 0;
  while (n < field_size && n + 1 < dest_size && field[n] != 0) ++n;
  std::memcpy(dest, field, n);
  dest[n] = 0;
}

}  // namespace

HwMonitorParseResult hw_monitor_parse(const uint8_t* view, size_t view_size, uint32_t signature,
                                      std::vector<HwMonitorGpuValues>* gpus) {
  const HwMonitorTool* tool = hw_monitor_tool(signature);
  if (!tool) return HwMonitorParse_UnknownTool;
  if (!view || view_size < kHwMonitorMinHeaderSize) return HwMonitorParse_BadLayout;

  const Header h = read_header(view);
  if (h.signature == kHwMonitorClosedSignature) return HwMonitorParse_Closed;
  if (h.signature != tool->signature) return HwMonitorParse_WrongSignature;
  if (h.version < tool->lowest_version) return HwMonitorParse_TooOld;
  if (!layout_fits(h, view_size)) return HwMonitorParse_BadLayout;

  // While the GPU count stays, the records keep their values: a reading the
  // tool no longer gives keeps its last value. Another count starts afresh.
  std::vector<HwMonitorGpuValues> parsed;
  if (gpus->size() == h.gpu_count)
    parsed = *gpus;
  else
    parsed.assign(h.gpu_count, HwMonitorGpuValues());
  const uint8_t* gpu_table = view + h.header_size + uint64_t(h.entry_count) * h.entry_size;
  for (uint32_t j = 0; j < h.gpu_count; ++j) {
    HwMonitorGpuValues& gpu = parsed[j];
    const uint8_t* text = gpu_table + uint64_t(j) * h.gpu_entry_size + kHwMonitorDeviceOffset;
    copy_field_text(gpu.name, sizeof gpu.name, text, h.gpu_entry_size - kHwMonitorDeviceOffset);
  }

  // One pass over the entries: each goes to the GPU its index names.
  char source[kHwMonitorSourceNameSize + 1];
  for (uint32_t k = 0; k < h.entry_count; ++k) {
    const uint8_t* entry = view + h.header_size + uint64_t(k) * h.entry_size;
    const uint32_t gpu_index = read_u32(entry + kHwMonitorGpuIndexOffset);
    if (gpu_index >= h.gpu_count) continue;
    copy_field_text(source, sizeof source, entry, kHwMonitorSourceNameSize);
    const HwMonitorValue value = hw_monitor_value_for_source(signature, source);
    if (value == HwMonitorValue_None) continue;
    parsed[gpu_index].values[value] = read_f32(entry + kHwMonitorReadingOffset);
  }
  gpus->swap(parsed);
  return HwMonitorParse_Ok;
}

const char* hw_monitor_parse_result_text(HwMonitorParseResult result) {
  switch (result) {
    case HwMonitorParse_Ok: return "read";
    case HwMonitorParse_Closed: return "closed by its tool";
    case HwMonitorParse_WrongSignature: return "wrong signature";
    case HwMonitorParse_TooOld: return "version too old";
    case HwMonitorParse_BadLayout: return "sizes or counts outside the mapped view";
    case HwMonitorParse_UnknownTool: return "unknown tool";
    case HwMonitorParse_NoBlock: return "no tool publishes its block";
  }
  return "unknown result";
}

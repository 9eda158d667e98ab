// The hardware-monitor connection while the tool rewrites its block between
// two reads. The input is a tool byte, the first block's length (4 bytes,
// little-endian), the first block, then what the tool writes over it: the
// mapping keeps the first block's size, as a real mapping does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "hw_monitor_shm.h"

namespace {

std::vector<uint8_t> g_memory;
int g_live_views = 0;

void* open_mapping(const char*) { return g_memory.empty() ? nullptr : &g_memory; }
const uint8_t* map_view(void* mapping, size_t* size) {
  auto* memory = static_cast<std::vector<uint8_t>*>(mapping);
  *size = memory->size();
  ++g_live_views;
  return memory->data();
}
void unmap_view(const uint8_t*) { --g_live_views; }
void close_mapping(void*) {}
const HwMonitorMappingOps kOps = {open_mapping, map_view, unmap_view, close_mapping};

std::vector<HwMonitorGpuValues> records_of(HwMonitorShm& shm) {
  std::vector<HwMonitorGpuValues> records(shm.gpu_count());
  for (uint64_t g = 0; g < records.size(); ++g) {
    FUZZ_CHECK(shm.gpu_name(g, records[g].name));
    for (int v = 0; v < HwMonitorValue_Count; ++v)
      FUZZ_CHECK(shm.value(g, HwMonitorValue(v), &records[g].values[v]));
  }
  char name[128];
  float value;
  FUZZ_CHECK(!shm.gpu_name(records.size(), name));
  FUZZ_CHECK(!shm.value(0, HwMonitorValue_Count, &value));
  return records;
}

bool same_records(const std::vector<HwMonitorGpuValues>& a, const std::vector<HwMonitorGpuValues>& b) {
  if (a.size() != b.size()) return false;
  for (size_t g = 0; g < a.size(); ++g) {
    if (strcmp(a[g].name, b[g].name) != 0) return false;
    // Bit for bit: a block may hold NaN readings.
    if (memcmp(a[g].values, b[g].values, sizeof a[g].values) != 0) return false;
  }
  return true;
}

}  // namespace

// The library's connection is not used here, but its definition names the
// Win32 mapping.
const HwMonitorMappingOps& hw_monitor_win32_mapping_ops() { return kOps; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t signature = (data[0] & 1) ? kKovatuneSignature : kThrustlineSignature;
  uint32_t first_length;
  memcpy(&first_length, data + 1, 4);
  data += 5;
  size -= 5;
  if (first_length > size) first_length = uint32_t(size);
  g_memory.assign(data, data + first_length);
  const uint8_t* rewrite = data + first_length;
  const size_t rewrite_size = size - first_length;

  {
    HwMonitorShm shm(&kOps);
    shm.read(signature);
    const std::vector<HwMonitorGpuValues> before = records_of(shm);

    memcpy(g_memory.data(), rewrite, std::min(rewrite_size, g_memory.size()));
    // A value the new block does not give keeps its reading while the GPU
    // count stays, so the direct parse starts from what the first read kept.
    std::vector<HwMonitorGpuValues> expected = before;
    const HwMonitorParseResult direct = hw_monitor_parse(g_memory.data(), g_memory.size(), signature, &expected);
    const bool ok = shm.read(signature);
    const std::vector<HwMonitorGpuValues> after = records_of(shm);

    FUZZ_CHECK(ok == (direct == HwMonitorParse_Ok));
    if (g_memory.empty() || direct == HwMonitorParse_Closed)
      FUZZ_CHECK(after.empty());
    else if (direct == HwMonitorParse_Ok)
      FUZZ_CHECK(same_records(after, expected));
    else
      FUZZ_CHECK(same_records(after, before));
  }
  FUZZ_CHECK(g_live_views == 0);
  return 0;
}

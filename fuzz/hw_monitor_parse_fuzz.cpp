// The hardware-monitor block parser over any view: the first byte picks the
// tool whose rules apply, the rest is the mapped view.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "hw_monitor_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t signature = (data[0] & 1) ? kKovatuneSignature : kThrustlineSignature;
  // A copy of exactly the view's size, so that a read past it is caught.
  std::vector<uint8_t> view(data + 1, data + size);
  std::vector<HwMonitorGpuValues> gpus;
  const HwMonitorParseResult result = hw_monitor_parse(view.data(), view.size(), signature, &gpus);
  FUZZ_CHECK(hw_monitor_parse_result_text(result) != nullptr);
  if (result != HwMonitorParse_Ok) {
    FUZZ_CHECK(gpus.empty());
    return 0;
  }
  FUZZ_CHECK(gpus.size() <= kHwMonitorMaxGpus);
  for (const HwMonitorGpuValues& gpu : gpus) FUZZ_CHECK(memchr(gpu.name, 0, sizeof gpu.name) != nullptr);
  return 0;
}

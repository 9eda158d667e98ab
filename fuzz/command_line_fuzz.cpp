// The stress-test program's command line: any text, every option applied;
// a numeric option changes its field only when its name is in the text (the
// sanitizers watch the number's reading).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app_state.h"
#include "command_line.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<cAppState> app(new cAppState);
  const std::unique_ptr<cAppState> defaults(new cAppState);
  parseCommandLine(text.c_str(), *app);
  FUZZ_CHECK(app->max_scan_time == defaults->max_scan_time ||
             strstr(text.c_str(), "/max_scan_time=") != nullptr);
  FUZZ_CHECK(app->gpu_sensors_sampling_interval_ms == defaults->gpu_sensors_sampling_interval_ms ||
             strstr(text.c_str(), "/gpu_sensors_sampling_interval_ms=") != nullptr);
  // Options are found by a plain search up to the first NUL.
  FUZZ_CHECK(app->auto_start_scan == (defaults->auto_start_scan || strstr(text.c_str(), "/scan") != nullptr));
  FUZZ_CHECK(app->toon == (defaults->toon || strstr(text.c_str(), "/toon") != nullptr));
  parseCommandLine(nullptr, *app);
  return 0;
}

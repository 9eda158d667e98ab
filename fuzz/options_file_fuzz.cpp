// The options file: any bytes read as "startup_options.xml", every field
// taken, then the settings written and read back: the second read must give
// what the first gave, so the written file is the same again.
#include <cstdint>
#include <memory>
#include <string>

#include "app_state.h"
#include "fuzz_check.h"
#include "startup_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxOptionsFileSize) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<cAppState> first(new cAppState);
  FUZZ_CHECK(applyStartupOptionsText("startup_options.xml", text, *first));
  const std::string written = formatStartupOptions(*first);

  std::unique_ptr<cAppState> second(new cAppState);
  FUZZ_CHECK(applyStartupOptionsText("startup_options.xml", written, *second));
  const std::string rewritten = formatStartupOptions(*second);
  if (rewritten != written) {
    fprintf(stderr, "written:\n%s\nread back and written again:\n%s\n", written.c_str(), rewritten.c_str());
    FUZZ_CHECK(rewritten == written);
  }
  return 0;
}

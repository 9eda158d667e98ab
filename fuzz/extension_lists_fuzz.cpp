// Extension texts split into names: the GPU-information library's list
// (blank-separated, with and without leaving out known names) and the
// plug-ins' list (any white space, a shortest length). The input is a
// length byte for the plug-ins' shortest name, then the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cl_extension_names.h"
#include "extension_list.h"
#include "fuzz_check.h"
#include "ptr_list.h"

namespace {

void check_library_list(const char* text, bool skip_known) {
  PtrList names;
  const int appended = appendExtensionText(names, text, skip_known);
  FUZZ_CHECK(appended >= 0 && unsigned(appended) == names.getCount());
  for (unsigned k = 0; k < names.getCount(); ++k) {
    const char* name = static_cast<const char*>(names.getData(k));
    FUZZ_CHECK(memchr(name, 0, ExtensionName_Size) != nullptr);
    FUZZ_CHECK(name[0] != '\0' && strchr(name, ' ') == nullptr);
    FUZZ_CHECK(extensionListHas(names, name));
    if (skip_known) {
      for (unsigned j = 0; j < k; ++j)
        FUZZ_CHECK(strncmp(name, static_cast<const char*>(names.getData(j)), ExtensionName_Size - 1) != 0);
    }
  }
  for (unsigned k = 0; k < names.getCount(); ++k) delete[] static_cast<char*>(names.getData(k));
}

void check_plugin_list(const char* text, size_t min_length) {
  std::vector<kova_cl::ClText> names;
  kova_cl::split_extension_names(text, min_length, &names);
  for (const kova_cl::ClText& name : names) {
    FUZZ_CHECK(memchr(name.text, 0, kova_cl::kClTextSize) != nullptr);
    const size_t length = strlen(name.text);
    FUZZ_CHECK(length >= 1 && length >= std::min(min_length, kova_cl::kClTextSize - 1));
    FUZZ_CHECK(strpbrk(name.text, " \t\r\n") == nullptr);
  }
  char field[kova_cl::kClTextSize];
  kova_cl::copy_text128(field, text);
  FUZZ_CHECK(memchr(field, 0, sizeof field) != nullptr && strncmp(field, text, sizeof field - 1) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t min_length = data[0] % 8;
  // The runtimes and drivers hand over terminated texts.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  check_library_list(text.c_str(), false);
  check_library_list(text.c_str(), true);
  check_plugin_list(text.c_str(), min_length);
  return 0;
}

#include "plugin_frame.h"

#include <cstdio>
#include <cstring>

namespace kova_frame {

const char kPluginAuthor[] = "KOVA GPU tools team";

void format_build_info(char* out, const char* date, const char* time) {
  std::memset(out, 0, kBuildInfoSize);
  std::snprintf(out, kBuildInfoSize, "BUILD_DATE: [%s] - BUILD_TIME: [%s]", date, time);
}

const char* library_build_info() {
  static char info[kBuildInfoSize];
  // NOTE: compiled into each plug-in, so these are that library's compile
  // date ("Sep 24 2014") and time ("13:05:59").
  format_build_info(info, __DATE__, __TIME__);
  return info;
}

}  // namespace kova_frame

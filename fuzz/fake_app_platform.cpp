// The stress-test program's Windows seam for the fuzz targets: no boxes, a
// fixed clock, no file changes, UTF-16 text in Latin-1, and a module path in
// a folder that cannot exist, so that the application log opens no file and
// drops its lines after formatting them.
#include <cstring>

#include "app_platform.h"

namespace {

int no_message_box(HWND, const char*, const char*, UINT) { return 1; }
void fixed_time(SYSTEMTIME* now) { memset(now, 0, sizeof *now); }
DWORD module_path(char* buffer, DWORD size) {
  const char kPath[] = "/dev/null/kova_torvane.exe";
  if (size < sizeof kPath) return size;
  memcpy(buffer, kPath, sizeof kPath);
  return sizeof kPath - 1;
}
bool no_write(const char*, const char*, size_t) { return false; }
bool no_replace(const char*, const char*) { return false; }
bool no_delete(const char*) { return false; }
RenameResult no_rename(const char*, const char*) { return Rename_Failed; }
// The ANSI code page of a Western system in its first 256 characters.
bool latin1_from_utf16(const char16_t* units, size_t count, char lost_character, std::string* text) {
  text->clear();
  for (size_t i = 0; i < count; ++i) text->push_back(units[i] < 0x100 ? static_cast<char>(units[i]) : lost_character);
  return true;
}
DWORD no_wait(HANDLE, DWORD) { return WAIT_TIMEOUT; }

}  // namespace

AppPlatform g_app_platform = {no_message_box, fixed_time,       module_path,       no_write, no_replace,
                              no_delete,      no_rename,        latin1_from_utf16, no_wait};
const AppPlatform kWin32AppPlatform = g_app_platform;

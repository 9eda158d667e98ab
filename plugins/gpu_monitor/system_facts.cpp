/*
 * Fills a SystemFacts record from the machine through the gpuInfoPlatform layer, with one function
 * per group of facts. clear_system_facts zeroes the whole record. The query functions each set
 * only their own fields: the processor from the registry, memory from the platform and kernel32,
 * and the OS text from version data. Each query blanks its text before any early return, so a
 * failed query leaves an empty string rather than an older value.
 */
#include "system_facts.h"

#include <windows.h>

#include <cstring>

#include "gpu_data.h"
#include "gpuinfo_platform.h"
#include "os_name.h"

// Zeroing the whole record leaves both texts empty and all three numbers at 0.
void clear_system_facts(SystemFacts* facts) { std::memset(facts, 0, sizeof(*facts)); }

void query_cpu_info(SystemFacts* facts) {
  const GpuInfoPlatform& platform = gpuInfoPlatform();
  GpuInfoVersion version = {};
  platform.getVersionEx(&version);
  facts->cpu_name[0] = '\0';
  // Only NT-family systems are asked; elsewhere cpu_mhz keeps its earlier value.
  if (!version.present || version.platformId != VER_PLATFORM_WIN32_NT) return;
  HKEY key = nullptr;
  if (platform.regOpenKey(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", &key) !=
      ERROR_SUCCESS)
    return;
  char name[128] = {};
  DWORD type = 0, size = sizeof(name);
  // size goes in as the buffer's capacity and comes back as the byte count written, which
  // copy_text then uses.
  if (platform.regQueryValue(key, "ProcessorNameString", &type, reinterpret_cast<BYTE*>(name), &size) ==
      ERROR_SUCCESS)
    copy_text(facts->cpu_name, name, size);
  DWORD mhz = 0;
  size = sizeof(mhz);
  if (platform.regQueryValue(key, "~MHz", &type, reinterpret_cast<BYTE*>(&mhz), &size) == ERROR_SUCCESS)
    facts->cpu_mhz = mhz;
  // Reached only once the key is open, since each earlier failure has already returned.
  platform.regCloseKey(key);
}

void query_memory_info(SystemFacts* facts) {
  // Bytes to KB: 17179869184 becomes 16777216.
  facts->total_memory_kb = gpuInfoPlatform().totalPhysicalMemory() >> 10;
  typedef BOOL(WINAPI * InstalledMemoryFn)(PULONGLONG kilobytes);
  // The export is looked up at run time, so where kernel32 lacks it installed_memory_mb is simply
  // left as it was.
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  InstalledMemoryFn installed =
      kernel32 ? reinterpret_cast<InstalledMemoryFn>(
                     reinterpret_cast<void*>(GetProcAddress(kernel32, "GetPhysicallyInstalledSystemMemory")))
               : nullptr;
  ULONGLONG kilobytes = 0;
  // KB to MB: 16777216 becomes 16384.
  if (installed && installed(&kilobytes)) facts->installed_memory_mb = kilobytes >> 10;
}

bool query_os_description(SystemFacts* facts, bool is_64bit_app) {
  const GpuInfoPlatform& platform = gpuInfoPlatform();
  facts->os_description[0] = '\0';
  GpuInfoVersion version = {};
  platform.rtlGetVersion(&version);
  if (!version.present) platform.getVersionEx(&version);
  if (!version.present) return false;
  // A 64-bit build, or a 32-bit process under WOW64, reports 64 bits.
  const int bits = is_64bit_app || platform.isWow64() ? 64 : 32;
  const bool server2003R2 = platform.getSystemMetrics(SM_SERVERR2) != 0;
  char service_pack[128];
  formatOsName(version, bits, server2003R2, facts->os_description, sizeof(facts->os_description), service_pack,
               sizeof(service_pack), OsPackStyle_Parentheses);
  // Success means only that formatOsName produced some text.
  return facts->os_description[0] != '\0';
}

// Processor, memory and operating-system facts of HardwareCaps.

#include <windows.h>
#include <x86intrin.h>

#include <cstring>

#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "os_name.h"

namespace {

const std::uint32_t kCpuVendorIntel[3] = {0x756E6547, 0x49656E69, 0x6C65746E};  // "GenuineIntel"
const std::uint32_t kCpuVendorAmd[3] = {0x68747541, 0x69746E65, 0x444D4163};    // "AuthenticAMD"

bool vendorIs(const std::uint32_t ebxEdxEcx[3], const std::uint32_t vendor[3]) {
    return ebxEdxEcx[0] == vendor[0] && ebxEdxEcx[1] == vendor[1] && ebxEdxEcx[2] == vendor[2];
}

// Extracts the inclusive bit range low..high; for example, bits(0x306C3, 8, 11) is 6.
std::uint32_t bits(std::uint32_t value, int low, int high) {
    return (value >> low) & ((1u << (high - low + 1)) - 1);
}

}  // namespace

bool HardwareCaps::_hasCPUID() { return gpuInfoPlatform().hasCpuid(); }

void HardwareCaps::_cpuid(std::uint32_t leaf, std::uint32_t* eax, std::uint32_t* ebx,
                          std::uint32_t* ecx, std::uint32_t* edx) {
    // Registers start at zero, so a platform that writes nothing yields zeros. Null output
    // pointers are skipped.
    std::uint32_t regs[4] = {0, 0, 0, 0};
    gpuInfoPlatform().cpuid(leaf, regs);
    if (eax) *eax = regs[0];
    if (ebx) *ebx = regs[1];
    if (ecx) *ecx = regs[2];
    if (edx) *edx = regs[3];
}

bool HardwareCaps::_queryCPUInfo() {
    // Without CPUID it returns before touching any field, including memory and the OS name.
    if (!_hasCPUID())
        return false;
    // One core stays the answer for vendors other than the two checked below.
    cpuPhysicalCores = 1;

    std::uint32_t maxLeaf = 0, vendor[3] = {0, 0, 0};
    // EBX, ECX and EDX go to slots 0, 2 and 1, so the vendor array is in EBX, EDX, ECX order,
    // which is the order of the constants above.
    _cpuid(0, &maxLeaf, &vendor[0], &vendor[2], &vendor[1]);
    std::uint32_t maxExtendedLeaf = 0;
    _cpuid(0x80000000u, &maxExtendedLeaf, nullptr, nullptr, nullptr);

    std::uint32_t eax1 = 0, ebx1 = 0, edx1 = 0;
    _cpuid(1, &eax1, &ebx1, nullptr, &edx1);
    // Only the base family is read; the extended family field is not added.
    const std::uint32_t family = bits(eax1, 8, 11);
    const bool hyperThreading = bits(edx1, 28, 28) != 0;
    const std::uint32_t logicalCount = bits(ebx1, 16, 23);

    if (vendorIs(vendor, kCpuVendorIntel)) {
        if (hyperThreading && family != 15)
            cpuPhysicalCores = static_cast<int>(logicalCount);
        if (maxLeaf >= 4) {
            std::uint32_t eax4 = 0;
            _cpuid(4, &eax4, nullptr, nullptr, nullptr);
            // When leaf 4 exists it replaces the leaf 1 count with EAX[31:26] + 1; a field of 3
            // gives 4 cores.
            cpuPhysicalCores = static_cast<int>(bits(eax4, 26, 31)) + 1;
        }
    } else if (vendorIs(vendor, kCpuVendorAmd)) {
        if (maxExtendedLeaf >= 0x80000008u) {
            std::uint32_t ecx8 = 0;
            _cpuid(0x80000008u, nullptr, nullptr, &ecx8, nullptr);
            // ECX[7:0] + 1; a field of 7 gives 8 cores.
            cpuPhysicalCores = static_cast<int>(ecx8 & 0xFF) + 1;
        }
    }

    _queryCPUName(cpuName);
    // Truncating division; 16 GiB gives 16777216 KB.
    totalPhysicalMemoryKB = static_cast<std::uint32_t>(gpuInfoPlatform().totalPhysicalMemory() / 1024);
    cpuLogicalProcessors = gpuInfoPlatform().numberOfProcessors();
    _queryOSName();
    return true;
}

void HardwareCaps::_queryCPUName(char* text) {
    if (!text)
        return;
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    GpuInfoVersion version;
    platform.getVersionEx(&version);
    // "n.a" is written first and stays when the system is not NT or the key or value is missing.
    std::strcpy(text, "n.a");
    if (!version.present || version.platformId != VER_PLATFORM_WIN32_NT)
        return;

    HKEY key = nullptr;
    if (platform.regOpenKey(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                            &key) != ERROR_SUCCESS)
        return;
    // 257 bytes with 256 offered, so the terminator written at the clamped size always fits; text
    // is then cut to 128 bytes.
    char value[257] = {};
    DWORD size = 256;
    DWORD type = 0;
    if (platform.regQueryValue(key, "ProcessorNameString", &type,
                               reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS) {
        value[size < 256 ? size : 256] = '\0';
        copyText(text, 128, value);
    }
    platform.regCloseKey(key);
}

// Prefers rtlGetVersion because GetVersionEx can report an older version. The system counts as
// 64-bit when the process is 64-bit or runs under WOW64.
void HardwareCaps::_queryOSName() {
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    osName[0] = '\0';
    GpuInfoVersion version;
    platform.rtlGetVersion(&version);
    if (!version.present)
        platform.getVersionEx(&version);
    if (!version.present)
        return;
    const int bitness = platform.processBits() == 64 || platform.isWow64() ? 64 : 32;
    const bool server2003R2 = platform.getSystemMetrics(SM_SERVERR2) != 0;
    formatOsName(version, bitness, server2003R2, osName, sizeof osName, osServicePack,
                 sizeof osServicePack);
}

// Pins the thread to processor 0 so both TSC reads come from one processor, then spins for one
// second of performance-counter ticks. The TSC delta divided by a million is MHz, so 3.5e9 ticks
// gives 3500.
std::uint32_t HardwareCaps::_queryCPUSpeed() {
    HANDLE thread = GetCurrentThread();
    const DWORD_PTR previousMask = SetThreadAffinityMask(thread, 1);

    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    const unsigned long long tscStart = __rdtsc();
    QueryPerformanceCounter(&now);
    const unsigned long long end =
        static_cast<unsigned long long>(now.QuadPart) + static_cast<unsigned long long>(frequency.QuadPart);
    do {
        QueryPerformanceCounter(&now);
    } while (static_cast<unsigned long long>(now.QuadPart) < end);
    const unsigned long long tscEnd = __rdtsc();

    // The thread goes back to the processors it was allowed before.
    if (previousMask != 0)
        SetThreadAffinityMask(thread, previousMask);
    return static_cast<std::uint32_t>((tscEnd - tscStart) / 1000000ull);
}

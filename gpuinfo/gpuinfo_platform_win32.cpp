// The Win32 implementation of the library's platform table.

#include <cpuid.h>
#include <windows.h>

#include <cstring>

#include "gpuinfo_platform.h"

namespace {

// EnumDisplayDevicesA needs cb set to the structure size before each call; with a null device name
// it lists the adapters themselves, index by index, until it returns FALSE.
BOOL win32EnumDisplayDevices(DWORD index, DISPLAY_DEVICEA* device) {
    device->cb = sizeof(*device);
    return EnumDisplayDevicesA(nullptr, index, device, 0);
}

// KEY_READ keeps every key opened through the table read-only; the result is the Win32 error code,
// ERROR_SUCCESS on success.
LONG win32RegOpenKey(HKEY root, const char* subKey, HKEY* key) {
    return RegOpenKeyExA(root, subKey, 0, KEY_READ, key);
}

LONG win32RegQueryValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
    return RegQueryValueExA(key, name, nullptr, type, data, size);
}

LONG win32RegCloseKey(HKEY key) { return RegCloseKey(key); }

bool win32HasCpuid() {
    // NOTE: every processor that runs this build has CPUID; __get_cpuid_max
    // answers 0 where the instruction is missing.
    return __get_cpuid_max(0, nullptr) != 0;
}

// Sub-leaf 0 is always passed, so a leaf with sub-leaves reports only its first; the registers
// land in EAX, EBX, ECX, EDX order.
void win32Cpuid(std::uint32_t leaf, std::uint32_t regs[4]) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
}

// dwLength must be set before GlobalMemoryStatusEx; a failed call yields 0 bytes.
std::uint64_t win32TotalPhysicalMemory() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    return status.ullTotalPhys;
}

DWORD win32NumberOfProcessors() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

// The fields that OSVERSIONINFOEXA and OSVERSIONINFOEXW share.
template <typename Info>
void copyVersionNumbers(GpuInfoVersion* version, const Info& info) {
    // Copies only the numeric fields; the service-pack text differs in character width between the
    // two structures, so each caller copies it itself.
    version->present = true;
    version->platformId = info.dwPlatformId;
    version->major = info.dwMajorVersion;
    version->minor = info.dwMinorVersion;
    version->build = info.dwBuildNumber;
    version->productType = info.wProductType;
}

void win32GetVersionEx(GpuInfoVersion* version) {
    // Zeroing the result first leaves present false when both calls fail.
    std::memset(version, 0, sizeof *version);
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    BOOL ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    // When the call rejects the extended structure size it is retried with the base OSVERSIONINFOA
    // size; the buffer is zeroed again first, so productType then reads 0 because the base
    // structure does not cover it.
    if (!ok) {
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    }
    if (!ok)
        return;
    copyVersionNumbers(version, info);
    // Both buffers hold 128 characters, so the whole text is copied and the last byte forced to
    // '\0'.
    static_assert(sizeof version->servicePack == sizeof info.szCSDVersion, "service-pack text");
    std::memcpy(version->servicePack, info.szCSDVersion, sizeof version->servicePack);
    version->servicePack[sizeof version->servicePack - 1] = '\0';
}

typedef LONG(WINAPI* RtlGetVersionFn)(OSVERSIONINFOEXW*);

void win32RtlGetVersion(GpuInfoVersion* version) {
    std::memset(version, 0, sizeof *version);
    // RtlGetVersion is looked up at run time in the already-loaded ntdll; without it, or when it
    // returns a nonzero status, present stays false.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    RtlGetVersionFn rtlGetVersion =
        ntdll ? reinterpret_cast<RtlGetVersionFn>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    if (!rtlGetVersion)
        return;
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (rtlGetVersion(&info) != 0)
        return;
    copyVersionNumbers(version, info);
    // The -1 length converts the text up to and including its terminator into the ANSI code page;
    // the forced '\0' below covers a text cut at 128 bytes.
    WideCharToMultiByte(CP_ACP, 0, info.szCSDVersion, -1, version->servicePack,
                        sizeof version->servicePack, nullptr, nullptr);
    version->servicePack[sizeof version->servicePack - 1] = '\0';
}

// Pointer width of this build: 4-byte pointers give 32, 8-byte pointers give 64.
int win32ProcessBits() { return static_cast<int>(sizeof(void*) * 8); }

typedef BOOL(WINAPI* IsWow64ProcessFn)(HANDLE, PBOOL);

bool win32IsWow64() {
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    IsWow64ProcessFn isWow64Process =
        kernel32 ? reinterpret_cast<IsWow64ProcessFn>(
                       reinterpret_cast<void*>(GetProcAddress(kernel32, "IsWow64Process")))
                 : nullptr;
    // The && order reads wow64 only after a successful call; a missing IsWow64Process export or a
    // failed call both give false.
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

int win32GetSystemMetrics(int index) { return GetSystemMetrics(index); }

HMODULE win32LoadLibrary(const char* name) { return LoadLibraryA(name); }

FARPROC win32GetProcAddress(HMODULE module, const char* name) {
    return GetProcAddress(module, name);
}

BOOL win32FreeLibrary(HMODULE module) { return FreeLibrary(module); }

HDC win32CreateDC(const char* driver, const char* device) {
    return CreateDCA(driver, device, nullptr, nullptr);
}

int win32ExtEscape(HDC dc, int code, int inSize, const char* in, int outSize, char* out) {
    return ExtEscape(dc, code, inSize, in, outSize, out);
}

BOOL win32DeleteDC(HDC dc) { return DeleteDC(dc); }

// Positional initialisation: the entries must stay in the member order of GpuInfoPlatform, because
// two swapped entries of the same function type would still compile.
const GpuInfoPlatform kWin32Platform = {
    win32EnumDisplayDevices,
    win32RegOpenKey,
    win32RegQueryValue,
    win32RegCloseKey,
    win32HasCpuid,
    win32Cpuid,
    win32TotalPhysicalMemory,
    win32NumberOfProcessors,
    win32GetVersionEx,
    win32RtlGetVersion,
    win32ProcessBits,
    win32IsWow64,
    win32GetSystemMetrics,
    win32LoadLibrary,
    win32GetProcAddress,
    win32FreeLibrary,
    win32CreateDC,
    win32ExtEscape,
    win32DeleteDC,
};

// Points at the Win32 table until an override replaces it.
const GpuInfoPlatform* g_platform = &kWin32Platform;

}  // namespace

const GpuInfoPlatform& gpuInfoPlatform() { return *g_platform; }

const GpuInfoPlatform& gpuInfoWin32Platform() { return kWin32Platform; }

// Each override remembers the table it replaced, so nested overrides restore correctly only when
// destroyed in reverse order of creation; the table passed in must outlive the override.
GpuInfoPlatformOverride::GpuInfoPlatformOverride(const GpuInfoPlatform& platform)
    : previous(g_platform) {
    g_platform = &platform;
}

GpuInfoPlatformOverride::~GpuInfoPlatformOverride() { g_platform = previous; }

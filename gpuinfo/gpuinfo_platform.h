#pragma once
// The Windows facilities of the library that tests must vary: the display
// device list, registry values, CPUID, version queries, module loading and
// the display-driver escape. The product fills the table once with the Win32
// implementation; tests swap in fakes with GpuInfoPlatformOverride.

#include <windows.h>
#include <cstdint>

struct GpuInfoVersion {
    bool present;                                       // false: the query is not available
    DWORD platformId;
    DWORD major;
    DWORD minor;
    DWORD build;
    char servicePack[128];
    BYTE productType;                                   // 1 workstation
};

struct GpuInfoPlatform {
    // Display devices (EnumDisplayDevicesA with no device name).
    BOOL (*enumDisplayDevices)(DWORD index, DISPLAY_DEVICEA* device);

    // Registry, read-only.
    LONG (*regOpenKey)(HKEY root, const char* subKey, HKEY* key);
    LONG (*regQueryValue)(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
    LONG (*regCloseKey)(HKEY key);

    // Processor.
    bool (*hasCpuid)();
    void (*cpuid)(std::uint32_t leaf, std::uint32_t regs[4]);   // EAX, EBX, ECX, EDX
    std::uint64_t (*totalPhysicalMemory)();             // bytes
    DWORD (*numberOfProcessors)();

    // Operating system.
    void (*getVersionEx)(GpuInfoVersion* version);      // GetVersionExA
    void (*rtlGetVersion)(GpuInfoVersion* version);     // ntdll RtlGetVersion
    // The system is 64-bit when this process is (a 64-bit process runs on a
    // 64-bit system only) or when it is a 32-bit process under WOW64.
    int (*processBits)();                               // 32 or 64: this build's pointer width
    bool (*isWow64)();                                  // IsWow64Process: false in a 64-bit process
    int (*getSystemMetrics)(int index);

    // Modules: the driver back ends load their libraries by name through these.
    HMODULE (*loadLibrary)(const char* name);
    FARPROC (*getProcAddress)(HMODULE module, const char* name);
    BOOL (*freeLibrary)(HMODULE module);

    // Display-driver escape of the "DISPLAY" device context.
    HDC (*createDC)(const char* driver, const char* device);
    int (*extEscape)(HDC dc, int code, int inSize, const char* in, int outSize, char* out);
    BOOL (*deleteDC)(HDC dc);
};

// The table in force; the Win32 one unless a test installed another.
const GpuInfoPlatform& gpuInfoPlatform();

// The Win32 implementation, for fakes that forward what they do not change.
const GpuInfoPlatform& gpuInfoWin32Platform();

// Installs a table for the lifetime of the object, then restores the old one.
class GpuInfoPlatformOverride {
public:
    explicit GpuInfoPlatformOverride(const GpuInfoPlatform& platform);
    ~GpuInfoPlatformOverride();

    GpuInfoPlatformOverride(const GpuInfoPlatformOverride&) = delete;
    GpuInfoPlatformOverride& operator=(const GpuInfoPlatformOverride&) = delete;

private:
    const GpuInfoPlatform* previous;
};

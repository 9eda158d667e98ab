#pragma once
// A machine for the library's platform table: display devices, registry
// values, CPUID leaves and version answers chosen by a test. Installing it
// swaps the whole table; anything a test does not set reads as absent.

#include <windows.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gpuinfo_platform.h"

struct FakeRegistryValue {
    DWORD type;
    std::vector<BYTE> data;
};

class FakeMachine {
public:
    FakeMachine();
    ~FakeMachine();

    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    // A display device; key is its DeviceKey (may be empty).
    void addDisplay(const char* deviceId, const char* deviceString, const char* deviceName = "\\\\.\\DISPLAY1",
                    const char* deviceKey = "");

    // Registry values under HKEY_LOCAL_MACHINE (paths compare without case).
    void setString(const std::string& path, const std::string& name, const std::string& value);
    void setUtf16Binary(const std::string& path, const std::string& name, const std::string& value);
    void setDword(const std::string& path, const std::string& name, std::uint32_t value);
    void setQword(const std::string& path, const std::string& name, std::uint64_t value);

    void setCpuid(std::uint32_t leaf, std::uint32_t eax, std::uint32_t ebx, std::uint32_t ecx,
                  std::uint32_t edx);

    bool hasCpuid = true;
    std::uint64_t memoryBytes = 0;
    DWORD processors = 1;
    GpuInfoVersion versionEx = {};
    GpuInfoVersion rtlVersion = {};
    int processBits = 32;                               // the process's own width
    bool wow64 = false;
    int serverR2Metric = 0;

    // Set a version answer in one go.
    static GpuInfoVersion version(DWORD platform, DWORD major, DWORD minor, DWORD build,
                                  const char* servicePack, BYTE productType);

    std::vector<DISPLAY_DEVICEA> displays;
    // A display list that never ends: every index past the list answers
    // with its last device (up to kEndlessDisplayGuard, so that a loop that
    // fails to stop ends the test rather than hanging it).
    bool repeatLastDisplay = false;
    static const DWORD kEndlessDisplayGuard = 100000;
    DWORD highestDisplayIndex = 0;                      // highest index asked for
    std::map<std::string, std::map<std::string, FakeRegistryValue>> registry;
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> cpuidLeaves;
    std::vector<std::string> openKeys;                  // index + 1 is the HKEY handed out
    int openKeyCount = 0;                               // keys open right now

private:
    GpuInfoPlatformOverride* override_;
};

// Over a fake machine: its loader reaches the real files, so a simulated
// driver beside the test is found.
class RealDriverFiles {
public:
    RealDriverFiles();
    ~RealDriverFiles();

    RealDriverFiles(const RealDriverFiles&) = delete;
    RealDriverFiles& operator=(const RealDriverFiles&) = delete;

private:
    GpuInfoPlatform table;
    std::unique_ptr<GpuInfoPlatformOverride> override_;
};

#pragma once
// The capabilities of the machine and of the library's hidden OpenGL
// context, one per Probixnm::RenderWindow. init() runs the detection
// sequence: display adapters, processor and operating system, the NVIDIA and
// AMD back ends, then the Intel and S3 adapters.

#include <windows.h>
#include <cstdint>

#include "gpu_info.h"
#include "ptr_list.h"

// The AMD Display Library's adapter record; declared by the AMD back end.
struct AdlAdapterInfo;

enum VendorKind {
    VendorKind_None = 0,                                // no primary adapter (vendor id -1)
    VendorKind_Nvidia = 1,                              // 0x10DE
    VendorKind_Amd = 2,                                 // 0x1002
    VendorKind_S3 = 3,                                  // 0x5333
    VendorKind_Intel = 4,                               // 0x8086
    VendorKind_Other = 5
};

enum {
    PciVendor_Nvidia = 0x10DE,
    PciVendor_Amd = 0x1002,
    PciVendor_S3 = 0x5333,
    PciVendor_Intel = 0x8086
};

enum {
    HardwareCaps_MaxDisplayAdapters = 25,
    HardwareCaps_MaxNvDisplayHandles = 128,
    HardwareCaps_MaxNvGpuHandles = 64,
    HardwareCaps_NoAdapterSlot = 1000
};

struct DisplayAdapterEntry {
    char DeviceID[128];
    char DeviceString[128];
    char DeviceName[128];
#ifdef GPUINFO_MONITOR_BUILD
    char DeviceKey[128];                                // the display device's registry key
#endif
};

class HardwareCaps {
public:
    HardwareCaps();
    ~HardwareCaps();

    HardwareCaps(const HardwareCaps&) = delete;
    HardwareCaps& operator=(const HardwareCaps&) = delete;

    // [SECTION] Lifecycle
    void _initMembers();
    bool init();
    bool release();
    bool _freeGpuList();

    // [SECTION] Queries
    bool hasGLExtension(const char* name) const;
    int getVendorKind() const { return vendorKind; }
    int getGLVersionMajor() const { return glMajor; }
    int getGLVersionMinor() const { return glMinor; }
    int getMaxTextureSize() const { return maxTextureSize; }
    int getMaxViewportSize() const { return maxViewportSize; }
    const char* getCPUName() const { return cpuName; }
    const char* getOSName() const { return osName; }
    bool isPrimaryAdapterFound() const { return primaryAdapterFound != 0; }
    int getPrimaryVendorId() const { return primaryVendorId; }
    int getPrimaryDeviceId() const { return primaryDeviceId; }
    int getPrimarySubVendorId() const { return primarySubVendorId; }
    const char* getAdapterDeviceString(unsigned i) const;

    // [SECTION] System facts
    bool _queryCPUInfo();
    bool _hasCPUID();
    void _cpuid(std::uint32_t leaf, std::uint32_t* eax, std::uint32_t* ebx,
                std::uint32_t* ecx, std::uint32_t* edx);
    void _queryCPUName(char* text);                     // at least 128 characters
    void _queryOSName();
    std::uint32_t _queryCPUSpeed();                     // MHz

    // [SECTION] GPU database
    int findGpuDbEntry(int vendor, int device) const;
    const char* getGpuDbFullName(int vendor, int row) const;
    const char* getGpuDbCodename(int vendor, int row) const;
    int getGpuDbTDP(int vendor, int row) const;
    int getGpuDbUnifiedShaders(int vendor, int row) const;
    int getGpuDbTMUs(int vendor, int row) const;
    int getGpuDbROPs(int vendor, int row) const;
    int findPrimaryGpuDbEntry() const;
    const char* getPrimaryGpuDbFullName(int row) const;

    // [SECTION] Display adapters and driver details
    // Positions of the four-digit groups in PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr.
    static constexpr unsigned kPciVendorPos = 8;
    static constexpr unsigned kPciDevicePos = 17;
    static constexpr unsigned kPciSubDevicePos = 29;
    static constexpr unsigned kPciSubVendorPos = 33;
    // raw receives the group's four characters as they stand, with no
    // terminator; raw and value may be null.
    static constexpr unsigned kPciRawChars = 4;
    typedef char PciRawChars[kPciRawChars];
    static bool parsePCIVendorId(const char* text, PciRawChars* raw, int* value);
    static bool parsePCIDeviceId(const char* text, PciRawChars* raw, int* value);
    static bool parsePCISubDeviceId(const char* text, PciRawChars* raw, int* value);
    static bool parsePCISubVendorId(const char* text, PciRawChars* raw, int* value);
    void _queryDisplayAdapters();
    bool _addIntelS3GPUs();
    bool _queryGpuDriverInfo(GpuInfo* record);
#ifdef GPUINFO_MONITOR_BUILD
    // First display-adapter row (but skipRow) whose ids match; a subsystem
    // id of 0 on either side matches any. HardwareCaps_NoAdapterSlot for none.
    int findAdapterSlot(int vendor, int device, int subVendor, int subDevice, int skipRow) const;
    // Ties the record to its display-adapter row (not *skipRow, which then
    // becomes the matched row) and reads its driver details from that
    // row's registry key.
    void matchAdapterSlot(GpuInfo* record, int* skipRow);
    int getGpuDbVertexUnits(int vendor, int row) const;
    int getGpuDbPixelUnits(int vendor, int row) const;
#endif

    // [SECTION] NVIDIA back end (nvidia_backend.cpp)
    void NVAPI_Init();
    bool NVAPI_ReadGpuTemperatures(GpuInfo* record);
    bool NVAPI_ReadGpuUsages(GpuInfo* record);
    bool NVAPI_ReadFanSpeed(GpuInfo* record);
    bool NVAPI_ReadPCIIdentifiers(GpuInfo* record);
    bool NVAPI_ReadMemoryType(GpuInfo* record);
    bool NVAPI_ReadPstateTable(GpuInfo* record);
    bool NVAPI_ReadLimitingPolicies(GpuInfo* record);
    bool NVAPI_ReadPstate(unsigned i, int n, int* id, float* gpuMHz, float* memMHz,
                          float* shaderMHz, float* volts);
    bool NVAPI_ReadCurrentPstate(unsigned i, int* id, float* gpuMHz, float* memMHz,
                                 float* shaderMHz, float* volts);
    bool NVAPI_ReadPstate20(unsigned i, int n, int* id, float* gpuMHz, float* memMHz,
                            float* shaderMHz, float* volts);
    bool NVAPI_ReadCurrentPstate20(unsigned i, int* id, float* gpuMHz, float* memMHz,
                                   float* shaderMHz, float* volts);
    bool NVAPI_ReadGpuVoltage(unsigned i, float* volts);
    bool NVAPI_ReadClockFrequencies(unsigned i, int clockType, float* gpuMHz, float* memMHz);
    bool NVAPI_ReadPowerChannel(unsigned i, float* percent, float* milliwatts);
    bool NVAPI_ReadPowerPolicies(unsigned i, float* minPercent, float* min2,
                                 float* maxPercent, float* max2,
                                 float* defaultPercent, float* default2);
    bool NVAPI_ReadPowerLimit(unsigned i, float* percent, float* milliwatts);
#ifdef GPUINFO_MONITOR_BUILD
    bool NVAPI_ReadMemoryUsage(GpuInfo* record);
    bool NVAPI_ReadIRQ(GpuInfo* record);
#endif
    int getNumNvLogicalGPUs() const { return static_cast<int>(nvNumLogicalGpus); }

    // [SECTION] AMD back end (amd_backend.cpp)
    bool ATI_Init();
    bool ATI_Release();
    bool AMD_Display_Library_Init();
    bool AMD_Display_Library_Release();
    bool AMD_Display_Library_ReadGpuTemperature(GpuInfo* record);
    bool AMD_Display_Library_ReadFanSpeed(GpuInfo* record);
    bool AMD_Display_Library_ReadGpuUsage(GpuInfo* record);
    bool AMD_Display_Library_ReadCurrentActivity(GpuInfo* record, int* level, float* engineMHz,
                                                 float* memoryMHz, float* volts);
    bool AMD_Display_Library_ReadPerfLevels(GpuInfo* record);
    int getAtiMultiGPUAdapters() const { return atiMultiGPUAdapters; }

    // [SECTION] Fields
    // 1. Vendor of the primary display adapter.
    int vendorKind;                                     // VendorKind

    // 2-3. OpenGL texts, version and limits.
    char glVendor[256];
    char glRenderer[256];
    int glMajor;
    int glMinor;
    int maxTextureSize;
    int maxViewportSize;

    // 4. Processor, memory and operating system.
    char cpuName[128];
    int cpuPhysicalCores;
    std::uint32_t cpuLogicalProcessors;
    std::uint32_t cpuSpeedMHz;                          // MHz, 0 until measured
    std::uint32_t totalPhysicalMemoryKB;                // KB
    char osName[128];
    char osServicePack[128];

    // 5. Display adapters.
    DisplayAdapterEntry displayAdapters[HardwareCaps_MaxDisplayAdapters];
    BYTE primaryAdapterFound;
    char primaryDeviceString[256];
    char primaryDeviceID[256];
    int primaryVendorId;                                // -1 when absent
    int primaryDeviceId;
    int primarySubVendorId;
    int primarySubDeviceId;

    // 6. NVAPI state.
    NvDisplayHandle nvDisplayHandles[HardwareCaps_MaxNvDisplayHandles];
    NvPhysicalGpuHandle nvPhysicalGpus[HardwareCaps_MaxNvGpuHandles];
    NvLogicalGpuHandle nvLogicalGpus[HardwareCaps_MaxNvGpuHandles];
    std::uint32_t nvNumDisplayHandles;
    std::uint32_t nvNumPhysicalGpus;
    std::uint32_t nvNumLogicalGpus;
    char nvAdapterString[128];
    char nvBuildBranch[128];
    std::uint32_t nvDriverVersion;                      // driver version times 100

    // 7. OpenGL and WGL extension names (128-byte buffers owned here).
    PtrList extensionNames;
    int numGLExtensions;
    int numWGLExtensions;

    // 8. AMD state.
    HMODULE adlModule;
    AdlAdapterInfo* adlAdapterInfo;                     // one C-heap block
    int adlNumAdapters;
    int atiMultiGPUAdapters;

    // 9. Context parameters.
    int colourBits;
    int depthBits;
    int stencilBits;
    HWND window;
    HDC deviceContext;
    HGLRC glContext;
    BYTE started;
};

#ifdef GPUINFO_MONITOR_BUILD
// Ties the record to display-adapter row slot: the slot and the row's four texts.
void copyAdapterSlot(GpuInfo* record, int slot, const DisplayAdapterEntry& row);
#endif

// Vendor kind of a primary PCI vendor id.
int vendorKindFromPciVendor(int vendorId);

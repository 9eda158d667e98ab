// The AMD Display Library's records and entry-point signatures, declared once
// for the AMD back end and for our simulated library. Only the fields the back
// end reads are named with care; the rest keep the driver's layout so that
// every record has the size the driver expects.
#pragma once

#include <cstddef>
#include <cstdint>

// NOTE: the adapter record keeps a global name because HardwareCaps holds a
// pointer to it through a forward declaration.
struct AdlAdapterInfo {
    int32_t size;                                   // input: sizeof(AdlAdapterInfo) in each record
    int32_t adapterIndex;
    char udid[256];                                 // PCI_VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv...
    int32_t busNumber;
    int32_t deviceNumber;
    int32_t functionNumber;
    int32_t vendorId;                               // decimal 1002 for AMD
    char adapterName[256];
    char displayName[256];
    int32_t present;
    int32_t exists;
    char driverPath[256];
    char driverPathExt[256];
    char pnpString[256];
    int32_t osDisplayIndex;
};

namespace adl {

using AdapterInfo = ::AdlAdapterInfo;

constexpr int kOk = 0;                              // ADL_OK: every other status is a failure
// NOTE: the driver reports vendor 0x1002 as the decimal number 1002.
constexpr int kVendorAmd = 1002;
constexpr int kSpeedTypePercent = 1;
constexpr int kSpeedTypeRpm = 2;
constexpr int kTextSize = 256;                      // every fixed text of the records

struct Temperature {                                // Overdrive 5
    int32_t size;
    int32_t millidegrees;
};

struct FanSpeedValue {                              // Overdrive 5
    int32_t size;
    int32_t speedType;                              // kSpeedTypePercent or kSpeedTypeRpm
    int32_t fanSpeed;
    int32_t flags;
};

struct PmActivity {                                 // Overdrive 5 current activity
    int32_t size;
    int32_t engineClock;                            // 10 kHz units
    int32_t memoryClock;                            // 10 kHz units
    int32_t vddcMillivolts;
    int32_t activityPercent;
    int32_t currentPerformanceLevel;
    int32_t currentBusSpeed;
    int32_t currentBusLanes;
    int32_t maximumBusLanes;
    int32_t reserved;
};

struct ParameterRange {
    int32_t min;
    int32_t max;
    int32_t step;
};

struct OdParameters {                               // Overdrive 5
    int32_t size;
    int32_t numberOfPerformanceLevels;
    int32_t activityReportingSupported;
    int32_t discretePerformanceLevels;
    int32_t reserved;
    ParameterRange engineClock;
    ParameterRange memoryClock;
    ParameterRange vddc;
};

struct OdPerformanceLevel {
    int32_t engineClock;                            // 10 kHz units
    int32_t memoryClock;                            // 10 kHz units
    int32_t vddcMillivolts;
};

// Variable-sized: a header followed by `levels` records. Allocate
// performanceLevelsSize(levels) bytes and set `size` to the same value.
struct OdPerformanceLevels {
    int32_t size;
    int32_t reserved;
    OdPerformanceLevel levels[1];
};

constexpr size_t performanceLevelsSize(int levels) {
    return offsetof(OdPerformanceLevels, levels) +
           sizeof(OdPerformanceLevel) * static_cast<size_t>(levels);
}

// Level k of a record allocated with performanceLevelsSize.
inline OdPerformanceLevel* levelAt(OdPerformanceLevels* record, int k) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(record);
    return reinterpret_cast<OdPerformanceLevel*>(bytes + performanceLevelsSize(k));
}

struct Od6FanSpeedInfo {
    int32_t speedType;                              // input: kSpeedTypePercent or kSpeedTypeRpm
    int32_t fanSpeedPercent;
    int32_t fanSpeedRpm;
    int32_t minRpm;
    int32_t maxRpm;
};

struct Od6CurrentStatus {
    int32_t engineClock;                            // 10 kHz units
    int32_t memoryClock;                            // 10 kHz units
    int32_t activityPercent;
    int32_t currentPerformanceLevel;
    int32_t currentBusSpeed;
    int32_t currentBusLanes;
    int32_t maximumBusLanes;
    int32_t extValue;
    int32_t extMask;
};

// Overdrive 6 thermal controller: which readings the board offers.
constexpr int kOd6ThermalCapTemperature = 1 << 0;
constexpr int kOd6ThermalCapFanSpeed = 1 << 1;
constexpr int kOd6ThermalCapFanPercentRead = 1 << 8;
constexpr int kOd6ThermalCapFanRpmRead = 1 << 10;
// Overdrive 6 fan speed asked in both units at once.
constexpr int kSpeedTypePercentAndRpm = kSpeedTypePercent | kSpeedTypeRpm;

struct Od6ThermalControllerCaps {
    int32_t capabilities;                           // kOd6ThermalCap* bits
    int32_t fanMinPercent;
    int32_t fanMaxPercent;
    int32_t fanMinRpm;
    int32_t fanMaxRpm;
    int32_t extValue;
    int32_t extMask;
};

struct Od6Capabilities {
    int32_t capabilities;
    int32_t supportedStates;
    int32_t numberOfPerformanceLevels;
    ParameterRange engineClockRange;
    ParameterRange memoryClockRange;
    int32_t extValue;
    int32_t extMask;
};

struct Od6PowerControlInfo {
    int32_t minValue;
    int32_t maxValue;
    int32_t stepValue;
    int32_t extValue;
    int32_t extMask;
};

struct MemoryInfo {
    int64_t memorySizeBytes;
    char memoryType[kTextSize];
    int64_t memoryBandwidth;
};

// The driver allocates the records it hands back through this callback.
// NOTE: the callback is __stdcall while the library's own exports are __cdecl.
typedef void*(__stdcall* MallocCallback)(int size);

typedef int (*MainControlCreate)(MallocCallback callback, int enumerateConnectedAdapters);
typedef int (*MainControlDestroy)();
typedef int (*MainControlRefresh)();
typedef int (*AdapterNumberOfAdaptersGet)(int* count);
typedef int (*AdapterAdapterInfoGet)(AdapterInfo* records, int bytes);
typedef int (*AdapterActiveGet)(int adapterIndex, int* active);
typedef int (*OverdriveCaps)(int adapterIndex, int* supported, int* enabled, int* version);
typedef int (*AdapterMemoryInfoGet)(int adapterIndex, MemoryInfo* info);
typedef int (*Overdrive5TemperatureGet)(int adapterIndex, int thermalController,
                                        Temperature* temperature);
typedef int (*Overdrive5FanSpeedGet)(int adapterIndex, int thermalController, FanSpeedValue* speed);
typedef int (*Overdrive5OdParametersGet)(int adapterIndex, OdParameters* parameters);
typedef int (*Overdrive5OdPerformanceLevelsGet)(int adapterIndex, int defaultLevels,
                                                OdPerformanceLevels* levels);
typedef int (*Overdrive5CurrentActivityGet)(int adapterIndex, PmActivity* activity);
typedef int (*Overdrive6FanSpeedGet)(int adapterIndex, Od6FanSpeedInfo* speed);
typedef int (*Overdrive6TemperatureGet)(int adapterIndex, int* millidegrees);
typedef int (*Overdrive6CurrentStatusGet)(int adapterIndex, Od6CurrentStatus* status);
typedef int (*Overdrive6ThermalControllerCaps)(int adapterIndex, Od6ThermalControllerCaps* caps);
typedef int (*Overdrive6CapabilitiesGet)(int adapterIndex, Od6Capabilities* caps);
typedef int (*Overdrive6StateInfoGet)(int adapterIndex, int stateType, void* stateInfo);
typedef int (*Overdrive6PowerControlCaps)(int adapterIndex, int* supported);
typedef int (*Overdrive6PowerControlInfoGet)(int adapterIndex, Od6PowerControlInfo* info);
typedef int (*Overdrive6PowerControlGet)(int adapterIndex, int* current, int* defaultValue);

// The byte positions the back end relies on, checked on both targets.
static_assert(sizeof(AdapterInfo) == 1572, "adapter record size");
static_assert(offsetof(AdapterInfo, adapterIndex) == 4, "adapter index");
static_assert(offsetof(AdapterInfo, udid) == 8, "UDID text");
static_assert(offsetof(AdapterInfo, busNumber) == 264, "bus number");
static_assert(offsetof(AdapterInfo, vendorId) == 276, "vendor id");
static_assert(offsetof(AdapterInfo, adapterName) == 280, "adapter name");
static_assert(offsetof(AdapterInfo, present) == 792, "present word");
static_assert(offsetof(AdapterInfo, exists) == 796, "exists word");
static_assert(sizeof(Temperature) == 8, "OD5 temperature size");
static_assert(offsetof(Temperature, millidegrees) == 4, "OD5 temperature");
static_assert(sizeof(FanSpeedValue) == 16, "OD5 fan speed size");
static_assert(offsetof(FanSpeedValue, speedType) == 4, "OD5 fan speed type");
static_assert(offsetof(FanSpeedValue, fanSpeed) == 8, "OD5 fan speed");
static_assert(sizeof(PmActivity) == 40, "OD5 activity size");
static_assert(offsetof(PmActivity, engineClock) == 4, "OD5 engine clock");
static_assert(offsetof(PmActivity, memoryClock) == 8, "OD5 memory clock");
static_assert(offsetof(PmActivity, vddcMillivolts) == 12, "OD5 core voltage");
static_assert(offsetof(PmActivity, activityPercent) == 16, "OD5 activity percent");
static_assert(offsetof(PmActivity, currentPerformanceLevel) == 20, "OD5 current level");
static_assert(sizeof(OdParameters) == 56, "OD5 parameters size");
static_assert(offsetof(OdParameters, numberOfPerformanceLevels) == 4, "OD5 level count");
static_assert(offsetof(OdPerformanceLevels, levels) == 8, "OD5 levels header");
static_assert(sizeof(OdPerformanceLevel) == 12, "OD5 level size");
static_assert(performanceLevelsSize(3) == 44, "three OD5 levels");
static_assert(sizeof(Od6FanSpeedInfo) == 20, "OD6 fan speed size");
static_assert(offsetof(Od6FanSpeedInfo, fanSpeedPercent) == 4, "OD6 fan percent");
static_assert(offsetof(Od6FanSpeedInfo, fanSpeedRpm) == 8, "OD6 fan RPM");
static_assert(sizeof(Od6CurrentStatus) == 36, "OD6 current status size");
static_assert(offsetof(Od6CurrentStatus, memoryClock) == 4, "OD6 memory clock");
static_assert(offsetof(Od6CurrentStatus, activityPercent) == 8, "OD6 activity percent");
static_assert(offsetof(Od6CurrentStatus, currentPerformanceLevel) == 12, "OD6 current level");
static_assert(sizeof(Od6ThermalControllerCaps) == 28, "OD6 thermal capabilities size");
static_assert(sizeof(Od6Capabilities) == 44, "OD6 capabilities size");
static_assert(sizeof(Od6PowerControlInfo) == 20, "OD6 power control information size");
static_assert(sizeof(MemoryInfo) == 272, "memory information size");
static_assert(offsetof(MemoryInfo, memoryType) == 8, "memory type text");
static_assert(offsetof(MemoryInfo, memoryBandwidth) == 264, "memory bandwidth");

}  // namespace adl

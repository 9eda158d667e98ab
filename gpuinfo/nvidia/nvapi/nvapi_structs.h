// The records NVAPI operations fill, declared once for the driver layer and
// the simulated driver. Every record begins with its version word
// (nvStructVersion); the offset checks pin each field we read to the byte
// the driver writes it at, on 32- and 64-bit builds alike.
//
// [Section] driver and identity
// [Section] thermal and cooling
// [Section] performance states and clocks
// [Section] usages and voltages
// [Section] power and limits
// [Section] illumination and memory
#pragma once

#include <cstddef>
#include <cstdint>

#include "nvapi_types.h"

// ---------------------------------------------------------------------------
// [Section] driver and identity
// ---------------------------------------------------------------------------

struct NvDisplayDriverVersion {
    // Set before each call to the matching version constant. The asserted constants carry the
    // record size in the low bits and the version above it, so 140 bytes (0x8C) at version 1 gives
    // 0x1008C.
    uint32_t version;
    uint32_t driverVersion;  // version times 100: 34452 for 344.52
    uint32_t buildChangeList;
    // Read as a NUL-terminated string; the offsets asserted below give each short string 64 bytes.
    NvShortString buildBranch;
    NvShortString adapter;
};
constexpr uint32_t kNvDisplayDriverVersionVer1 = nvStructVersion(sizeof(NvDisplayDriverVersion), 1);
static_assert(kNvDisplayDriverVersionVer1 == 0x1008C, "driver version record is 140 bytes");
// Word 2, buildChangeList, sits between driverVersion and buildBranch, which is why the branch
// starts at byte 12.
static_assert(offsetof(NvDisplayDriverVersion, driverVersion) == 4, "word 1");
static_assert(offsetof(NvDisplayDriverVersion, buildBranch) == 12, "bytes 12 to 75");
static_assert(offsetof(NvDisplayDriverVersion, adapter) == 76, "bytes 76 to 139");

// ---------------------------------------------------------------------------
// [Section] thermal and cooling
// ---------------------------------------------------------------------------

enum NvThermalTarget {
    // Each value is a single bit; the board sensor in the scenario reports target 8.
    NvThermalTarget_Gpu = 1,
    NvThermalTarget_Memory = 2,
    NvThermalTarget_PowerSupply = 4,
    NvThermalTarget_Board = 8,
};

struct NvThermalSensor {
    uint32_t controller;
    // Temperatures are signed, so below-zero readings such as -3 survive.
    int32_t defaultMinTemp;
    int32_t defaultMaxTemp;
    int32_t currentTemp;  // degrees Celsius
    uint32_t target;      // NvThermalTarget
};

// Room for three sensors: 8 header bytes plus 3 records of 20 bytes give the 68 bytes in the
// version word.
constexpr size_t kNvThermalSensors = 3;
constexpr uint32_t kNvThermalAllSensors = 15;  // sensor index asking for every sensor

struct NvThermalSettings {
    uint32_t version;
    // Number of sensor records that hold readings.
    uint32_t count;
    NvThermalSensor sensor[kNvThermalSensors];
};
// NOTE: version 2 has the same layout with signed temperatures; the GPU
// library asks for version 1, the GPU-monitor plug-in for version 2.
constexpr uint32_t kNvThermalSettingsVer1 = nvStructVersion(sizeof(NvThermalSettings), 1);
// The same 68 bytes as version 1; only the version bits differ, giving 0x20044.
constexpr uint32_t kNvThermalSettingsVer2 = nvStructVersion(sizeof(NvThermalSettings), 2);
static_assert(kNvThermalSettingsVer1 == 0x10044, "thermal record is 68 bytes");
static_assert(offsetof(NvThermalSettings, sensor) == 8, "sensor records from byte 8");
static_assert(sizeof(NvThermalSensor) == 20, "sensor records of 20 bytes");
static_assert(offsetof(NvThermalSensor, currentTemp) == 12, "sensor word 3");
static_assert(offsetof(NvThermalSensor, target) == 16, "sensor word 4");

constexpr uint32_t kNvCoolerTypeFan = 1;
constexpr uint32_t kNvAllCoolers = 7;  // cooler index asking for every cooler
// 8 header bytes plus 20 records of 68 bytes make 1368, which is 0x558, the size in the version
// word.
constexpr size_t kNvMaxCoolers = 20;

struct NvCooler {
    uint32_t type;  // 1 fan
    uint32_t controller;
    uint32_t defaultMinLevel;
    uint32_t defaultMaxLevel;
    uint32_t currentMinLevel;
    uint32_t currentMaxLevel;
    uint32_t currentLevel;  // percent
    uint32_t defaultPolicy;
    uint32_t currentPolicy;
    uint32_t target;
    uint32_t controlType;
    uint32_t active;
    // Pads each cooler record to 17 words, the 68 bytes asserted below.
    uint32_t reserved[5];
};

struct NvCoolerSettings {
    uint32_t version;
    uint32_t count;
    NvCooler cooler[kNvMaxCoolers];
};
constexpr uint32_t kNvCoolerSettingsVer4 = nvStructVersion(sizeof(NvCoolerSettings), 4);
static_assert(kNvCoolerSettingsVer4 == 0x40558, "cooler record is 1368 bytes");
static_assert(offsetof(NvCoolerSettings, count) == 4, "word 1");
static_assert(offsetof(NvCoolerSettings, cooler) == 8, "cooler records from byte 8");
static_assert(sizeof(NvCooler) == 68, "cooler records of 68 bytes");
static_assert(offsetof(NvCooler, currentLevel) == 24, "cooler word 6");

// ---------------------------------------------------------------------------
// [Section] performance states and clocks
// ---------------------------------------------------------------------------

enum NvClockDomain {
    // Domain numbers double as indexes into NvClockFrequencies::domain, so the memory clock is
    // domain[4].
    NvClockDomain_Graphics = 0,
    NvClockDomain_Memory = 4,
    NvClockDomain_Processor = 7,  // shader clock
};

enum NvPstate20ClockType {
    NvPstate20ClockType_Single = 0,
    // A range fills both freqKHz and maxFreqKHz; a single clock fills only freqKHz.
    NvPstate20ClockType_Range = 1,
};

// These bounds fix the layout. Each P-state entry is 8 + 8*44 + 4*24 = 456 bytes, and the whole
// record is 20 + 16*456 + 4 + 4*24 = 7416 bytes.
constexpr size_t kNvMaxPstates = 16;
constexpr size_t kNvMaxPstate20Clocks = 8;
constexpr size_t kNvMaxPstate20BaseVoltages = 4;

struct NvPstate20Clock {
    uint32_t domainId;  // NvClockDomain
    uint32_t typeId;    // NvPstate20ClockType
    uint32_t isEditable;
    int32_t freqDeltaKHz;
    int32_t freqDeltaMinKHz;
    int32_t freqDeltaMaxKHz;
    uint32_t freqKHz;     // single frequency, or the minimum of a range
    uint32_t maxFreqKHz;  // maximum of a range
    uint32_t rangeDomainId;
    uint32_t minVoltageUV;
    uint32_t maxVoltageUV;
};

struct NvPstate20BaseVoltage {
    uint32_t domainId;  // 0 core
    uint32_t isEditable;
    uint32_t voltUV;  // microvolts
    int32_t voltDeltaUV;
    int32_t voltDeltaMinUV;
    int32_t voltDeltaMaxUV;
};

struct NvPstate20Entry {
    uint32_t pstateId;
    uint32_t isEditable;
    NvPstate20Clock clocks[kNvMaxPstate20Clocks];
    NvPstate20BaseVoltage baseVoltages[kNvMaxPstate20BaseVoltages];
};

struct NvPstates20Info {
    uint32_t version;
    uint32_t isEditable;
    uint32_t numPstates;
    // One clock count for the whole record, shared by every P-state entry; the base voltage count
    // works the same way.
    uint32_t numClocks;
    uint32_t numBaseVoltages;
    NvPstate20Entry pstates[kNvMaxPstates];
    // Not pinned by an offset check. It follows the 16 P-state entries at byte 7316, and only the
    // total size guards it.
    uint32_t numOverVoltages;
    NvPstate20BaseVoltage overVoltages[kNvMaxPstate20BaseVoltages];
};
// 7416 is 0x1CF8, giving 0x21CF8 at version 2.
constexpr uint32_t kNvPstates20InfoVer2 = nvStructVersion(sizeof(NvPstates20Info), 2);
static_assert(kNvPstates20InfoVer2 == 0x21CF8, "P-states 2.0 record is 7416 bytes");
static_assert(offsetof(NvPstates20Info, numPstates) == 8, "word 2");
static_assert(offsetof(NvPstates20Info, numClocks) == 12, "word 3");
static_assert(offsetof(NvPstates20Info, numBaseVoltages) == 16, "word 4");
static_assert(offsetof(NvPstates20Info, pstates) == 20, "P-state records from byte 20");
static_assert(sizeof(NvPstate20Entry) == 456, "P-state records of 456 bytes");
static_assert(offsetof(NvPstate20Entry, clocks) == 8, "clock records from byte 8");
static_assert(sizeof(NvPstate20Clock) == 44, "clock records of 44 bytes");
static_assert(offsetof(NvPstate20Clock, typeId) == 4, "clock word 1");
static_assert(offsetof(NvPstate20Clock, freqKHz) == 24, "clock word 6");
static_assert(offsetof(NvPstate20Clock, maxFreqKHz) == 28, "clock word 7");
static_assert(offsetof(NvPstate20Entry, baseVoltages) == 360, "base voltages from byte 360");
static_assert(sizeof(NvPstate20BaseVoltage) == 24, "base voltages of 24 bytes");
static_assert(offsetof(NvPstate20BaseVoltage, voltUV) == 8, "base voltage word 2");

// Each entry is 8 + 32*12 + 16*12 = 584 bytes, with voltages from byte 392. The record is 20 +
// 16*584 = 9364 bytes, which is 0x2494.
constexpr size_t kNvMaxPstateClocks = 32;
constexpr size_t kNvMaxPstateVoltages = 16;

struct NvPstateClock {
    uint32_t domainId;  // NvClockDomain
    uint32_t flags;
    uint32_t freqKHz;
};

struct NvPstateVoltage {
    uint32_t domainId;  // 0 core
    uint32_t flags;
    // Millivolts here but microvolts in the P-states 2.0 records: the scenario gives 1025 here
    // against 1025000 there.
    uint32_t milliVolts;
};

struct NvPstateEntry {
    uint32_t pstateId;
    uint32_t flags;
    NvPstateClock clocks[kNvMaxPstateClocks];
    NvPstateVoltage voltages[kNvMaxPstateVoltages];
};

// Record of the older P-state query and of GPU_GetPstatesInfoEx.
struct NvPstatesInfo {
    uint32_t version;
    uint32_t flags;
    uint32_t numPstates;
    uint32_t numClocks;
    uint32_t numVoltages;
    NvPstateEntry pstates[kNvMaxPstates];
};
// The older query and GPU_GetPstatesInfoEx take the same version 2 word.
constexpr uint32_t kNvPstatesInfoVer2 = nvStructVersion(sizeof(NvPstatesInfo), 2);
static_assert(kNvPstatesInfoVer2 == 0x22494, "P-state record is 9364 bytes");
static_assert(offsetof(NvPstatesInfo, numPstates) == 8, "word 2");
static_assert(offsetof(NvPstatesInfo, numClocks) == 12, "word 3");
static_assert(offsetof(NvPstatesInfo, numVoltages) == 16, "word 4");
static_assert(offsetof(NvPstatesInfo, pstates) == 20, "P-state records from byte 20");
static_assert(sizeof(NvPstateEntry) == 584, "P-state records of 584 bytes");
static_assert(offsetof(NvPstateEntry, clocks) == 8, "clock records from byte 8");
static_assert(sizeof(NvPstateClock) == 12, "clock records of 12 bytes");
static_assert(offsetof(NvPstateClock, freqKHz) == 8, "clock word 2");
static_assert(offsetof(NvPstateEntry, voltages) == 392, "voltage records from byte 392");
static_assert(sizeof(NvPstateVoltage) == 12, "voltage records of 12 bytes");
static_assert(offsetof(NvPstateVoltage, milliVolts) == 8, "voltage word 2");

enum NvClockType {
    // Picks which frequency set GPU_GetAllClockFrequencies reports; current and boost can differ
    // by as little as the scenario's 1215999 and 1216000.
    NvClockType_Current = 0,
    NvClockType_Base = 1,
    NvClockType_Boost = 2,
};

constexpr size_t kNvMaxClockDomains = 32;

struct NvClockDomainFrequency {
    uint32_t flags;  // bit 0: present
    uint32_t freqKHz;
};

struct NvClockFrequencies {
    uint32_t version;
    // An input word. The entry point takes only the record, so the clock type requested from the
    // layer must travel here.
    uint32_t clockType;  // NvClockType in bits 0 and 1
    // Indexed by NvClockDomain value with 32 slots: 8 + 32*8 = 264 bytes, which is 0x108.
    NvClockDomainFrequency domain[kNvMaxClockDomains];
};
constexpr uint32_t kNvClockFrequenciesVer2 = nvStructVersion(sizeof(NvClockFrequencies), 2);
static_assert(kNvClockFrequenciesVer2 == 0x20108, "clock record is 264 bytes");
static_assert(offsetof(NvClockFrequencies, clockType) == 4, "word 1");
static_assert(offsetof(NvClockFrequencies, domain) == 8, "domain records from byte 8");
static_assert(sizeof(NvClockDomainFrequency) == 8, "domain records of 8 bytes");
static_assert(offsetof(NvClockDomainFrequency, freqKHz) == 4, "domain word 1");

// 8 header bytes plus 8 entries of 8 bytes make 72, which is 0x48.
constexpr size_t kNvMaxUtilizations = 8;

struct NvUtilization {
    uint32_t flags;  // bit 0: present
    uint32_t percent;
};

struct NvDynamicPstatesInfo {
    uint32_t version;
    uint32_t flags;
    NvUtilization utilization[kNvMaxUtilizations];  // 0 GPU, 1 frame buffer, 2 video engine, 3 bus
};
constexpr uint32_t kNvDynamicPstatesInfoVer1 = nvStructVersion(sizeof(NvDynamicPstatesInfo), 1);
static_assert(kNvDynamicPstatesInfoVer1 == 0x10048, "utilization record is 72 bytes");
static_assert(offsetof(NvDynamicPstatesInfo, utilization) == 8, "entries from byte 8");
static_assert(sizeof(NvUtilization) == 8, "entries of 8 bytes");
static_assert(offsetof(NvUtilization, percent) == 4, "entry word 1");

// ---------------------------------------------------------------------------
// [Section] usages and voltages
// ---------------------------------------------------------------------------

constexpr size_t kNvUsageSlots = 33;
// Slot 2 lies in word 3 and slot 6 in word 7.
constexpr size_t kNvUsageSlotGpu = 2;
constexpr size_t kNvUsageSlotFrameBuffer = 6;

struct NvGpuUsages {
    uint32_t version;
    uint32_t usage[kNvUsageSlots];  // slot n in word n+1, percent
};
constexpr uint32_t kNvGpuUsagesVer1 = nvStructVersion(sizeof(NvGpuUsages), 1);
static_assert(kNvGpuUsagesVer1 == 0x10088, "usage record is 136 bytes");
static_assert(offsetof(NvGpuUsages, usage) == 4, "slot n in word n+1");

// 12 header bytes plus 16 entries of 8 bytes make 140, so this record's version word equals the
// driver version record's 0x1008C; the word alone does not tell the two apart.
constexpr size_t kNvMaxVoltageEntries = 16;

struct NvVoltageEntry {
    uint32_t domainId;  // 0 core
    uint32_t microVolts;
};

struct NvVoltages {
    uint32_t version;
    uint32_t flags;
    uint32_t input;  // word 2, 0 asks for the current voltages
    NvVoltageEntry entries[kNvMaxVoltageEntries];
};
constexpr uint32_t kNvVoltagesVer1 = nvStructVersion(sizeof(NvVoltages), 1);
static_assert(kNvVoltagesVer1 == 0x1008C, "voltage record is 140 bytes");
static_assert(offsetof(NvVoltages, input) == 8, "word 2");
static_assert(offsetof(NvVoltages, entries) == 12, "entries from byte 12");
static_assert(sizeof(NvVoltageEntry) == 8, "entries of 8 bytes");
static_assert(offsetof(NvVoltageEntry, microVolts) == 4, "entry word 1");

// ---------------------------------------------------------------------------
// [Section] power and limits
// ---------------------------------------------------------------------------

constexpr size_t kNvMaxPowerEntries = 4;

struct NvPowerEntry {
    uint32_t reserved;
    uint32_t flags;
    uint32_t milliPercent;  // thousandths of a percent of the TDP
    uint32_t milliWatts;
};

// Record of the power status and power limit queries and of the power
// target set.
struct NvPowerEntries {
    uint32_t version;
    // A single byte, so it cannot hold a count above 255; the three reserved bytes keep the
    // entries at byte 8.
    uint8_t count;  // byte 4
    uint8_t reserved[3];
    NvPowerEntry entries[kNvMaxPowerEntries];
};
// 8 + 4*16 = 72 bytes at version 1, the same 0x10048 as the utilization record.
constexpr uint32_t kNvPowerEntriesVer1 = nvStructVersion(sizeof(NvPowerEntries), 1);
static_assert(kNvPowerEntriesVer1 == 0x10048, "power record is 72 bytes");
static_assert(offsetof(NvPowerEntries, count) == 4, "byte 4");
static_assert(offsetof(NvPowerEntries, entries) == 8, "entries from byte 8");
static_assert(sizeof(NvPowerEntry) == 16, "entries of 16 bytes");
static_assert(offsetof(NvPowerEntry, milliPercent) == 8, "entry word 2");
static_assert(offsetof(NvPowerEntry, milliWatts) == 12, "entry word 3");

constexpr uint32_t kNvPowerPolicyTotalGpu = 0;

struct NvPowerPolicyEntry {
    uint32_t policy;  // 0 total GPU power
    // The reserved words keep each limit's percent and seconds three words apart: the minimum
    // starts at word 3, the default at word 6 and the maximum at word 9.
    uint32_t reserved1[2];
    uint32_t minMilliPercent;
    uint32_t minSecond;
    uint32_t reserved5;
    uint32_t defaultMilliPercent;
    uint32_t defaultSecond;
    uint32_t reserved8;
    uint32_t maxMilliPercent;
    uint32_t maxSecond;
};

struct NvPowerPolicies {
    uint32_t version;
    uint8_t flags;
    // The count sits in byte 5, right after the one-byte flags.
    uint8_t count;  // byte 5
    uint8_t reserved[2];
    NvPowerPolicyEntry entries[kNvMaxPowerEntries];
};
// 8 + 4*44 = 184 bytes, which is 0xB8.
constexpr uint32_t kNvPowerPoliciesVer1 = nvStructVersion(sizeof(NvPowerPolicies), 1);
static_assert(kNvPowerPoliciesVer1 == 0x100B8, "power policy record is 184 bytes");
static_assert(offsetof(NvPowerPolicies, count) == 5, "byte 5");
static_assert(offsetof(NvPowerPolicies, entries) == 8, "entries from byte 8");
static_assert(sizeof(NvPowerPolicyEntry) == 44, "entries of 44 bytes");
static_assert(offsetof(NvPowerPolicyEntry, minMilliPercent) == 12, "entry word 3");
static_assert(offsetof(NvPowerPolicyEntry, minSecond) == 16, "entry word 4");
static_assert(offsetof(NvPowerPolicyEntry, defaultMilliPercent) == 24, "entry word 6");
static_assert(offsetof(NvPowerPolicyEntry, defaultSecond) == 28, "entry word 7");
static_assert(offsetof(NvPowerPolicyEntry, maxMilliPercent) == 36, "entry word 9");
static_assert(offsetof(NvPowerPolicyEntry, maxSecond) == 40, "entry word 10");

struct NvLimitInfo {
    uint32_t version;
    uint32_t reserved1;
    uint32_t limitSet;  // word 2: handed to the limit status query
    // Pads the record to 19 words, 76 bytes.
    uint32_t reserved[16];
};
constexpr uint32_t kNvLimitInfoVer1 = nvStructVersion(sizeof(NvLimitInfo), 1);
static_assert(kNvLimitInfoVer1 == 0x1004C, "limit information record is 76 bytes");
static_assert(offsetof(NvLimitInfo, limitSet) == 8, "word 2");

struct NvLimitStatus {
    uint32_t version;
    // An input word. GPU_GetLimitStatus takes the set as an argument while the entry point takes
    // only the record, so the set must travel here.
    uint32_t limitSet;  // word 1, input
    uint32_t reserved2[2];
    // With the scenario's mask of 10, bits 1 and 3 are set, so policies 1 and 3 read as active.
    uint32_t mask;  // word 4: bit n set while limiting policy n is active
    // Pads the record to 340 words, 1360 bytes, which is 0x550.
    uint32_t reserved[335];
};
constexpr uint32_t kNvLimitStatusVer1 = nvStructVersion(sizeof(NvLimitStatus), 1);
static_assert(kNvLimitStatusVer1 == 0x10550, "limit status record is 1360 bytes");
static_assert(offsetof(NvLimitStatus, limitSet) == 4, "word 1");
static_assert(offsetof(NvLimitStatus, mask) == 16, "word 4");

// ---------------------------------------------------------------------------
// [Section] illumination and memory
// ---------------------------------------------------------------------------

// One record for the three illumination operations.
struct NvIlluminationParams {
    // The entry point takes only this record, so the GPU handle travels inside it together with
    // the attribute and the value.
    uint32_t version;
    uint32_t reserved;
    // NOTE: eight bytes whatever the build, as the driver lays it out.
    union {
        NvPhysicalGpuHandle gpu;
        // gpuAlign fixes the member at 8 bytes, so attribute stays at byte 16 on 32-bit builds
        // too.
        uint64_t gpuAlign;
    };
    uint32_t attribute;  // 0 logo brightness
    uint32_t value;      // supported (query) or level in percent
};
// 24 bytes, which is 0x18, at version 1.
constexpr uint32_t kNvIlluminationParamsVer1 = nvStructVersion(sizeof(NvIlluminationParams), 1);
static_assert(kNvIlluminationParamsVer1 == 0x10018, "illumination record is 24 bytes");
static_assert(offsetof(NvIlluminationParams, gpu) == 8, "handle in bytes 8 to 15");
static_assert(offsetof(NvIlluminationParams, attribute) == 16, "word 4");
static_assert(offsetof(NvIlluminationParams, value) == 20, "word 5");

struct NvMemoryInfo {
    uint32_t version;
    // Sizes are in KB: the scenario's 4194304 is 4 GiB.
    uint32_t dedicatedKB;
    uint32_t availableDedicatedKB;
    uint32_t systemKB;
    uint32_t sharedSystemKB;
    uint32_t currentAvailableDedicatedKB;
};
// Six words make 24 bytes, so version 2 gives 0x20018.
constexpr uint32_t kNvMemoryInfoVer2 = nvStructVersion(sizeof(NvMemoryInfo), 2);
static_assert(kNvMemoryInfoVer2 == 0x20018, "memory record is 24 bytes");
static_assert(offsetof(NvMemoryInfo, currentAvailableDedicatedKB) == 20, "word 5");

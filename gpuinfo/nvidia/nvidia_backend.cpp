// NVIDIA back end: finds the GPUs through NVAPI and reads their details and
// sensors into the GPU records. Every read asks the driver again; nothing
// is cached but the driver's entry points.
//
// [SECTION] Names
// [SECTION] Driver and helpers
// [SECTION] Start-up and enumeration
// [SECTION] Record reads
// [SECTION] P-states
// [SECTION] Voltage, clocks and power

#include "nvidia_backend.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "gpu_info.h"
#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "log_file.h"
#include "nvapi_driver.h"
#include "percent_of_use.h"
#include "probix_state.h"

// [SECTION] Names

const char* getLimitingPolicyName(int id) {
    // Maps the ids 0 to 3 to names; any other id, such as the slots 4 to 15 the limiting-policy
    // reader can log, reads "INVALID PERF POLICY".
    switch (id) {
    case 0: return "power";
    case 1: return "temperature";
    case 2: return "voltage";
    case 3: return "overvoltage";
    default: return "INVALID PERF POLICY";
    }
}

const char* nvidiaMemoryTypeName(std::uint32_t code) {
    static const char* const kNames[] = {"SDRAM", "DDR1", "DDR2", "GDDR2", "GDDR3", "GDDR4", "DDR3", "GDDR5"};
    // Driver codes start at 1, so code n takes kNames[n - 1]. Code 1 gives "SDRAM", code 8 gives
    // "GDDR5", and 0 or anything above 8 gives "unknown".
    return code >= 1 && code <= 8 ? kNames[code - 1] : "unknown";
}

// [SECTION] Driver and helpers

namespace {

// The three wrappers turn the platform's HMODULE calls into the void-pointer signatures of
// NvapiModuleApi, so the driver loader can be built without knowing the platform type.
void* platformLoadLibrary(const char* name) {
    return reinterpret_cast<void*>(gpuInfoPlatform().loadLibrary(name));
}

void* platformGetProcAddress(void* module, const char* name) {
    return reinterpret_cast<void*>(gpuInfoPlatform().getProcAddress(static_cast<HMODULE>(module), name));
}

void platformFreeLibrary(void* module) { gpuInfoPlatform().freeLibrary(static_cast<HMODULE>(module)); }

// The module table the shared driver object is constructed with in nvidiaDriver().
const NvapiModuleApi kPlatformModule = {platformLoadLibrary, platformGetProcAddress, platformFreeLibrary};

// Unit divisors for the driver's integer fields: 1,215,000 kHz / 1000 gives 1215 MHz, 1,050,000 µV
// / 1,000,000 gives 1.05 V, and 85,000 milli-percent / 1000 gives 85 %.
const float kKiloHertzPerMegaHertz = 1000.0f;
const float kMicroVoltsPerVolt = 1000000.0f;
const float kMilliVoltsPerVolt = 1000.0f;
const float kMilliPercentPerPercent = 1000.0f;

template <typename T>
void put(T* out, T value) {
    if (out)
        *out = value;
}

// True when i numbers a physical GPU of the enumeration.
bool hasPhysicalGpu(const HardwareCaps& caps, unsigned i) {
    // The reported count is capped at the handle table's capacity, so an index below an
    // over-reported count still cannot read past nvPhysicalGpus.
    return i < nvBoundedCount(caps.nvNumPhysicalGpus, HardwareCaps_MaxNvGpuHandles);
}

// A null record or a record of another back end gives false, so each record reader rejects both
// before touching the driver.
bool isNvidiaRecord(const GpuInfo* gpu) { return gpu && gpu->backendKind == GpuBackendKind_Nvidia; }

// The clock outputs of one P-state; domains without an output are skipped.
struct PstateClocks {
    float* gpuMHz;
    float* memMHz;
    float* shaderMHz;

    // A clock of a domain with no mapping, or with a null output, is dropped; when several clocks
    // share a domain the last one written wins.
    void set(std::uint32_t domain, float mhz) const {
        if (domain == NvClockDomain_Graphics)
            put(gpuMHz, mhz);
        else if (domain == NvClockDomain_Memory)
            put(memMHz, mhz);
        else if (domain == NvClockDomain_Processor)
            put(shaderMHz, mhz);
    }
};

// Fills the outputs from record n of the older P-state query.
void readOlderPstate(const NvPstatesInfo& info, unsigned n, int* id, const PstateClocks& clocks, float* volts) {
    // The caller must check n against the bounded P-state count first; this function does not.
    const NvPstateEntry& entry = info.pstates[n];
    put(id, static_cast<int>(entry.pstateId));
    const unsigned numClocks = nvBoundedCount(info.numClocks, kNvMaxPstateClocks);
    for (unsigned c = 0; c < numClocks; ++c)
        clocks.set(entry.clocks[c].domainId, entry.clocks[c].freqKHz / kKiloHertzPerMegaHertz);
    const unsigned numVoltages = nvBoundedCount(info.numVoltages, kNvMaxPstateVoltages);
    // Only voltage domain 0 is reported, converted from millivolts: 1000 mV gives 1.0 V.
    for (unsigned v = 0; v < numVoltages; ++v)
        if (entry.voltages[v].domainId == 0)
            put(volts, entry.voltages[v].milliVolts / kMilliVoltsPerVolt);
}

// Base voltage of domain 0 of a P-states 2.0 record.
void readPstate20Voltage(const NvPstates20Info& info, const NvPstate20Entry& entry, float* volts) {
    // Base voltages come in microvolts, so 1,050,000 µV reports 1.05 V; entries of other domains
    // are skipped.
    const unsigned numVoltages = nvBoundedCount(info.numBaseVoltages, kNvMaxPstate20BaseVoltages);
    for (unsigned v = 0; v < numVoltages; ++v)
        if (entry.baseVoltages[v].domainId == 0)
            put(volts, entry.baseVoltages[v].voltUV / kMicroVoltsPerVolt);
}

// Index of the P-state whose id is pstateId, -1 when none matches.
template <typename Info>
int findPstate(const Info& info, int pstateId) {
    // Linear search over the bounded count that returns the first match, so a duplicated id always
    // resolves to its lower index.
    const unsigned count = nvBoundedCount(info.numPstates, kNvMaxPstates);
    for (unsigned k = 0; k < count; ++k)
        if (static_cast<int>(info.pstates[k].pstateId) == pstateId)
            return static_cast<int>(k);
    return -1;
}

// The record of the P-state GPU i is in now, from the table query fills, in
// *k. A failing current P-state query gives false and leaves the id alone;
// a missing GPU, a failing table query or no match give false and id -1.
template <typename Info>
bool findCurrentPstate(const HardwareCaps& caps, unsigned i, NvStatus (NvapiDriver::*query)(NvPhysicalGpuHandle, Info*),
                       Info* states, int* id, unsigned* k) {
    if (!hasPhysicalGpu(caps, i)) {
        put(id, -1);
        return false;
    }
    // The current id is asked for first, then the whole table through the member pointer, so one
    // routine serves both the P-states 2.0 and the older query; *id is written here only for
    // failures, and callers write the found id themselves.
    NvapiDriver& nvapi = nvidiaDriver();
    std::int32_t current = 0;
    if (nvapi.GPU_GetCurrentPstate(caps.nvPhysicalGpus[i], &current) != NvStatus_Ok)
        return false;
    const int found =
        (nvapi.*query)(caps.nvPhysicalGpus[i], states) == NvStatus_Ok ? findPstate(*states, current) : -1;
    if (found < 0) {
        put(id, -1);
        return false;
    }
    *k = static_cast<unsigned>(found);
    return true;
}

// Replaces the record's P-state table with count zeroed entries.
void resetPerfLevels(GpuInfo* gpu, unsigned count) {
    // The old table must be null or come from new[]; the trailing () value-initializes the new
    // entries, so unfilled fields read 0.
    delete[] gpu->perfLevels;
    gpu->perfLevels = new PerfLevel[count]();
    gpu->numPerfLevels = static_cast<int>(count);
}

typedef NvStatus (NvapiDriver::*PowerQuery)(NvPhysicalGpuHandle, NvPowerEntries*);

// The power status and power limit reads: every entry logged (at most the
// four the record holds), entry 0 answered.
bool readPowerEntries(const HardwareCaps& caps, unsigned i, PowerQuery query, const char* what, float* percent,
                      float* milliwatts) {
    if (!hasPhysicalGpu(caps, i))
        return false;
    NvPowerEntries power;
    // The query is a member pointer, so the status and limit reads share this code and differ only
    // in the call and the log label.
    if ((nvidiaDriver().*query)(caps.nvPhysicalGpus[i], &power) != NvStatus_Ok)
        return false;
    const unsigned count = nvBoundedCount(power.count, kNvMaxPowerEntries);
    for (unsigned k = 0; k < count; ++k)
        g_nvapi_log.write("- GPU %d - Power %s %d - mp=%d, mW=%d", static_cast<int>(i), what, static_cast<int>(k),
                          static_cast<int>(power.entries[k].milliPercent),
                          static_cast<int>(power.entries[k].milliWatts));
    // Entry 0 answers the caller: 85,000 milli-percent becomes 85 %, while milliwatts pass through
    // unconverted.
    put(percent, power.entries[0].milliPercent / kMilliPercentPerPercent);
    put(milliwatts, static_cast<float>(power.entries[0].milliWatts));
    return true;
}

// True when the display's physical GPUs include gpu.
bool displayShowsGpu(NvDisplayHandle display, NvPhysicalGpuHandle gpu) {
    NvPhysicalGpuHandle onDisplay[kNvMaxPhysicalGpus];
    std::uint32_t count = 0;
    // The driver fills at most kNvMaxPhysicalGpus handles and the count; a failing query counts as
    // the GPU not being on this display.
    if (nvidiaDriver().GetPhysicalGPUsFromDisplay(display, onDisplay, &count) != NvStatus_Ok)
        return false;
    for (std::uint32_t k = 0; k < count; ++k)
        if (onDisplay[k] == gpu)
            return true;
    return false;
}

// Declared here because NVAPI_Init calls it before its definition in the later anonymous namespace
// block.
void addNvidiaGpu(HardwareCaps& caps, unsigned k, int* skipRow);

}  // namespace

NvapiDriver& nvidiaDriver() {
    // A function-local static, constructed on the first call; every reader shares it, so entry
    // points loaded once are reused until forget() is called.
    static NvapiDriver driver(kPlatformModule);
    return driver;
}

// [SECTION] Start-up and enumeration

void HardwareCaps::NVAPI_Init() {
    NvapiDriver& nvapi = nvidiaDriver();
    // NOTE: each start-up asks the loader again; the module of an earlier
    // start-up stays loaded for the life of the process.
    nvapi.forget();
    // The load result is kept rather than returned on, so the counts and strings below are cleared
    // even when loading fails.
    const bool loaded = nvapi.load();

    // Cleared before the early return, so a failed start-up leaves no GPUs or version text from an
    // earlier start-up.
    nvNumDisplayHandles = nvNumPhysicalGpus = nvNumLogicalGpus = 0;
    nvDriverVersion = 0;
    std::memset(nvAdapterString, 0, sizeof nvAdapterString);
    std::memset(nvBuildBranch, 0, sizeof nvBuildBranch);
    if (!loaded || nvapi.Initialize() != NvStatus_Ok)
        return;

    NvShortString interfaceVersion;
    if (nvapi.GetInterfaceVersionString(interfaceVersion) == NvStatus_Ok)
        g_nvapi_log.write("NVAPI version: %s", interfaceVersion);

    NvDisplayDriverVersion driverVersion;
    // Asked with no display handle, so the version does not depend on any display.
    if (nvapi.GetDisplayDriverVersion(nullptr, &driverVersion) == NvStatus_Ok) {
        copyText(nvAdapterString, sizeof nvAdapterString, driverVersion.adapter);
        copyText(nvBuildBranch, sizeof nvBuildBranch, driverVersion.buildBranch);
        nvDriverVersion = driverVersion.driverVersion;
        g_nvapi_log.write("NVAPI - driver version: %s --- %d --- %s", nvBuildBranch,
                          static_cast<int>(nvDriverVersion), nvAdapterString);
    }

    // NOTE: a failing system query must not wipe the version read above.
    std::uint32_t systemVersion = 0;
    NvShortString branch;
    // When this query answers, its version replaces the one from the display-driver query; the
    // adapter and branch text stay as read above.
    if (nvapi.SYS_GetDriverAndBranchVersion(&systemVersion, branch) == NvStatus_Ok)
        nvDriverVersion = systemVersion;

    // Zeroed so every slot past the final count holds a null handle.
    std::memset(nvDisplayHandles, 0, sizeof nvDisplayHandles);
    // The index walks the driver's enumeration while the count only grows on success; the loop
    // ends at the first non-Ok status, such as NvStatus_EndEnumeration, or when the table is full.
    for (std::uint32_t index = 0; nvNumDisplayHandles < HardwareCaps_MaxNvDisplayHandles; ++index) {
        if (nvapi.EnumNvidiaDisplayHandle(index, &nvDisplayHandles[nvNumDisplayHandles]) != NvStatus_Ok)
            break;
        ++nvNumDisplayHandles;
    }

    // On failure the driver may have written a partial count, so it is reset to 0 and no GPU
    // records are made from it.
    if (nvapi.EnumLogicalGPUs(nvLogicalGpus, &nvNumLogicalGpus) != NvStatus_Ok)
        nvNumLogicalGpus = 0;
    if (nvapi.EnumPhysicalGPUs(nvPhysicalGpus, &nvNumPhysicalGpus) != NvStatus_Ok)
        nvNumPhysicalGpus = 0;

    // Identical boards take successive display-adapter rows.
    int skipRow = HardwareCaps_NoAdapterSlot;
    for (unsigned k = 0; k < nvNumPhysicalGpus; ++k)
        addNvidiaGpu(*this, k, &skipRow);
}

namespace {

#ifdef GPUINFO_MONITOR_BUILD
// The record's own display-adapter row and driver details, then the
// driver's identity from NVAPI; its version replaces the registry text.
void describeDriver(HardwareCaps& caps, GpuInfo* gpu, int* skipRow) {
    // Picks this record's display-adapter row and advances skipRow, so the next identical board
    // takes the following row.
    caps.matchAdapterSlot(gpu, skipRow);
    copyText(gpu->nvAdapterString, sizeof gpu->nvAdapterString, caps.nvAdapterString);
    copyText(gpu->nvBuildBranch, sizeof gpu->nvBuildBranch, caps.nvBuildBranch);
    gpu->nvDriverVersion = caps.nvDriverVersion;
    // NOTE: no version read is no version: "R0.00" would pass for one.
    if (gpu->nvDriverVersion != 0)
        std::snprintf(gpu->driverVersion, sizeof gpu->driverVersion, "R%.2f", gpu->nvDriverVersion / 100.0);
}
#endif

// Makes the record of physical GPU k. Single values are written only when
// their query answers.
void addNvidiaGpu(HardwareCaps& caps, unsigned k, int* skipRow) {
    NvapiDriver& nvapi = nvidiaDriver();
    // The record joins g_probix.gpuList before any query runs, so it is listed even when every
    // later read fails.
    GpuInfo* gpu = new GpuInfo();
    g_probix.gpuList.append(gpu);
    const NvPhysicalGpuHandle handle = caps.nvPhysicalGpus[k];
    gpu->nvPhysicalGpu = handle;

    // The first display whose GPU list includes this handle is kept; with no match nvDisplayHandle
    // stays as the new record had it.
    for (std::uint32_t d = 0; d < caps.nvNumDisplayHandles; ++d) {
        if (displayShowsGpu(caps.nvDisplayHandles[d], handle)) {
            gpu->nvDisplayHandle = caps.nvDisplayHandles[d];
            break;
        }
    }

    // Must come before the HardwareCaps reads below: each of them returns false at once for a
    // record not marked as NVIDIA.
    gpu->backendKind = GpuBackendKind_Nvidia;
    std::uint32_t value = 0;
    if (nvapi.GPU_GetBusId(handle, &value) == NvStatus_Ok)
        gpu->busId = static_cast<int>(value);
    caps.NVAPI_ReadPCIIdentifiers(gpu);
#ifdef GPUINFO_MONITOR_BUILD
    describeDriver(caps, gpu, skipRow);
#else
    (void)skipRow;
#endif

    // The vendor and device ids used for the database lookup come from NVAPI_ReadPCIIdentifiers
    // above, so that call must come first.
    const int vendor = static_cast<int>(gpu->vendorId);
    const int row = caps.findGpuDbEntry(vendor, static_cast<int>(gpu->deviceId));
    if (row >= 0) {
        const char* fullName = caps.getGpuDbFullName(vendor, row);
        const char* codename = caps.getGpuDbCodename(vendor, row);
        // Empty database text never overwrites a name; the TMU and ROP counts are taken from the
        // row whatever they hold.
        if (fullName && *fullName)
            copyText(gpu->fullName, sizeof gpu->fullName, fullName);
        if (codename && *codename)
            copyText(gpu->codename, sizeof gpu->codename, codename);
        gpu->tmuCount = caps.getGpuDbTMUs(vendor, row);
        gpu->ropCount = caps.getGpuDbROPs(vendor, row);
    } else {
        NvShortString name;
        // With no database row, the driver's own GPU name is used instead.
        if (nvapi.GPU_GetFullName(handle, name) == NvStatus_Ok)
            copyText(gpu->fullName, kNvShortStringSize, name);
    }

    caps.NVAPI_ReadGpuTemperatures(gpu);

    std::uint32_t busWidth = 0, location = 0;
    if (nvapi.GPU_GetMemoryBusInfo(handle, &busWidth, &location) == NvStatus_Ok) {
        gpu->memoryBusWidth = static_cast<int>(busWidth);
        gpu->memoryLocation = static_cast<int>(location);
    }
    caps.NVAPI_ReadMemoryType(gpu);

    if (nvapi.GPU_GetGpuCoreCount(handle, &value) == NvStatus_Ok)
        gpu->numCores = static_cast<int>(value);
    if (nvapi.GPU_GetShaderPipeCount(handle, &value) == NvStatus_Ok)
        gpu->numShaderPipes = static_cast<int>(value);
    if (nvapi.GPU_GetPartitionCount(handle, &value) == NvStatus_Ok)
        gpu->numPartitions = static_cast<int>(value);
    if (nvapi.GPU_GetCurrentPCIEDownstreamWidth(handle, &value) == NvStatus_Ok)
        gpu->pcieWidth = static_cast<int>(value);

    caps.NVAPI_ReadPstateTable(gpu);

    if (nvapi.GPU_GetPhysicalFrameBufferSize(handle, &value) == NvStatus_Ok)
        gpu->memorySizeMB = static_cast<int>(value / 1024);

#ifndef GPUINFO_MONITOR_BUILD
    caps._queryGpuDriverInfo(gpu);
#endif

    NvShortString vbios;
    if (nvapi.GPU_GetVbiosVersionString(handle, vbios) == NvStatus_Ok) {
        // Zeroed first so the part of the buffer past the copied text holds no older bytes.
        std::memset(gpu->biosString, 0, sizeof gpu->biosString);
        copyText(gpu->biosString, kNvShortStringSize, vbios);
    }

    if (nvapi.GPU_GetIRQ(handle, &value) == NvStatus_Ok)
        gpu->irq = value;
}

}  // namespace

// [SECTION] Record reads

bool HardwareCaps::NVAPI_ReadGpuTemperatures(GpuInfo* gpu) {
    if (!isNvidiaRecord(gpu))
        return false;
    NvThermalSettings thermal;
    // kNvThermalAllSensors asks for every sensor in one call.
    if (nvidiaDriver().GPU_GetThermalSettings(gpu->nvPhysicalGpu, kNvThermalAllSensors, &thermal) != NvStatus_Ok)
        return false;
    // NOTE: all three sensor records are looked at whatever count the driver
    // gives; unused ones are zeroed and have no target.
    for (const NvThermalSensor& sensor : thermal.sensor) {
        const float celsius = static_cast<float>(sensor.currentTemp);
        // Each sensor's target picks the record field; a target not listed is ignored, and two
        // sensors with one target leave the last one's reading.
        switch (sensor.target) {
        case NvThermalTarget_Gpu: gpu->gpuTemperature.current = celsius; break;
        case NvThermalTarget_Memory: gpu->memoryTemperature.current = celsius; break;
        case NvThermalTarget_PowerSupply: gpu->powerSupplyTemperature.current = celsius; break;
        case NvThermalTarget_Board: gpu->boardTemperature.current = celsius; break;
        default: break;
        }
    }
    return true;
}

bool HardwareCaps::NVAPI_ReadGpuUsages(GpuInfo* gpu) {
    if (!isNvidiaRecord(gpu))
        return false;
    NvGpuUsages usages;
    if (nvidiaDriver().GPU_GetUsages(gpu->nvPhysicalGpu, &usages) != NvStatus_Ok)
        return false;
    // Only the GPU and frame-buffer slots reach the record; every one of the kNvUsageSlots values
    // is logged.
    gpu->gpuUsage = static_cast<float>(usages.usage[kNvUsageSlotGpu]);
    gpu->frameBufferUsage = static_cast<float>(usages.usage[kNvUsageSlotFrameBuffer]);
    g_nvapi_log.write("*********************** GPU Usages *********************");
    for (unsigned n = 0; n < kNvUsageSlots; ++n)
        g_nvapi_log.write("Usage[%d] = %d", static_cast<int>(n), static_cast<int>(usages.usage[n]));
    return true;
}

bool HardwareCaps::NVAPI_ReadFanSpeed(GpuInfo* gpu) {
    if (!isNvidiaRecord(gpu))
        return false;
    NvapiDriver& nvapi = nvidiaDriver();
    bool read = false;
    std::uint32_t rpm = 0;
    // The tachometer and the coolers are read independently; the result is true when either gave a
    // value.
    if (nvapi.GPU_GetTachReading(gpu->nvPhysicalGpu, &rpm) == NvStatus_Ok) {
        gpu->fanRPM = static_cast<float>(rpm);
        read = true;
    }
    NvCoolerSettings coolers;
    if (nvapi.GPU_GetCoolerSettings(gpu->nvPhysicalGpu, kNvAllCoolers, &coolers) == NvStatus_Ok) {
        const unsigned count = nvBoundedCount(coolers.count, kNvMaxCoolers);
        for (unsigned k = 0; k < count; ++k) {
            // Non-fan coolers are skipped; with several fans, the last fan's level is the one kept
            // in fanPercent.
            if (coolers.cooler[k].type != kNvCoolerTypeFan)
                continue;
            gpu->fanPercent = static_cast<float>(coolers.cooler[k].currentLevel);
            read = true;
        }
    }
    return read;
}

bool HardwareCaps::NVAPI_ReadPCIIdentifiers(GpuInfo* gpu) {
    if (!isNvidiaRecord(gpu))
        return false;
    std::uint32_t deviceWord = 0, subsystemWord = 0;
    if (nvidiaDriver().GPU_GetPCIIdentifiers(gpu->nvPhysicalGpu, &deviceWord, &subsystemWord, nullptr, nullptr) !=
        NvStatus_Ok)
        return false;
    // Each word packs two 16-bit ids, low half first: 0x12345678 gives vendor 0x5678 and device
    // 0x1234.
    gpu->vendorId = deviceWord & 0xFFFFu;
    gpu->deviceId = deviceWord >> 16;
    gpu->subVendorId = subsystemWord & 0xFFFFu;
    gpu->subDeviceId = subsystemWord >> 16;
    return true;
}

bool HardwareCaps::NVAPI_ReadMemoryType(GpuInfo* gpu) {
    if (!isNvidiaRecord(gpu))
        return false;
    std::uint32_t code = 0;
    if (nvidiaDriver().GPU_GetMemoryType(gpu->nvPhysicalGpu, &code) != NvStatus_Ok)
        return false;
    // The driver code is turned into text through nvidiaMemoryTypeName, so an unlisted code stores
    // "unknown".
    copyText(gpu->memoryType, sizeof gpu->memoryType, nvidiaMemoryTypeName(code));
    return true;
}

bool HardwareCaps::NVAPI_ReadLimitingPolicies(GpuInfo* gpu) {
    // A null record returns before the clear; any other non-NVIDIA record has its flags cleared
    // and then gets false.
    if (!gpu)
        return false;
    // NOTE: every flag is cleared, not only the four named policies, so a
    // flag can never outlive the limit that set it.
    std::memset(gpu->limitingPolicyActive, 0, sizeof gpu->limitingPolicyActive);
    if (!isNvidiaRecord(gpu))
        return false;
    NvapiDriver& nvapi = nvidiaDriver();
    NvLimitInfo info;
    NvLimitStatus status;
    // The limit set from the first query selects which limits the status query reports.
    if (nvapi.GPU_GetLimitInfo(gpu->nvPhysicalGpu, &info) != NvStatus_Ok ||
        nvapi.GPU_GetLimitStatus(gpu->nvPhysicalGpu, info.limitSet, &status) != NvStatus_Ok)
        return false;
    // No active limit gives true with every flag already cleared.
    if (status.mask == 0)
        return true;
    g_nvapi_log.write("NVAPI - Limiting policies:");
    // NOTE: bits past the sixteen flags have no slot and are ignored.
    for (int id = 0; id < GpuInfo_NumLimitingPolicies; ++id) {
        // Bit id of the mask sets slot id: a mask of 0x5 sets slots 0 and 2, logged as power and
        // voltage.
        if (!(status.mask & (1u << id)))
            continue;
        gpu->limitingPolicyActive[id] = 1;
        g_nvapi_log.write("- policy Id %d: %s\n", id, getLimitingPolicyName(id));
    }
    return true;
}

// [SECTION] P-states

bool HardwareCaps::NVAPI_ReadPstateTable(GpuInfo* gpu) {
    if (!isNvidiaRecord(gpu))
        return false;
    NvapiDriver& nvapi = nvidiaDriver();
    // The structures are held by unique_ptr, so each early return frees them.
    auto states20 = std::make_unique<NvPstates20Info>();
    // P-states 2.0 are preferred; a failing query or an empty table falls through to the older
    // query.
    if (nvapi.GPU_GetPstates20(gpu->nvPhysicalGpu, states20.get()) == NvStatus_Ok && states20->numPstates > 0) {
        resetPerfLevels(gpu, nvBoundedCount(states20->numPstates, kNvMaxPstates));
        // NOTE: only the first P-state is filled from P-states 2.0; the
        // others stay 0 as the older table used to leave them.
        const NvPstate20Entry& first = states20->pstates[0];
        PerfLevel& level = gpu->perfLevels[0];
        level.id = static_cast<int>(first.pstateId);
        const PstateClocks clocks = {&level.gpuClockMHz, &level.memoryClockMHz, &level.shaderClockMHz};
        // The first P-state's clocks are converted from kHz without looking at the clock type.
        const unsigned numClocks = nvBoundedCount(states20->numClocks, kNvMaxPstate20Clocks);
        for (unsigned c = 0; c < numClocks; ++c)
            clocks.set(first.clocks[c].domainId, first.clocks[c].freqKHz / kKiloHertzPerMegaHertz);
        readPstate20Voltage(*states20, first, &level.voltage);
        return true;
    }

    auto states = std::make_unique<NvPstatesInfo>();
    // When both queries fail or report no P-states, false is returned and the record's existing
    // table is left untouched.
    if (nvapi.GPU_GetPstatesInfo(gpu->nvPhysicalGpu, states.get()) != NvStatus_Ok || states->numPstates == 0)
        return false;
    const unsigned count = nvBoundedCount(states->numPstates, kNvMaxPstates);
    resetPerfLevels(gpu, count);
    // The older table fills every entry, ids, clocks and voltage included.
    for (unsigned k = 0; k < count; ++k) {
        PerfLevel& level = gpu->perfLevels[k];
        const PstateClocks clocks = {&level.gpuClockMHz, &level.memoryClockMHz, &level.shaderClockMHz};
        readOlderPstate(*states, k, &level.id, clocks, &level.voltage);
    }
    return true;
}

bool HardwareCaps::NVAPI_ReadPstate20(unsigned i, int n, int* id, float* gpuMHz, float* memMHz, float* shaderMHz,
                                      float* volts) {
    if (!hasPhysicalGpu(*this, i))
        return false;
    auto states = std::make_unique<NvPstates20Info>();
    if (nvidiaDriver().GPU_GetPstates20(nvPhysicalGpus[i], states.get()) != NvStatus_Ok)
        return false;
    // A negative n or one past the bounded count fails after the query, before any output is
    // written.
    if (n < 0 || static_cast<unsigned>(n) >= nvBoundedCount(states->numPstates, kNvMaxPstates))
        return false;
    const NvPstate20Entry& entry = states->pstates[n];
    put(id, static_cast<int>(entry.pstateId));
    // A range reports its maximum here. NOTE: the shader clock (domain 7)
    // is filled as well, by the same rule, so callers never keep a stale one.
    const PstateClocks clocks = {gpuMHz, memMHz, shaderMHz};
    const unsigned numClocks = nvBoundedCount(states->numClocks, kNvMaxPstate20Clocks);
    for (unsigned c = 0; c < numClocks; ++c) {
        const NvPstate20Clock& clock = entry.clocks[c];
        // Clock types other than single and range are skipped, so their domains keep whatever the
        // caller held.
        if (clock.typeId == NvPstate20ClockType_Single)
            clocks.set(clock.domainId, clock.freqKHz / kKiloHertzPerMegaHertz);
        else if (clock.typeId == NvPstate20ClockType_Range)
            clocks.set(clock.domainId, clock.maxFreqKHz / kKiloHertzPerMegaHertz);
    }
    readPstate20Voltage(*states, entry, volts);
    return true;
}

bool HardwareCaps::NVAPI_ReadCurrentPstate20(unsigned i, int* id, float* gpuMHz, float* memMHz, float* shaderMHz,
                                             float* volts) {
    auto states = std::make_unique<NvPstates20Info>();
    unsigned k = 0;
    // On success k indexes the current P-state; the id is written just below from the table's
    // entry.
    if (!findCurrentPstate(*this, i, &NvapiDriver::GPU_GetPstates20, states.get(), id, &k))
        return false;
    const NvPstate20Entry& entry = states->pstates[k];
    put(id, static_cast<int>(entry.pstateId));
    // The current P-state reports word 6 whatever the type: the minimum of a range.
    const PstateClocks clocks = {gpuMHz, memMHz, shaderMHz};
    const unsigned numClocks = nvBoundedCount(states->numClocks, kNvMaxPstate20Clocks);
    for (unsigned c = 0; c < numClocks; ++c)
        clocks.set(entry.clocks[c].domainId, entry.clocks[c].freqKHz / kKiloHertzPerMegaHertz);
    readPstate20Voltage(*states, entry, volts);
    return true;
}

bool HardwareCaps::NVAPI_ReadPstate(unsigned i, int n, int* id, float* gpuMHz, float* memMHz, float* shaderMHz,
                                    float* volts) {
    if (!hasPhysicalGpu(*this, i))
        return false;
    // Any failure of the 2.0 read, including n past its table, falls back to the older table; that
    // read writes no outputs before it fails.
    if (NVAPI_ReadPstate20(i, n, id, gpuMHz, memMHz, shaderMHz, volts))
        return true;
    auto states = std::make_unique<NvPstatesInfo>();
    if (nvidiaDriver().GPU_GetPstatesInfo(nvPhysicalGpus[i], states.get()) != NvStatus_Ok)
        return false;
    if (n < 0 || static_cast<unsigned>(n) >= nvBoundedCount(states->numPstates, kNvMaxPstates))
        return false;
    readOlderPstate(*states, static_cast<unsigned>(n), id, {gpuMHz, memMHz, shaderMHz}, volts);
    return true;
}

bool HardwareCaps::NVAPI_ReadCurrentPstate(unsigned i, int* id, float* gpuMHz, float* memMHz, float* shaderMHz,
                                           float* volts) {
    // A failed 2.0 attempt may already have set *id to -1; the older path overwrites it once it
    // finds the state.
    if (NVAPI_ReadCurrentPstate20(i, id, gpuMHz, memMHz, shaderMHz, volts))
        return true;
    auto states = std::make_unique<NvPstatesInfo>();
    unsigned k = 0;
    if (!findCurrentPstate(*this, i, &NvapiDriver::GPU_GetPstatesInfo, states.get(), id, &k))
        return false;
    readOlderPstate(*states, k, id, {gpuMHz, memMHz, shaderMHz}, volts);
    return true;
}

// [SECTION] Voltage, clocks and power

bool HardwareCaps::NVAPI_ReadGpuVoltage(unsigned i, float* volts) {
    if (!hasPhysicalGpu(*this, i))
        return false;
    NvVoltages voltages;
    if (nvidiaDriver().GPU_GetVoltages(nvPhysicalGpus[i], &voltages) != NvStatus_Ok)
        return false;
    // The first domain-0 entry answers; when no entry has domain 0, false is returned and *volts
    // is left as it was.
    for (const NvVoltageEntry& entry : voltages.entries) {
        if (entry.domainId == 0) {
            put(volts, entry.microVolts / kMicroVoltsPerVolt);
            return true;
        }
    }
    return false;
}

bool HardwareCaps::NVAPI_ReadClockFrequencies(unsigned i, int clockType, float* gpuMHz, float* memMHz) {
    if (!hasPhysicalGpu(*this, i))
        return false;
    // Any type but base and boost asks for the current clocks.
    const std::uint32_t type =
        clockType == NvClockType_Base || clockType == NvClockType_Boost ? static_cast<std::uint32_t>(clockType)
                                                                        : static_cast<std::uint32_t>(NvClockType_Current);
    NvClockFrequencies clocks;
    if (nvidiaDriver().GPU_GetAllClockFrequencies(nvPhysicalGpus[i], type, &clocks) != NvStatus_Ok)
        return false;
    const NvClockDomainFrequency& graphics = clocks.domain[NvClockDomain_Graphics];
    const NvClockDomainFrequency& memory = clocks.domain[NvClockDomain_Memory];
    // Whole megahertz: 1,215,999 kHz reads 1215 MHz.
    if (graphics.flags & 1u)
        put(gpuMHz, static_cast<float>(graphics.freqKHz / 1000u));
    if (memory.flags & 1u)
        put(memMHz, static_cast<float>(memory.freqKHz / 1000u));
    return true;
}

bool HardwareCaps::NVAPI_ReadPowerChannel(unsigned i, float* percent, float* milliwatts) {
    // The status and limit reads differ only in the driver call and the label written to the log.
    return readPowerEntries(*this, i, &NvapiDriver::GPU_GetPowerStatus, "channel", percent, milliwatts);
}

bool HardwareCaps::NVAPI_ReadPowerLimit(unsigned i, float* percent, float* milliwatts) {
    return readPowerEntries(*this, i, &NvapiDriver::GPU_GetPowerLimit, "limit", percent, milliwatts);
}

bool HardwareCaps::NVAPI_ReadPowerPolicies(unsigned i, float* minPercent, float* min2, float* maxPercent,
                                           float* max2, float* defaultPercent, float* default2) {
    if (!hasPhysicalGpu(*this, i))
        return false;
    NvPowerPolicies policies;
    if (nvidiaDriver().GPU_GetPowerPolicies(nvPhysicalGpus[i], &policies) != NvStatus_Ok)
        return false;
    const unsigned count = nvBoundedCount(policies.count, kNvMaxPowerEntries);
    // Every total-GPU entry is logged; entries of other policies are skipped.
    for (unsigned k = 0; k < count; ++k) {
        const NvPowerPolicyEntry& entry = policies.entries[k];
        if (entry.policy != kNvPowerPolicyTotalGpu)
            continue;
        g_nvapi_log.write("-  GPU %d - Power policy %d, total GPU power - min power (mp)=%d, max power (mp)=%d, "
                          "default power (mp)=%d",
                          static_cast<int>(i), static_cast<int>(k), static_cast<int>(entry.minMilliPercent),
                          static_cast<int>(entry.maxMilliPercent), static_cast<int>(entry.defaultMilliPercent));
    }
    const NvPowerPolicyEntry& total = policies.entries[0];
    // Only entry 0 answers, and only when it is the total-GPU policy; otherwise nothing is
    // written.
    if (total.policy != kNvPowerPolicyTotalGpu)
        return false;
    // Percent fields are in milli-percent, so 115,000 gives 115 %; the second value of each pair
    // is passed through unconverted.
    put(minPercent, total.minMilliPercent / kMilliPercentPerPercent);
    put(min2, static_cast<float>(total.minSecond));
    put(maxPercent, total.maxMilliPercent / kMilliPercentPerPercent);
    put(max2, static_cast<float>(total.maxSecond));
    put(defaultPercent, total.defaultMilliPercent / kMilliPercentPerPercent);
    put(default2, static_cast<float>(total.defaultSecond));
    return true;
}

#ifdef GPUINFO_MONITOR_BUILD
// [SECTION] Memory use and IRQ (the monitoring utility's build)

bool HardwareCaps::NVAPI_ReadMemoryUsage(GpuInfo* record) {
    if (!isNvidiaRecord(record))
        return false;
    NvMemoryInfo info;
    // The query goes through the display handle matched in addNvidiaGpu, not the physical GPU
    // handle.
    if (nvidiaDriver().GetDisplayDriverMemoryInfo(record->nvDisplayHandle, &info) != NvStatus_Ok)
        return false;
    record->memoryTotalKB = info.dedicatedKB;
    record->memoryFreeKB = info.currentAvailableDedicatedKB;
    // With a total of 0 the percentage is not computed, so the record keeps its earlier value.
    if (record->memoryTotalKB != 0)
        record->memoryUsagePercent = memoryUsePercent(record->memoryTotalKB, record->memoryFreeKB);
    return true;
}

bool HardwareCaps::NVAPI_ReadIRQ(GpuInfo* record) {
    if (!isNvidiaRecord(record))
        return false;
    std::uint32_t irq = 0;
    // The IRQ is stored only when the driver answers; a failure leaves the record's earlier value.
    if (nvidiaDriver().GPU_GetIRQ(record->nvPhysicalGpu, &irq) != NvStatus_Ok)
        return false;
    record->irq = irq;
    return true;
}
#endif

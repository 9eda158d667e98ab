// AMD back end: the GPUs that the AMD Display Library reports, and their
// Overdrive 5 and 6 sensors.
//
// NOTE: every call into the library holds adl::callLock(): the library is not
// thread-safe and the UI and monitoring threads both read sensors.
// NOTE: a read whose driver status is not ADL_OK fails and leaves the record's
// value alone: a false 0 degrees would disable the temperature protection.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "adl/adl_library.h"
#include "amd_adapters.h"
#include "amd_multigpu.h"
#include "gpu_db.h"
#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "probix_state.h"

namespace {

// Upper bound on the driver's level count that ReadPerfLevels will allocate for; a count outside
// 1..16 is refused.
enum {
    kMaxPerfLevels = 16                             // Overdrive 5 boards report three
};

// Builds the loader from the platform's function table, so loading at start-up and unloading in
// Release use the same calls.
adl::ModuleCalls moduleCalls() {
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    return adl::ModuleCalls{platform.loadLibrary, platform.getProcAddress, platform.freeLibrary};
}

// Null records and records of other back ends are refused by every public read below.
bool isAmdRecord(const GpuInfo* record) {
    return record && record->backendKind == GpuBackendKind_Amd;
}

// Converts driver units to display units: 85000 in 10 kHz units is 850 MHz, 1150 mV is 1.15 V, and
// 65000 millidegrees is 65 degrees.
float clockMHz(int tenKilohertz) { return static_cast<float>(tenKilohertz) / 100.0f; }
float volts(int millivolts) { return static_cast<float>(millivolts) / 1000.0f; }
float degrees(int millidegrees) { return static_cast<float>(millidegrees) / 1000.0f; }

// Writes only when the caller asked for that value; ReadCurrentActivity passes every out-parameter
// through it.
template <typename T>
void put(T* out, T value) {
    if (out)
        *out = value;
}

// Names, ids and database columns of a new record.
void describeRecord(const HardwareCaps& caps, const AdlAdapterInfo& adapter, GpuInfo* gpu) {
    int vendor = 0, device = 0, subVendor = 0, subDevice = 0;
    // The ids are parsed from the UDID text, which fetchAdlAdapters has already terminated.
    HardwareCaps::parsePCIVendorId(adapter.udid, nullptr, &vendor);
    HardwareCaps::parsePCIDeviceId(adapter.udid, nullptr, &device);
    HardwareCaps::parsePCISubVendorId(adapter.udid, nullptr, &subVendor);
    HardwareCaps::parsePCISubDeviceId(adapter.udid, nullptr, &subDevice);
    gpu->vendorId = static_cast<std::uint32_t>(vendor);
    gpu->deviceId = static_cast<std::uint32_t>(device);
    gpu->subVendorId = static_cast<std::uint32_t>(subVendor);
    gpu->subDeviceId = static_cast<std::uint32_t>(subDevice);

    const int row = caps.findGpuDbEntry(vendor, device);
    // Without a database row, only the driver's adapter name is stored; codename, unit counts and
    // TDP keep the values of a new GpuInfo.
    if (row < 0) {
        copyText(gpu->fullName, sizeof gpu->fullName, adapter.adapterName);
        return;
    }
    // Names are chosen in this order: a fixed name by subsystem; then, for Tahiti only, a board
    // name taken from the driver's adapter name; then the database name.
    const char* name = amdFixedNameBySubsystem(gpu->deviceId, gpu->subDeviceId);
    if (!name && gpu->deviceId == AmdDevice_Tahiti)
        name = amdTahitiBoardName(adapter.adapterName);
    copyText(gpu->fullName, sizeof gpu->fullName, name ? name : caps.getGpuDbFullName(vendor, row));
    copyText(gpu->codename, sizeof gpu->codename, caps.getGpuDbCodename(vendor, row));
    gpu->numCores = caps.getGpuDbUnifiedShaders(vendor, row);
    gpu->tmuCount = caps.getGpuDbTMUs(vendor, row);
    gpu->ropCount = caps.getGpuDbROPs(vendor, row);
    gpu->tdpWatts = caps.getGpuDbTDP(vendor, row);
}

// Returns 0 when the export is missing or fails. The temperature, fan and activity reads act only
// on 5 or 6, so such a GPU reports none of them.
int overdriveVersionOf(int adapterIndex) {
    int supported = 0, enabled = 0, version = 0;
    std::lock_guard<std::mutex> lock(adl::callLock());
    if (!g_adl.ADL_Overdrive_Caps_I ||
        g_adl.ADL_Overdrive_Caps_I(adapterIndex, &supported, &enabled, &version) != adl::kOk)
        return 0;
    return version;
}

void readMemoryInfo(GpuInfo* gpu) {
    adl::MemoryInfo memory;
    // The record is zeroed first, so a field the driver leaves unset reads 0. On failure the GPU's
    // memory type is left alone.
    std::memset(&memory, 0, sizeof memory);
    {
        std::lock_guard<std::mutex> lock(adl::callLock());
        if (!g_adl.ADL_Adapter_MemoryInfo_Get_I ||
            g_adl.ADL_Adapter_MemoryInfo_Get_I(gpu->adlAdapterIndex, &memory) != adl::kOk)
            return;
    }
    // NOTE: the driver need not terminate the text.
    char type[adl::kTextSize + 1];
    // Copies at most 256 bytes into a 257-byte buffer and terminates it, so copyText and the log
    // never run past the driver's field.
    std::memcpy(type, memory.memoryType, adl::kTextSize);
    type[adl::kTextSize] = '\0';
    copyText(gpu->memoryType, sizeof gpu->memoryType, type);
    // Only the low 32 bits of each 64-bit value are logged, so each argument matches %lu even
    // where unsigned long is 32 bits.
    g_probix.log.write(
        "AMD_Display_Library_Init - memory info: size:%lu, bandwidth:%lu, memoryInfo.strMemoryType:%s",
        static_cast<unsigned long>(memory.memorySizeBytes & 0xFFFFFFFFu),
        static_cast<unsigned long>(memory.memoryBandwidth & 0xFFFFFFFFu), type);
}

// The current Overdrive 5 activity or Overdrive 6 status, as one record.
struct Activity {
    int level;
    int engineClock;                                // 10 kHz units
    int memoryClock;                                // 10 kHz units
    int millivolts;
    bool hasVoltage;                                // Overdrive 6 does not report it
    int percent;
};

// Zeroes out first, so a failed read leaves zeros. Overdrive 6 is tried before 5; any other
// version, or a missing export, returns false.
bool readActivity(const GpuInfo* gpu, Activity* out) {
    std::memset(out, 0, sizeof *out);
    std::lock_guard<std::mutex> lock(adl::callLock());
    if (gpu->overdriveVersion == 6 && g_adl.ADL_Overdrive6_CurrentStatus_Get_I) {
        adl::Od6CurrentStatus status;
        std::memset(&status, 0, sizeof status);
        if (g_adl.ADL_Overdrive6_CurrentStatus_Get_I(gpu->adlAdapterIndex, &status) != adl::kOk)
            return false;
        *out = Activity{
            status.currentPerformanceLevel, status.engineClock, status.memoryClock, 0, false,
            status.activityPercent};
        return true;
    }
    if (gpu->overdriveVersion == 5 && g_adl.ADL_Overdrive5_CurrentActivity_Get_I) {
        adl::PmActivity activity;
        std::memset(&activity, 0, sizeof activity);
        // Overdrive 5 records carry their own size as input, while the Overdrive 6 record has no
        // size field.
        activity.size = sizeof activity;
        if (g_adl.ADL_Overdrive5_CurrentActivity_Get_I(gpu->adlAdapterIndex, &activity) != adl::kOk)
            return false;
        *out = Activity{activity.currentPerformanceLevel,
                        activity.engineClock,
                        activity.memoryClock,
                        activity.vddcMillivolts,
                        true,
                        activity.activityPercent};
        return true;
    }
    return false;
}

// One fan reading of either Overdrive version; false when the driver has none.
bool readFan(const GpuInfo* gpu, int speedType, float* value) {
    // speedType picks RPM or percent. Overdrive 6 takes the matching field of the reply, while
    // Overdrive 5 asks thermal controller 0 and takes fanSpeed for either unit. On failure *value
    // is untouched.
    std::lock_guard<std::mutex> lock(adl::callLock());
    if (gpu->overdriveVersion == 6 && g_adl.ADL_Overdrive6_FanSpeed_Get_I) {
        adl::Od6FanSpeedInfo info;
        std::memset(&info, 0, sizeof info);
        info.speedType = speedType;
        if (g_adl.ADL_Overdrive6_FanSpeed_Get_I(gpu->adlAdapterIndex, &info) != adl::kOk)
            return false;
        *value = static_cast<float>(speedType == adl::kSpeedTypeRpm ? info.fanSpeedRpm
                                                                    : info.fanSpeedPercent);
        return true;
    }
    if (gpu->overdriveVersion == 5 && g_adl.ADL_Overdrive5_FanSpeed_Get_I) {
        adl::FanSpeedValue speed;
        std::memset(&speed, 0, sizeof speed);
        speed.size = sizeof speed;
        speed.speedType = speedType;
        if (g_adl.ADL_Overdrive5_FanSpeed_Get_I(gpu->adlAdapterIndex, 0, &speed) != adl::kOk)
            return false;
        *value = static_cast<float>(speed.fanSpeed);
        return true;
    }
    return false;
}

}  // namespace

bool HardwareCaps::ATI_Init() {
    LogFile& log = g_probix.log;
    log.write("ATI_Init() START");
    adlModule = nullptr;
    adlAdapterInfo = nullptr;
    adlNumAdapters = 0;
    // The multi-GPU adapter count is kept at 1 or more, even when the query reports none.
    atiMultiGPUAdapters = AtiMultiGPUAdapters();
    if (atiMultiGPUAdapters < 1)
        atiMultiGPUAdapters = 1;
    log.write("AtiMultiGPUAdapters = %d", atiMultiGPUAdapters);
    if (!AMD_Display_Library_Init())
        return false;
    log.write("ATI_Init() END OK.");
    return true;
}

bool HardwareCaps::ATI_Release() { return AMD_Display_Library_Release(); }

// Exports are bound before start, optional exports after it, and adapters are fetched only once
// the library has started. Every failure after loading goes through Release, which stops the
// library only if it started and then unloads it. A second call without Release fails at once
// because adlModule is set.
bool HardwareCaps::AMD_Display_Library_Init() {
    LogFile& log = g_probix.log;
    log.write("AMD_Display_Library_Init - START");
    if (adlModule) {
        log.write("AMD_Display_Library_Init - END ERROR.");
        return false;
    }
    const adl::ModuleCalls calls = moduleCalls();
    adlModule = adl::loadModule(calls);
    // Nothing is loaded, so there is nothing to release.
    if (!adlModule)
        return false;

    log.write("AMD_Display_Library_Init - function pointers.");
    if (!adl::bindRequired(calls, adlModule)) {
        log.write("AMD_Display_Library_Init - function pointers error.");
        AMD_Display_Library_Release();
        return false;
    }
    log.write("AMD_Display_Library_Init - ADL_Main_Control_Create()");
    if (!adl::start()) {
        AMD_Display_Library_Release();
        return false;
    }
    log.write("AMD_Display_Library_Init - ADL_Main_Control_Create() OK.");
    adl::bindOptional(calls, adlModule);

    adlAdapterInfo = fetchAdlAdapters(&adlNumAdapters);
    if (!adlAdapterInfo) {
        AMD_Display_Library_Release();
        return false;
    }
    log.write("AMD_Display_Library_Init -  Found: %d adapters", adlNumAdapters);
    // NOTE: the seen buses start empty at every start-up, so a restart of
    // the library finds the same GPUs again.
    const std::vector<int> usable = usableAdlAdapters(adlAdapterInfo, adlNumAdapters);
#ifdef GPUINFO_MONITOR_BUILD
    // Identical boards take successive display-adapter rows.
    int skipRow = HardwareCaps_NoAdapterSlot;
#endif
    // Every record is logged, but only positions from usableAdlAdapters become GPU records, in
    // record order.
    for (int i = 0; i < adlNumAdapters; ++i) {
        const AdlAdapterInfo& adapter = adlAdapterInfo[i];
        log.write("AMD_Display_Library_Init -  adapter %d - vendor ID: %d", i, adapter.vendorId);
        if (std::find(usable.begin(), usable.end(), i) == usable.end())
            continue;
        GpuInfo* gpu = new GpuInfo();
        g_probix.gpuList.append(gpu);
        gpu->backendKind = GpuBackendKind_Amd;
        // The driver's own index, not the record position i, is what every later call for this GPU
        // passes.
        gpu->adlAdapterIndex = adapter.adapterIndex;
        gpu->busId = adapter.busNumber;
        // Must be set before the sensor reads below, which choose their export by it.
        gpu->overdriveVersion = overdriveVersionOf(adapter.adapterIndex);
        describeRecord(*this, adapter, gpu);
#ifdef GPUINFO_MONITOR_BUILD
        matchAdapterSlot(gpu, &skipRow);
#else
        _queryGpuDriverInfo(gpu);
#endif

        log.write(
            "AMD_Display_Library_Init -  adapter %d - AMD_Display_Library_ReadGpuTemperature()", i);
        // Each initial reading takes callLock on its own, so the loop must not hold it: std::mutex
        // is not recursive.
        AMD_Display_Library_ReadGpuTemperature(gpu);
        log.write(
            "AMD_Display_Library_Init -  adapter %d - AMD_Display_Library_ReadGpuTemperature() OK.",
            i);
        AMD_Display_Library_ReadFanSpeed(gpu);
        AMD_Display_Library_ReadPerfLevels(gpu);
        readMemoryInfo(gpu);
    }
    log.write("AMD_Display_Library_Init - END OK.");
    return true;
}

// Returns false when nothing is loaded, so a repeated Release does nothing. The adapter block is
// freed with std::free, matching the calloc in fetchAdlAdapters.
bool HardwareCaps::AMD_Display_Library_Release() {
    if (!adlModule)
        return false;
    std::free(adlAdapterInfo);
    adlAdapterInfo = nullptr;
    adlNumAdapters = 0;
    adl::stopAndUnload(moduleCalls(), adlModule);
    adlModule = nullptr;
    return true;
}

bool HardwareCaps::AMD_Display_Library_ReadGpuTemperature(GpuInfo* record) {
    if (!isAmdRecord(record))
        return false;
    std::lock_guard<std::mutex> lock(adl::callLock());
    // Overdrive 6 returns millidegrees through a plain int; Overdrive 5 fills a sized record for
    // thermal controller 0. Both pass through degrees, so 65000 becomes 65.0.
    if (record->overdriveVersion == 6 && g_adl.ADL_Overdrive6_Temperature_Get_I) {
        int millidegrees = 0;
        if (g_adl.ADL_Overdrive6_Temperature_Get_I(record->adlAdapterIndex, &millidegrees) !=
            adl::kOk)
            return false;
        record->gpuTemperature.current = degrees(millidegrees);
        return true;
    }
    if (record->overdriveVersion == 5 && g_adl.ADL_Overdrive5_Temperature_Get_I) {
        adl::Temperature temperature;
        std::memset(&temperature, 0, sizeof temperature);
        temperature.size = sizeof temperature;
        if (g_adl.ADL_Overdrive5_Temperature_Get_I(record->adlAdapterIndex, 0, &temperature) !=
            adl::kOk)
            return false;
        record->gpuTemperature.current = degrees(temperature.millidegrees);
        return true;
    }
    return false;
}

bool HardwareCaps::AMD_Display_Library_ReadFanSpeed(GpuInfo* record) {
    if (!isAmdRecord(record))
        return false;
    // NOTE: many boards have no tachometer: the percentage alone is a
    // reading. A value the driver withholds reads -1 ("unread"), never 0.
    float rpm = -1.0f, percent = -1.0f;
    // Both units are asked even if the first fails; the result is true when either one was read.
    const bool hasRpm = readFan(record, adl::kSpeedTypeRpm, &rpm);
    const bool hasPercent = readFan(record, adl::kSpeedTypePercent, &percent);
    // Both fields are written on every call, so a unit not read this time replaces an earlier
    // reading with -1.
    record->fanRPM = rpm;
    record->fanPercent = percent;
    return hasRpm || hasPercent;
}

bool HardwareCaps::AMD_Display_Library_ReadGpuUsage(GpuInfo* record) {
    // Requires a loaded module as well as an AMD record; usage is the activity percent of either
    // Overdrive version.
    if (!isAmdRecord(record) || !adlModule)
        return false;
    Activity activity;
    if (!readActivity(record, &activity))
        return false;
    record->gpuUsage = static_cast<float>(activity.percent);
    return true;
}

bool HardwareCaps::AMD_Display_Library_ReadCurrentActivity(GpuInfo* record, int* level,
                                                           float* engineMHz, float* memoryMHz,
                                                           float* voltsOut) {
    if (!isAmdRecord(record) || !adlModule)
        return false;
    Activity activity;
    if (!readActivity(record, &activity))
        return false;
    put(level, activity.level);
    put(engineMHz, clockMHz(activity.engineClock));
    put(memoryMHz, clockMHz(activity.memoryClock));
    // Overdrive 6 reports no voltage, so *voltsOut keeps whatever the caller put there.
    if (activity.hasVoltage)
        put(voltsOut, volts(activity.millivolts));
    return true;
}

bool HardwareCaps::AMD_Display_Library_ReadPerfLevels(GpuInfo* record) {
    if (!isAmdRecord(record) || !adlModule)
        return false;
    std::lock_guard<std::mutex> lock(adl::callLock());
    // Uses the Overdrive 5 exports whenever both are bound, whatever overdriveVersion holds.
    if (!g_adl.ADL_Overdrive5_ODParameters_Get_I || !g_adl.ADL_Overdrive5_ODPerformanceLevels_Get_I)
        return false;
    // The level array is allocated once, at the first successful parameter read. Later calls reuse
    // numPerfLevels and do not ask for the parameters again.
    if (!record->perfLevels) {
        adl::OdParameters parameters;
        std::memset(&parameters, 0, sizeof parameters);
        parameters.size = sizeof parameters;
        if (g_adl.ADL_Overdrive5_ODParameters_Get_I(record->adlAdapterIndex, &parameters) !=
            adl::kOk)
            return false;
        const int count = parameters.numberOfPerformanceLevels;
        if (count < 1 || count > kMaxPerfLevels)
            return false;
        record->perfLevels = new PerfLevel[count]();
        record->numPerfLevels = count;
    }
    const int count = record->numPerfLevels;
    // The buffer and its size field both hold performanceLevelsSize(count); 3 levels give 8 + 3 ×
    // 12 = 44 bytes.
    std::vector<unsigned char> buffer(adl::performanceLevelsSize(count), 0);
    adl::OdPerformanceLevels* levels = reinterpret_cast<adl::OdPerformanceLevels*>(buffer.data());
    levels->size = static_cast<int>(buffer.size());
    // Passes 0 for defaultLevels, matching the "CURRENT" in the log. A failure leaves the stored
    // levels as they were.
    if (g_adl.ADL_Overdrive5_ODPerformanceLevels_Get_I(record->adlAdapterIndex, 0, levels) !=
        adl::kOk)
        return false;

    g_adl_log.write("AMD_Display_Library_ReadPerfLevels( %s ) - %s", "CURRENT", record->fullName);
    for (int k = 0; k < count; ++k) {
        // levelAt steps past the 8-byte header, so level 2 starts at byte 8 + 2 × 12 = 32.
        const adl::OdPerformanceLevel& reply = *adl::levelAt(levels, k);
        PerfLevel& level = record->perfLevels[k];
        level.gpuClockMHz = clockMHz(reply.engineClock);
        level.memoryClockMHz = clockMHz(reply.memoryClock);
        level.voltage = volts(reply.vddcMillivolts);
        g_adl_log.write("--> gpu clock=%.1fMHz - mem clock=%.1fMHz - vddc=%.3fV", level.gpuClockMHz,
                        level.memoryClockMHz, level.voltage);
    }
    return true;
}

#include "gpu_detection.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "monitor_rules.h"
#include "monitor_state.h"
#include "probix.h"

namespace {

const int kNvidiaVendor = 0x10DE;

// Library text into a record field: at most limit characters.
void takeText(char* field, const char* text, unsigned limit) {
    if (text)
        copyMonitorText(field, limit + 1, text);
}

void describeGpu(int i, MonitoredGpu& gpu) {
    takeText(gpu.name, Probix::getGPUName(i), 127);
    takeText(gpu.codename, Probix::getGPUCodename(i), 127);
    Probix::getGPUPCIIds(i, &gpu.vendorId, &gpu.deviceId, &gpu.subVendorId, &gpu.subDeviceId);
    gpu.numCores = Probix::getGPUNumCores(i);
    gpu.pcieWidth = Probix::getGPUPCIeWidth(i);
    gpu.tmuCount = Probix::getGPUNumTMUs(i);
    gpu.ropCount = Probix::getGPUNumROPs(i);
    gpu.tdpWatts = Probix::getGPUTDP(i);
    gpu.memorySizeMB = Probix::getGPUMemorySize(i);
    Probix::getGPUMemoryBusInfo(i, &gpu.memoryBusWidth, nullptr, 0);
    takeText(gpu.memoryType, Probix::getGPUMemoryType(i), 126);
    takeText(gpu.biosString, Probix::getGPUBiosString(i), 126);

    const char* driver = Probix::getGPUDriverVersion(i);
    if (driver && driver[0]) {
        if (gpu.vendorId == kNvidiaVendor && Probix::getDriverVersionNumber() != 0) {
            const char* branch = Probix::getDriverBranch();
            std::snprintf(gpu.driverText, sizeof gpu.driverText, "R%.2f (%s - %s)",
                          Probix::getDriverVersionNumber() / 100.0, driver, branch ? branch : "");
        } else {
            std::snprintf(gpu.driverText, sizeof gpu.driverText, "%s", driver);
        }
    }

    gpu.busId = Probix::getGPUBusId(i);
    Probix::getGPUIRQ(i, &gpu.irq);

    float base = 0, boost = 0, limit = 0, maxPolicy = 0, ignored = 0;
    Probix::getGPUClocks(i, 1, &base, &ignored);
    Probix::getGPUClocks(i, 2, &boost, &ignored);
    Probix::getGPUPowerLimit(i, &limit, nullptr);
    Probix::getGPUPowerPolicies(i, nullptr, nullptr, &maxPolicy, nullptr, nullptr, nullptr);
    if (base > 0 && boost > 0) {
        gpu.baseClockMHz = base;
        gpu.boostClockMHz = boost;
        gpu.boostCapable = 1;
    }
    if (maxPolicy > 0)
        gpu.powerTargetPercent = limit;
}

void decideSli(int nvidiaGpus) {
    g_monitor.sliEnabled = 0;
    if (nvidiaGpus <= 1)
        return;
    const SliState sli = sliStateOf(nvidiaGpus, Probix::getNumLogicalGPUs());
    g_monitor.sliEnabled = sli.enabled ? 1 : 0;
    if (sli.enabled)
        g_monitor.sliWayCount = sli.wayCount;
}

void pairOpenCLDevices() {
    if (!g_monitor.openCLAvailable)
        return;
    const int n = static_cast<int>(g_monitor.numGpus);
    std::vector<int> vendors(n);
    std::vector<unsigned char> paired(n);
    for (int k = 0; k < n; ++k)
        vendors[k] = g_monitor.gpus[k].vendorId;
    const int platforms = static_cast<int>(Probix::getNumOpenCLPlatforms());
    for (int p = 0; p < platforms; ++p) {
        const char* vendorText = Probix::getOpenCLPlatformVendor(p);
        if (!vendorText)
            continue;
        const int vendor = openCLPlatformPciVendor(vendorText);
        const int devices = static_cast<int>(Probix::getNumOpenCLDevices(p));
        for (int d = 0; d < devices; ++d) {
            if (Probix::getOpenCLDeviceType(p, d) != 4)
                continue;
            const int k = nextUnpairedGpu(vendors.data(), paired.data(), n, vendor);
            if (k < 0)
                continue;
            MonitoredGpu& gpu = g_monitor.gpus[k];
            openCLVersionText(Probix::getOpenCLDeviceVersion(p, d), gpu.clVersionText);
            gpu.clComputeUnits = static_cast<int>(Probix::getOpenCLDeviceComputeUnits(p, d));
            gpu.clMaxClockMHz = static_cast<int>(Probix::getOpenCLDeviceMaxClock(p, d));
            gpu.clMatched = 1;
            paired[k] = 1;
        }
    }
}

void readMachineFacts() {
    g_monitor.glMajor = Probix::getGLVersionMajor();
    g_monitor.glMinor = Probix::getGLVersionMinor();
    g_monitor.numGLExtensions = Probix::getNumGLExtensions();
    takeText(g_monitor.glRenderer, Probix::getGLRenderer(), 127);
    takeText(g_monitor.cpuName, Probix::getCPUName(), 126);
    takeText(g_monitor.osName, Probix::getOSName(), 126);
    g_monitor.systemMemoryMB = static_cast<std::uint32_t>(Probix::getTotalPhysicalMemory()) >> 10;
    g_monitor.cpuLogicalCores = Probix::getCPUNumLogicalCores();
}

void refreshPStates(int i, MonitoredGpu& gpu) {
    const int count = Probix::getGPUNumPStates(i);
    if (count <= 0)
        return;
    if (!gpu.perfLevels) {
        PerfLevel* table = new (std::nothrow) PerfLevel[count];
        if (!table)
            return;
        for (int k = 0; k < count; ++k)
            table[k] = {-1, 0.0f, 0.0f, 0.0f, 0.0f};
        gpu.numPerfLevels = count;
        gpu.perfLevels = table;
    }
    for (int k = 0; k < count && k < gpu.numPerfLevels; ++k) {
        PerfLevel level = {0, 0.0f, 0.0f, 0.0f, 0.0f};
        if (Probix::getGPUPState(i, k, &level.id, &level.gpuClockMHz, &level.memoryClockMHz, &level.shaderClockMHz,
                                 &level.voltage))
            gpu.perfLevels[k] = level;
    }
    gpu.maxPerfLevel = &gpu.perfLevels[0];

    PerfLevel current = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    if (Probix::getGPUCurrentPState(i, &current.id, &current.gpuClockMHz, &current.memoryClockMHz,
                                    &current.shaderClockMHz, &current.voltage)) {
        for (int k = 0; k < gpu.numPerfLevels; ++k) {
            if (gpu.perfLevels[k].id == current.id) {
                gpu.currentPState = current;
                gpu.currentPerfLevel = &gpu.currentPState;
                break;
            }
        }
    }
    const float m = gpu.maxPerfLevel->gpuClockMHz;
    gpu.pixelFillRate = static_cast<float>(gpu.ropCount * m / 1000.0);
    gpu.texelFillRate = static_cast<float>(gpu.tmuCount * m / 1000.0);
}

// The polling side's own records, one per GPU. A refresh writes the driver's
// answers here, and they reach the GPU's record in g_monitor.gpus in one copy
// once the refresh is done: a refresh held up in a driver call leaves that
// record with the last poll's values.
MonitoredGpu* g_polledGpus = nullptr;

// What a refresh reads of a record besides the live values.
void takeRefreshInputs(const MonitoredGpu& from, MonitoredGpu& to) {
    to.boostCapable = from.boostCapable;
    to.ropCount = from.ropCount;
    to.tmuCount = from.tmuCount;
}

// The live values (all a refresh writes); the P-state rows are copied by
// value when both records have a table.
void copyLiveValues(const MonitoredGpu& from, MonitoredGpu& to) {
    std::memcpy(to.limitingPolicyActive, from.limitingPolicyActive, sizeof to.limitingPolicyActive);
    to.gpuTemperature = from.gpuTemperature;
    to.boardTemperature = from.boardTemperature;
    to.memoryTemperature = from.memoryTemperature;
    to.powerSupplyTemperature = from.powerSupplyTemperature;
    to.gpuUsage = from.gpuUsage;
    to.memoryControllerUsage = from.memoryControllerUsage;
    to.memoryUsage = from.memoryUsage;
    to.memoryTotalKB = from.memoryTotalKB;
    to.memoryFreeKB = from.memoryFreeKB;
    to.fanPercent = from.fanPercent;
    to.fanRPM = from.fanRPM;
    to.currentClocks = from.currentClocks;
    to.baseClockMHz = from.baseClockMHz;
    to.boostClockMHz = from.boostClockMHz;
    to.pixelFillRate = from.pixelFillRate;
    to.texelFillRate = from.texelFillRate;
    to.powerPercentTDP = from.powerPercentTDP;
    to.powerTargetPercent = from.powerTargetPercent;
    if (from.perfLevels && to.perfLevels) {
        const int count = from.numPerfLevels < to.numPerfLevels ? from.numPerfLevels : to.numPerfLevels;
        std::memcpy(to.perfLevels, from.perfLevels, static_cast<size_t>(count) * sizeof *to.perfLevels);
        to.maxPerfLevel = from.maxPerfLevel ? &to.perfLevels[0] : nullptr;
    }
    to.currentPState = from.currentPState;
    to.currentPerfLevel = from.currentPerfLevel ? &to.currentPState : nullptr;
}

// A table for to as large as from's; null when to has one already, from has
// none, or memory is short.
PerfLevel* tableFor(const MonitoredGpu& from, const MonitoredGpu& to) {
    if (!from.perfLevels || to.perfLevels)
        return nullptr;
    return new (std::nothrow) PerfLevel[from.numPerfLevels];
}

// The refreshed values of a polled record into the record readers see.
// NOTE: the polling side is the only writer of the records; a reader may see
// values of two successive polls. The table is made before its pointer is
// stored and never freed while the records live.
void publish(const MonitoredGpu& polled, MonitoredGpu& shown) {
    PerfLevel* table = tableFor(polled, shown);
    if (table) {
        shown.perfLevels = table;
        shown.numPerfLevels = polled.numPerfLevels;
    }
    copyLiveValues(polled, shown);
}

void refreshGpu(int i, MonitoredGpu& gpu) {
    Probix::updateGPULimitingPolicies(i);
    for (int j = 0; j < MonitorPolicy_Count; ++j) {
        int active = 0;
        if (Probix::getGPULimitingPolicy(i, j, &active, nullptr))
            gpu.limitingPolicyActive[j] = active;
    }
    Probix::getGPUTemperatures(i, &gpu.gpuTemperature, &gpu.boardTemperature, &gpu.memoryTemperature,
                               &gpu.powerSupplyTemperature);
    Probix::getGPUUsage(i, &gpu.gpuUsage, &gpu.memoryControllerUsage);
    int total = 0, free = 0;
    float percent = 0;
    if (Probix::getGPUMemoryUsage(i, &total, &free, &percent)) {
        gpu.memoryTotalKB = static_cast<std::uint32_t>(total);
        gpu.memoryFreeKB = static_cast<std::uint32_t>(free);
        gpu.memoryUsage = percent;
    }

    float fanPercent = 0, fanRPM = 0;
    if (Probix::getGPUFanSpeed(i, &fanPercent, &fanRPM)) {
        gpu.fanPercent = fanPercent;
        gpu.fanRPM = fanRPM;
    }

    float gpuMHz = 0, memMHz = 0, volts = 0;
    if (Probix::getGPUClocks(i, 0, &gpuMHz, &memMHz))
        gpu.currentClocks = {-1, gpuMHz, memMHz, 0.0f, 0.0f};
    if (Probix::getGPUVoltage(i, &volts))
        gpu.currentClocks.voltage = volts;

    if (gpu.boostCapable) {
        float base = 0, boost = 0, ignored = 0;
        Probix::getGPUClocks(i, 1, &base, &ignored);
        Probix::getGPUClocks(i, 2, &boost, &ignored);
        gpu.baseClockMHz = base;
        gpu.boostClockMHz = boost;
        gpu.pixelFillRate = static_cast<float>(gpu.ropCount * base / 1000.0);
        gpu.texelFillRate = static_cast<float>(gpu.tmuCount * base / 1000.0);
        Probix::getGPUPowerUsage(i, &gpu.powerPercentTDP, nullptr);
        Probix::getGPUPowerLimit(i, &gpu.powerTargetPercent, nullptr);
    }
    refreshPStates(i, gpu);
}

}  // namespace

bool detectGpus() {
    const int n = Probix::getNumGPUs();
    if (n <= 0)
        return false;
    MonitoredGpu* gpus = new (std::nothrow) MonitoredGpu[n];
    MonitoredGpu* polled = new (std::nothrow) MonitoredGpu[n];
    if (!gpus || !polled) {
        delete[] gpus;
        delete[] polled;
        return false;
    }
    int nvidiaGpus = 0;
    for (int i = 0; i < n; ++i) {
        describeGpu(i, gpus[i]);
        takeRefreshInputs(gpus[i], polled[i]);
        copyLiveValues(gpus[i], polled[i]);
        if (gpus[i].vendorId == kNvidiaVendor)
            ++nvidiaGpus;
    }
    g_polledGpus = polled;
    g_monitor.gpus = gpus;
    g_monitor.numGpus = static_cast<std::uint32_t>(n);
    decideSli(nvidiaGpus);
    pairOpenCLDevices();
    readMachineFacts();
    updateSensors();
    return true;
}

bool updateSensors() {
    if (!g_monitor.gpus || !g_polledGpus || g_monitor.numGpus == 0)
        return false;
    for (std::uint32_t i = 0; i < g_monitor.numGpus; ++i) {
        // NOTE: a GPU's record takes its new values only after its refresh;
        // a reader copying the record during that copy may take some fields
        // of this poll and the others of the last.
        refreshGpu(static_cast<int>(i), g_polledGpus[i]);
        publish(g_polledGpus[i], g_monitor.gpus[i]);
    }
    return true;
}

// The facade: lifetime of the library and every question of the programs,
// forwarded to the HardwareCaps of the current render window.

#include "probix.h"
#include "probix_internal.h"

#include <windows.h>

#include <cstring>

#include "gpu_db.h"
#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "probix_state.h"
#include "render_window.h"

namespace {

Probix* g_instance = nullptr;

const char kDummyClassName[] = "Probix_DummyW";

HardwareCaps* currentCaps() {
    return g_probix.currentRenderWindow ? g_probix.currentRenderWindow->getCaps() : nullptr;
}

// The record at GPU index i, null for a bad index or without a render window.
GpuInfo* gpuAt(int i) {
    if (i < 0 || static_cast<unsigned>(i) >= g_probix.gpuList.getCount() || !currentCaps())
        return nullptr;
    return static_cast<GpuInfo*>(g_probix.gpuList.getData(static_cast<unsigned>(i)));
}

bool isBackend(const GpuInfo* gpu, int kind) { return gpu->backendKind == kind; }

// Position of the record's physical GPU in the NVAPI enumeration, -1 when absent.
int nvPhysicalIndex(const HardwareCaps& caps, const GpuInfo& gpu) {
    unsigned count = caps.nvNumPhysicalGpus;
    if (count > HardwareCaps_MaxNvGpuHandles)
        count = HardwareCaps_MaxNvGpuHandles;
    for (unsigned k = 0; k < count; ++k)
        if (caps.nvPhysicalGpus[k] == gpu.nvPhysicalGpu)
            return static_cast<int>(k);
    return -1;
}

// The NVIDIA record's physical-GPU number into *index; false for anything else.
bool nvidiaTarget(int i, HardwareCaps** caps, unsigned* index) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu || !isBackend(gpu, GpuBackendKind_Nvidia))
        return false;
    *caps = currentCaps();
    const int position = nvPhysicalIndex(**caps, *gpu);
    if (position < 0)
        return false;
    *index = static_cast<unsigned>(position);
    return true;
}

template <typename T>
void put(T* out, T value) {
    if (out)
        *out = value;
}

void unregisterDummyClass() { UnregisterClassA(kDummyClassName, GetModuleHandleA(nullptr)); }

bool registerDummyClass() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    if (GetClassInfoA(instance, kDummyClassName, &existing))
        return true;
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kDummyClassName;
    return RegisterClassA(&wc) != 0;
}

void readPhysxVersion() {
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    HKEY key = nullptr;
    if (platform.regOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies", &key) !=
        ERROR_SUCCESS)
        return;
    DWORD value = 0, size = sizeof value, type = 0;
    if (platform.regQueryValue(key, "PhysX Version", &type, reinterpret_cast<BYTE*>(&value),
                               &size) == ERROR_SUCCESS &&
        size == sizeof value)
        g_probix.physxVersion = static_cast<int>(value);
    platform.regCloseKey(key);
}

// NOTE: a start-up after a shutdown in the same process must not report the
// adapter of the earlier scan when this one finds none.
void forgetLastScan() {
    g_probix.displayAdapterDetected = false;
    ProbixState::setText(g_probix.mainGpuName, "");
    g_probix.primaryVendorId = -1;
    g_probix.primaryDeviceId = -1;
    g_probix.numLogicalGpus = 1;
}

}  // namespace

HardwareCaps* probixCurrentCaps() { return currentCaps(); }

GpuInfo* probixGpuAt(int i) { return gpuAt(i); }

// [SECTION] Lifetime

Probix* Probix::getInstance() {
    if (!g_instance) {
        g_instance = new Probix();
        Probixnm::RenderWindow* window = new Probixnm::RenderWindow();
        g_probix.renderWindows.append(window);
        g_probix.currentRenderWindow = window;
    }
    return g_instance;
}

void Probix::releaseInstance() {
    delete g_instance;
    g_instance = nullptr;
}

bool Probix::startup(int x, int y, int width, int height, int glMajor, int glMinor,
                     int glContextFlags) {
    LogFile& log = g_probix.log;
    log.write("Probix::startup()");
    if (g_probix.started)
        return true;
    if (!g_probix.currentRenderWindow)
        return false;
    forgetLastScan();

    log.write("Probix::startup() - Probix_DummyW");
    registerDummyClass();
    g_probix.dummyWindow =
        CreateWindowExA(0, kDummyClassName, "Probix Dummy Win",
                        WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                        nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!g_probix.currentRenderWindow->init(g_probix.dummyWindow, 32, 24, 8, glMajor, glMinor,
                                            glContextFlags)) {
        if (g_probix.dummyWindow)
            DestroyWindow(g_probix.dummyWindow);
        g_probix.dummyWindow = nullptr;
        unregisterDummyClass();
        return false;
    }
    log.write("Probix::startup() - Probix_DummyW OK.");
    HardwareCaps* caps = currentCaps();
    caps->started = 1;

    log.write("Probix::startup() - PhysX info");
    readPhysxVersion();
    log.write("Probix::startup() - PhysX info OK.");

    g_probix.displayAdapterDetected = caps->isPrimaryAdapterFound();
    if (!g_probix.displayAdapterDetected)
        return true;

    g_probix.started = true;
    log.write("Probix::startup() - scanGraphicsHardware()");
    const bool scanned = scanGraphicsHardware();
    log.write("Probix::startup() - scanGraphicsHardware() OK.");
    log.write("Probix::startup() OK.");
    return scanned;
}

bool Probix::shutdown() {
    if (!g_probix.started)
        return false;
    // The state's extension list points into the caps' buffers, freed below.
    g_probix.extensionNames.clear();
    for (PtrListNode* node = g_probix.renderWindows.head; node; node = node->next) {
        Probixnm::RenderWindow* window = static_cast<Probixnm::RenderWindow*>(node->data);
        window->release();
        delete window;
    }
    g_probix.renderWindows.clear();
    g_probix.currentRenderWindow = nullptr;
    if (g_probix.dummyWindow) {
        DestroyWindow(g_probix.dummyWindow);
        g_probix.dummyWindow = nullptr;
    }
    unregisterDummyClass();
    releaseInstance();
    g_probix.started = false;
    return true;
}

bool Probix::scanGraphicsHardware() {
    HardwareCaps* caps = currentCaps();
    if (!caps)
        return false;
    const int row = caps->findPrimaryGpuDbEntry();
#ifdef GPUINFO_MONITOR_BUILD
    // The adapter row of the first GPU record, not simply the first row.
    // NOTE: read from the record here, not through the utility's getter of
    // that row: the utility's getters build on this file, not the other way.
    const GpuInfo* firstGpu = gpuAt(0);
    const char* adapterName = firstGpu ? firstGpu->adapterDeviceString : "";
#else
    const char* adapterName = caps->getAdapterDeviceString(0);
#endif
    ProbixState::setText(g_probix.mainGpuName,
                         row >= 0 ? caps->getPrimaryGpuDbFullName(row) : adapterName);
    if (caps->primaryVendorId == PciVendor_Amd && caps->primaryDeviceId == AmdDevice_Tahiti)
        ProbixState::setText(g_probix.mainGpuName, amdTahitiBoardName(adapterName));

    g_probix.primaryVendorId = caps->getPrimaryVendorId();
    g_probix.primaryDeviceId = caps->getPrimaryDeviceId();
#ifdef GPUINFO_MONITOR_BUILD
    // NOTE: NVIDIA boards behind a display of another maker (an onboard
    // adapter drives the screen) still have their SLI state: NVAPI's count
    // whenever NVAPI found boards.
    if (caps->nvNumPhysicalGpus > 0)
        g_probix.numLogicalGpus = caps->getNumNvLogicalGPUs();
    else
#endif
    if (caps->getVendorKind() == VendorKind_Nvidia)
        g_probix.numLogicalGpus = caps->getNumNvLogicalGPUs();
    else if (caps->getVendorKind() == VendorKind_Amd)
        g_probix.numLogicalGpus = caps->getAtiMultiGPUAdapters();

    ProbixState::setText(g_probix.cpuName, caps->getCPUName());
    ProbixState::setText(g_probix.osName, caps->getOSName());
    g_probix.glMajor = caps->getGLVersionMajor();
    g_probix.glMinor = caps->getGLVersionMinor();
    g_probix.maxTextureSize = caps->getMaxTextureSize();
    g_probix.maxViewportSize = caps->getMaxViewportSize();

    g_probix.extensionNames.clear();
    for (PtrListNode* node = caps->extensionNames.head; node; node = node->next)
        g_probix.extensionNames.append(node->data);
    g_probix.numGLExtensions = caps->numGLExtensions;
    g_probix.numWGLExtensions = caps->numWGLExtensions;
    return true;
}

// [SECTION] GPUs

int Probix::getNumGPUs() { return static_cast<int>(g_probix.gpuList.getCount()); }

bool Probix::sortGPUsByBusId() { return sortGpuListByBusId(g_probix.gpuList); }

int Probix::getGPUBusId(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->busId : -1;
}

const char* Probix::getGPUName(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->fullName : nullptr;
}

const char* Probix::getGPUBiosString(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->biosString : nullptr;
}

const char* Probix::getGPUDriverVersion(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->driverVersion : nullptr;
}

int Probix::getGPUMemorySize(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->memorySizeMB : 0;
}

bool Probix::getGPUTemperatures(int i, float* gpuTemp, float* board, float* memory,
                                float* powerSupply) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return false;
    HardwareCaps* caps = currentCaps();
    if (isBackend(gpu, GpuBackendKind_Nvidia)) {
        if (!caps->NVAPI_ReadGpuTemperatures(gpu))
            return false;
    } else if (isBackend(gpu, GpuBackendKind_Amd)) {
        // NOTE: a failed read is no reading: answering the last (or a 0)
        // value would blind the temperature protection.
        if (!caps->AMD_Display_Library_ReadGpuTemperature(gpu))
            return false;
    } else {
        return false;
    }
    put(gpuTemp, gpu->gpuTemperature.current);
    put(board, gpu->boardTemperature.current);
    put(memory, gpu->memoryTemperature.current);
    put(powerSupply, gpu->powerSupplyTemperature.current);
    return true;
}

bool Probix::getGPUPCIIds(int i, int* vendor, int* device, int* subVendor, int* subDevice) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return false;
    put(vendor, static_cast<int>(gpu->vendorId));
    put(device, static_cast<int>(gpu->deviceId));
    put(subVendor, static_cast<int>(gpu->subVendorId));
    put(subDevice, static_cast<int>(gpu->subDeviceId));
    return true;
}

const char* Probix::getGPUMemoryType(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->memoryType : nullptr;
}

int Probix::getGPUTDP(int i) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return 0;
    if (gpu->tdpWatts == 0) {
        HardwareCaps* caps = currentCaps();
        const int vendor = static_cast<int>(gpu->vendorId);
        const int tdp = caps->getGpuDbTDP(vendor, caps->findGpuDbEntry(vendor, static_cast<int>(gpu->deviceId)));
        if (tdp > 0)
            gpu->tdpWatts = tdp;
    }
    return gpu->tdpWatts;
}

int Probix::getGPUNumCores(int i) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return 0;
    if (gpu->numCores == 0) {
        HardwareCaps* caps = currentCaps();
        const int vendor = static_cast<int>(gpu->vendorId);
        const int cores = caps->getGpuDbUnifiedShaders(
            vendor, caps->findGpuDbEntry(vendor, static_cast<int>(gpu->deviceId)));
        if (cores > 0)
            gpu->numCores = cores;
    }
    return gpu->numCores;
}

int Probix::getGPUNumShaderPipes(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->numShaderPipes : 0;
}

int Probix::getGPUNumPartitions(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->numPartitions : 0;
}

int Probix::getGPUNumPStates(int i) {
    GpuInfo* gpu = gpuAt(i);
    return gpu ? gpu->numPerfLevels : 0;
}

bool Probix::getGPUPState(int i, int n, int* id, float* gpuMHz, float* memMHz, float* shaderMHz,
                          float* volts) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return false;
    HardwareCaps* caps = currentCaps();
    if (isBackend(gpu, GpuBackendKind_Nvidia)) {
        unsigned physical = 0;
        return nvidiaTarget(i, &caps, &physical) &&
               caps->NVAPI_ReadPstate(physical, n, id, gpuMHz, memMHz, shaderMHz, volts);
    }
    if (isBackend(gpu, GpuBackendKind_Amd)) {
        if (!caps->AMD_Display_Library_ReadPerfLevels(gpu))
            return false;
        if (n < 0 || n >= gpu->numPerfLevels || !gpu->perfLevels)
            return false;
        const PerfLevel& level = gpu->perfLevels[n];
        put(id, level.id);
        put(gpuMHz, level.gpuClockMHz);
        put(memMHz, level.memoryClockMHz);
        put(shaderMHz, level.shaderClockMHz);
        put(volts, level.voltage);
        return true;
    }
    return false;
}

bool Probix::getGPUCurrentPState(int i, int* id, float* gpuMHz, float* memMHz, float* shaderMHz,
                                 float* volts) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return false;
    HardwareCaps* caps = currentCaps();
    if (isBackend(gpu, GpuBackendKind_Nvidia)) {
        unsigned physical = 0;
        if (!nvidiaTarget(i, &caps, &physical))
            return false;
#ifdef GPUINFO_MONITOR_BUILD
        if (caps->NVAPI_ReadCurrentPstate20(physical, id, gpuMHz, memMHz, shaderMHz, volts))
            return true;
#endif
        return caps->NVAPI_ReadCurrentPstate(physical, id, gpuMHz, memMHz, shaderMHz, volts);
    }
    if (isBackend(gpu, GpuBackendKind_Amd)) {
        const bool read = caps->AMD_Display_Library_ReadCurrentActivity(gpu, id, gpuMHz, memMHz, volts);
        put(shaderMHz, 0.0f);
        return read;
    }
    return false;
}

bool Probix::getGPUPowerUsage(int i, float* percentTDP, float* milliwatts) {
    HardwareCaps* caps = nullptr;
    unsigned physical = 0;
    return nvidiaTarget(i, &caps, &physical) &&
           caps->NVAPI_ReadPowerChannel(physical, percentTDP, milliwatts);
}

bool Probix::getGPUPowerPolicies(int i, float* minPercent, float* min2, float* maxPercent,
                                 float* max2, float* defaultPercent, float* default2) {
    HardwareCaps* caps = nullptr;
    unsigned physical = 0;
    return nvidiaTarget(i, &caps, &physical) &&
           caps->NVAPI_ReadPowerPolicies(physical, minPercent, min2, maxPercent, max2,
                                         defaultPercent, default2);
}

bool Probix::getGPUPowerLimit(int i, float* percent, float* milliwatts) {
    HardwareCaps* caps = nullptr;
    unsigned physical = 0;
    return nvidiaTarget(i, &caps, &physical) &&
           caps->NVAPI_ReadPowerLimit(physical, percent, milliwatts);
}

bool Probix::updateGPULimitingPolicies(int i) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu || !isBackend(gpu, GpuBackendKind_Nvidia))
        return false;
    return currentCaps()->NVAPI_ReadLimitingPolicies(gpu);
}

bool Probix::getGPULimitingPolicy(int i, int j, int* active, char* name) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu || j < 0 || j > 3)
        return false;
    put(active, gpu->limitingPolicyActive[j]);
    if (name)
        copyText(name, GpuInfo_PolicyNameSize, gpu->limitingPolicyName[j]);
    return true;
}

bool Probix::getGPUFanSpeed(int i, float* percent, float* rpm) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return false;
    HardwareCaps* caps = currentCaps();
    bool read = false;
    if (isBackend(gpu, GpuBackendKind_Nvidia))
        read = caps->NVAPI_ReadFanSpeed(gpu);
    else if (isBackend(gpu, GpuBackendKind_Amd))
        read = caps->AMD_Display_Library_ReadFanSpeed(gpu);
    if (!read)
        return false;
    put(percent, gpu->fanPercent);
    put(rpm, gpu->fanRPM);
    return true;
}

bool Probix::getGPUUsage(int i, float* gpuUsage, float* frameBufferUsage) {
    GpuInfo* gpu = gpuAt(i);
    if (!gpu)
        return false;
    HardwareCaps* caps = currentCaps();
    if (isBackend(gpu, GpuBackendKind_Nvidia)) {
        if (!caps->NVAPI_ReadGpuUsages(gpu))
            return false;
        put(frameBufferUsage, gpu->frameBufferUsage);
    } else if (isBackend(gpu, GpuBackendKind_Amd)) {
        if (!caps->AMD_Display_Library_ReadGpuUsage(gpu))
            return false;
    } else {
        return false;
    }
    put(gpuUsage, gpu->gpuUsage);
    return true;
}

bool Probix::getGPUVoltage(int i, float* volts) {
    HardwareCaps* caps = nullptr;
    unsigned physical = 0;
    return nvidiaTarget(i, &caps, &physical) && caps->NVAPI_ReadGpuVoltage(physical, volts);
}

bool Probix::getGPUClocks(int i, int type, float* gpuMHz, float* memMHz) {
    HardwareCaps* caps = nullptr;
    unsigned physical = 0;
    return nvidiaTarget(i, &caps, &physical) &&
           caps->NVAPI_ReadClockFrequencies(physical, type, gpuMHz, memMHz);
}

// [SECTION] Adapter, processor, operating system, OpenGL

bool Probix::isDisplayAdapterDetected() { return g_probix.displayAdapterDetected; }

int Probix::getPrimaryVendorId() { return g_probix.primaryVendorId; }

int Probix::getPrimaryDeviceId() { return g_probix.primaryDeviceId; }

int Probix::getPrimarySubVendorId() {
    HardwareCaps* caps = currentCaps();
    return caps ? caps->getPrimarySubVendorId() : -1;
}

const char* Probix::getMainGPUName() { return g_probix.mainGpuName; }

int Probix::getCPUSpeed() {
    HardwareCaps* caps = currentCaps();
    if (!caps)
        return 0;
    if (caps->cpuSpeedMHz == 0)
        caps->cpuSpeedMHz = caps->_queryCPUSpeed();
    return static_cast<int>(caps->cpuSpeedMHz);
}

int Probix::getCPUNumCores() {
    HardwareCaps* caps = currentCaps();
    return caps ? caps->cpuPhysicalCores : 0;
}

int Probix::getCPUNumLogicalCores() {
    HardwareCaps* caps = currentCaps();
    return caps ? static_cast<int>(caps->cpuLogicalProcessors) : 0;
}

const char* Probix::getCPUName() { return g_probix.cpuName; }

const char* Probix::getOSName() { return g_probix.osName; }

int Probix::getGLVersionMajor() { return g_probix.glMajor; }

int Probix::getGLVersionMinor() { return g_probix.glMinor; }

int Probix::getGLMaxTextureSize() { return g_probix.maxTextureSize; }

int Probix::getGLMaxViewportSize() { return g_probix.maxViewportSize; }

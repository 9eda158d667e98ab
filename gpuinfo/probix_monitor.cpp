// The facade's getters that only the monitoring utility's build holds.

#include "probix.h"

#include "gpu_info.h"
#include "hardware_caps.h"
#include "probix_internal.h"
#include "probix_state.h"

namespace {

// Writes through out only when it is non-null, so every getter accepts null for the outputs a
// caller does not want.
template <typename T>
void put(T* out, T value) {
    if (out)
        *out = value;
}

// A null record counts as not NVIDIA, so a bad index and another maker's board fail the same way
// before any driver call.
bool isNvidia(const GpuInfo* gpu) { return gpu && gpu->backendKind == GpuBackendKind_Nvidia; }

// Codes 1 to 3 get their text; any other code, including a board that reports none, gives the
// empty string.
const char* memoryLocationText(int location) {
    switch (location) {
    case 1: return "GPU dedicated";
    case 2: return "Sys shared";
    case 3: return "Sys dedicated";
    default: return "";
    }
}

// A database column looked up on first use and kept once it is above 0.
int lookedUpUnits(int i, int GpuInfo::*field, int (HardwareCaps::*column)(int, int) const) {
    // A bad index answers 0, the same as a count that is still unknown.
    GpuInfo* gpu = probixGpuAt(i);
    if (!gpu)
        return 0;
    // A zero field means the count has not been found yet; a positive value from an earlier call
    // is returned without a new lookup.
    if (gpu->*field == 0) {
        // caps is used without a check because probixGpuAt returns a record only while a render
        // window exists.
        const HardwareCaps* caps = probixCurrentCaps();
        const int vendor = static_cast<int>(gpu->vendorId);
        const int row = caps->findGpuDbEntry(vendor, static_cast<int>(gpu->deviceId));
        if (row >= 0) {
            const int units = (caps->*column)(vendor, row);
            // Only a positive count is kept, so a missing row or a zero answer leaves the field at
            // 0 and the lookup runs again on the next call.
            if (units > 0)
                gpu->*field = units;
        }
    }
    return gpu->*field;
}

}  // namespace

// A bad index gives -1, unlike the PCIe width, which gives 0.
int Probix::getGPUNumTMUs(int i) {
    GpuInfo* gpu = probixGpuAt(i);
    return gpu ? gpu->tmuCount : -1;
}

int Probix::getGPUNumROPs(int i) {
    GpuInfo* gpu = probixGpuAt(i);
    return gpu ? gpu->ropCount : -1;
}

const char* Probix::getGPUCodename(int i) {
    GpuInfo* gpu = probixGpuAt(i);
    return gpu ? gpu->codename : nullptr;
}

// For a bad index this returns false and leaves both outputs untouched; copyText keeps the text
// inside locationSize bytes.
bool Probix::getGPUMemoryBusInfo(int i, int* busWidth, char* location, unsigned locationSize) {
    GpuInfo* gpu = probixGpuAt(i);
    if (!gpu)
        return false;
    put(busWidth, gpu->memoryBusWidth);
    copyText(location, locationSize, memoryLocationText(gpu->memoryLocation));
    return true;
}

int Probix::getGPUNumVertexUnits(int i) {
    return lookedUpUnits(i, &GpuInfo::numVertexUnits, &HardwareCaps::getGpuDbVertexUnits);
}

int Probix::getGPUNumPixelUnits(int i) {
    return lookedUpUnits(i, &GpuInfo::numPixelUnits, &HardwareCaps::getGpuDbPixelUnits);
}

int Probix::getGPUPCIeWidth(int i) {
    GpuInfo* gpu = probixGpuAt(i);
    return gpu ? gpu->pcieWidth : 0;
}

bool Probix::getGPUMemoryUsage(int i, int* totalKB, int* freeKB, float* usagePercent) {
    GpuInfo* gpu = probixGpuAt(i);
    // The order matters: isNvidia rejects null and non-NVIDIA records before caps is used and
    // before the driver is asked.
    if (!isNvidia(gpu) || !probixCurrentCaps()->NVAPI_ReadMemoryUsage(gpu))
        return false;
    // These values are the ones the successful read just stored in the record; a failed read
    // returns above and writes no output.
    put(totalKB, static_cast<int>(gpu->memoryTotalKB));
    put(freeKB, static_cast<int>(gpu->memoryFreeKB));
    put(usagePercent, gpu->memoryUsagePercent);
    return true;
}

bool Probix::getGPUIRQ(int i, int* irq) {
    GpuInfo* gpu = probixGpuAt(i);
    if (!isNvidia(gpu) || !probixCurrentCaps()->NVAPI_ReadIRQ(gpu))
        return false;
    put(irq, static_cast<int>(gpu->irq));
    return true;
}

const char* Probix::getGPUDeviceString(int i) {
    GpuInfo* gpu = probixGpuAt(i);
    return gpu ? gpu->adapterDeviceString : nullptr;
}

// extensionNames holds the GL and the WGL names together, so this count is the sum of the next two
// getters.
int Probix::getNumGLExtensions() { return static_cast<int>(g_probix.extensionNames.getCount()); }

int Probix::getNumGLOnlyExtensions() { return g_probix.numGLExtensions; }

int Probix::getNumWGLExtensions() { return g_probix.numWGLExtensions; }

const char* Probix::getGLRenderer() {
    HardwareCaps* caps = probixCurrentCaps();
    return caps ? caps->glRenderer : nullptr;
}

const char* Probix::getDriverBranch() {
    HardwareCaps* caps = probixCurrentCaps();
    return caps ? caps->nvBuildBranch : nullptr;
}

// Without a render window this gives 0, and the driver texts above give null.
int Probix::getDriverVersionNumber() {
    HardwareCaps* caps = probixCurrentCaps();
    return caps ? static_cast<int>(caps->nvDriverVersion) : 0;
}

int Probix::getPhysXVersion() { return g_probix.physxVersion; }

int Probix::getNumLogicalGPUs() { return g_probix.numLogicalGpus; }

int Probix::getTotalPhysicalMemory() {
    HardwareCaps* caps = probixCurrentCaps();
    return caps ? static_cast<int>(caps->totalPhysicalMemoryKB) : 0;
}

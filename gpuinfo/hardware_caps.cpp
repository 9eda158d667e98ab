/*
 * Sets up and tears down a HardwareCaps object and answers a few of its queries. The constructor
 * resets all detection state through _initMembers and then sets the context defaults, which
 * _initMembers leaves alone. init() fills the state in a fixed order, and release() shuts down the
 * AMD back end, deletes the GPU records held in the shared g_probix.gpuList and deletes the
 * extension-name buffers. Both init() and release() return true whatever their steps find.
 */
#include "hardware_caps.h"

#include <cstring>

#include "extension_list.h"
#include "probix_state.h"

HardwareCaps::HardwareCaps() {
    _initMembers();
    colourBits = 32;
    depthBits = 24;
    stencilBits = 8;
    window = nullptr;
    deviceContext = nullptr;
    glContext = nullptr;
    started = 0;
}

// This only empties the list; the name buffers themselves are deleted in release().
HardwareCaps::~HardwareCaps() { extensionNames.clear(); }

void HardwareCaps::_initMembers() {
    vendorKind = VendorKind_None;
    std::memset(glVendor, 0, sizeof glVendor);
    std::memset(glRenderer, 0, sizeof glRenderer);
    glMajor = glMinor = maxTextureSize = maxViewportSize = 0;

    std::memset(cpuName, 0, sizeof cpuName);
    cpuPhysicalCores = 0;
    cpuLogicalProcessors = cpuSpeedMHz = totalPhysicalMemoryKB = 0;
    std::memset(osName, 0, sizeof osName);
    std::memset(osServicePack, 0, sizeof osServicePack);

    // Zeroing the adapter table makes every unused row read as empty strings through
    // getAdapterDeviceString.
    std::memset(displayAdapters, 0, sizeof displayAdapters);
    primaryAdapterFound = 0;
    std::memset(primaryDeviceString, 0, sizeof primaryDeviceString);
    std::memset(primaryDeviceID, 0, sizeof primaryDeviceID);
    primaryVendorId = primaryDeviceId = primarySubVendorId = primarySubDeviceId = 0;

    std::memset(nvDisplayHandles, 0, sizeof nvDisplayHandles);
    std::memset(nvPhysicalGpus, 0, sizeof nvPhysicalGpus);
    std::memset(nvLogicalGpus, 0, sizeof nvLogicalGpus);
    nvNumDisplayHandles = nvNumPhysicalGpus = nvNumLogicalGpus = 0;
    std::memset(nvAdapterString, 0, sizeof nvAdapterString);
    std::memset(nvBuildBranch, 0, sizeof nvBuildBranch);
    nvDriverVersion = 0;

    extensionNames.clear();
    numGLExtensions = numWGLExtensions = 0;

    adlModule = nullptr;
    adlAdapterInfo = nullptr;
    adlNumAdapters = 0;
    atiMultiGPUAdapters = 0;
}

// 0x10DE gives VendorKind_Nvidia (1), -1 (no primary adapter) gives VendorKind_None, and any other
// unlisted id, 0 included, gives VendorKind_Other.
int vendorKindFromPciVendor(int vendorId) {
    switch (vendorId) {
    case PciVendor_Amd: return VendorKind_Amd;
    case PciVendor_Nvidia: return VendorKind_Nvidia;
    case PciVendor_S3: return VendorKind_S3;
    case -1: return VendorKind_None;
    case PciVendor_Intel: return VendorKind_Intel;
    default: return VendorKind_Other;
    }
}

bool HardwareCaps::init() {
    LogFile& log = g_probix.log;
    log.write("HardwareCaps::init() - START");
    // Runs first because vendorKind on the next line is derived from the primary vendor id it
    // reads.
    _queryDisplayAdapters();
    vendorKind = vendorKindFromPciVendor(primaryVendorId);

    // OpenGL defaults until the hidden context answers.
    glMajor = 1;
    glMinor = 1;
    maxViewportSize = 1024;

    log.write("HardwareCaps::init() - _queryCPUInfo()");
    _queryCPUInfo();
    log.write("HardwareCaps::init() - _queryCPUInfo() OK.");

    log.write("HardwareCaps::init() - NVAPI_Init()");
    NVAPI_Init();
    log.write("HardwareCaps::init() - NVAPI_Init() OK.");

    log.write("HardwareCaps::init() - ATI_Init()");
    ATI_Init();
    log.write("HardwareCaps::init() - ATI_Init() OK.");

    // Intel and S3 adapters are added only after both driver back ends have run.
    _addIntelS3GPUs();
    log.write("HardwareCaps::init() - END OK.");
    return true;
}

bool HardwareCaps::release() {
    // The AMD back end is released before the GPU records are deleted.
    ATI_Release();
    _freeGpuList();
    // Each name is a new[] char array, so it is deleted here before clear() drops the pointers.
    for (PtrListNode* node = extensionNames.head; node; node = node->next)
        delete[] static_cast<char*>(node->data);
    extensionNames.clear();
    numGLExtensions = numWGLExtensions = 0;
    return true;
}

bool HardwareCaps::_freeGpuList() {
    freeGpuList(g_probix.gpuList);
    return true;
}

bool HardwareCaps::hasGLExtension(const char* name) const {
    // A null name answers false without searching the list.
    return name && extensionListHas(extensionNames, name);
}

const char* HardwareCaps::getAdapterDeviceString(unsigned i) const {
    // Indexes of 25 and above give null instead of reading past the table.
    if (i >= HardwareCaps_MaxDisplayAdapters)
        return nullptr;
    return displayAdapters[i].DeviceString;
}

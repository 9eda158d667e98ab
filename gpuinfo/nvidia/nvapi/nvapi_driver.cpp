/*
 * Wraps each NVAPI operation in a method that prepares its outputs, finds the driver's entry point
 * and calls it. load opens the DLL through the module API given to the constructor and keeps only
 * its nvapi_QueryInterface export. entryPoint asks that export for an operation by its id in
 * kNvapiOperations and caches each pointer it finds in entries_. Wrappers with outputs zero them
 * or run nvapiPrepare before the call, answer missingStatus when no entry point comes back, and
 * terminate driver-written text. Until load succeeds, every operation answers
 * NvStatus_LibraryNotFound without reaching the driver.
 */
#include "nvapi_driver.h"

#include <cstring>

namespace {

// Texts the driver writes are cut at 63 characters even when it forgets the
// terminating zero.
void terminate(char* text) {
    // Writes the zero into the buffer's last byte. A text that fills all kNvShortStringSize bytes
    // keeps its first kNvShortStringSize - 1 characters, and a shorter one, already ended earlier,
    // is unchanged.
    text[kNvShortStringSize - 1] = '\0';
}

}  // namespace

// module_ is held by reference, so the module API passed in must outlive this driver. Every cached
// entry starts null, so the first entryPoint call for each operation asks the driver.
NvapiDriver::NvapiDriver(const NvapiModuleApi& module) : module_(module) {
    for (auto& entry : entries_) entry.store(nullptr);
}

NvapiDriver::~NvapiDriver() {
    // NOTE: the driver stays loaded for the life of the process unless a
    // caller releases it: a driver DLL freed behind a running poll would take
    // the process down.
}

bool NvapiDriver::load() {
    // Loaded means queryInterface_I is set; the DLL is not opened a second time and error_ is left
    // as it is.
    if (isLoaded()) return true;
    const char* name = nvapiDllName();
    dll_ = module_.loadLibrary(name);
    // Nothing was opened, so there is nothing to free; error_ names the DLL that could not be
    // loaded.
    if (!dll_) {
        error_ = std::string("NVAPI: cannot load ") + name;
        return false;
    }
    auto query =
        reinterpret_cast<NvapiFn_QueryInterface>(module_.getProcAddress(dll_, "nvapi_QueryInterface"));
    if (!query) {
        error_ = std::string("NVAPI: ") + name + " has no nvapi_QueryInterface";
        // Frees the DLL just opened and clears dll_, so a DLL without the query export leaves
        // isLoaded false and nothing mapped.
        release();
        return false;
    }
    // Setting queryInterface_I is what makes isLoaded true, so it happens only once both the DLL
    // and its export were found.
    queryInterface_I = query;
    error_.clear();
    return true;
}

// Cached entry points are cleared along with the handle: they are addresses inside the old DLL
// image, and a later load must query its own.
void NvapiDriver::forget() {
    queryInterface_I = nullptr;
    for (auto& entry : entries_) entry.store(nullptr);
    dll_ = nullptr;
}

void NvapiDriver::release() {
    // dll_ is copied before forget clears it, so the cached entries are gone before freeLibrary
    // runs and none points into a freed image afterwards.
    void* dll = dll_;
    forget();
    if (dll) module_.freeLibrary(dll);
}

void* NvapiDriver::entryPoint(NvapiOp op) {
    // An op outside the table, or a driver that is not loaded, yields null, which every wrapper
    // turns into missingStatus.
    if (op < 0 || op >= NvapiOp_Count || !queryInterface_I) return nullptr;
    // Pairs with the release store below. Two threads that miss together each ask queryInterface_I
    // and each store the answer for the same id.
    void* entry = entries_[op].load(std::memory_order_acquire);
    if (entry) return entry;
    entry = queryInterface_I(kNvapiOperations[op].id);
    if (entry) entries_[op].store(entry, std::memory_order_release);
    return entry;
}

NvStatus NvapiDriver::missingStatus() const {
    // Called only after resolve returned null: isLoaded then tells a missing query export apart
    // from a driver that has no entry for the id.
    return isLoaded() ? NvStatus_NoImplementation : NvStatus_LibraryNotFound;
}

// ---------------------------------------------------------------------------
// [Section] start-up and driver
// ---------------------------------------------------------------------------

NvStatus NvapiDriver::Initialize() {
    auto fn = resolve<NvapiFn_Initialize>(NvapiOp_Initialize);
    return fn ? fn() : missingStatus();
}

NvStatus NvapiDriver::Unload() {
    // Calls only the driver's own unload; dll_ and the cached entries are kept, and freeing the
    // DLL is left to release.
    auto fn = resolve<NvapiFn_Unload>(NvapiOp_Unload);
    return fn ? fn() : missingStatus();
}

NvStatus NvapiDriver::GetInterfaceVersionString(NvShortString text) {
    // Cleared first, so a missing entry point leaves an empty string; text must hold
    // kNvShortStringSize bytes.
    std::memset(text, 0, kNvShortStringSize);
    auto fn = resolve<NvapiFn_GetInterfaceVersionString>(NvapiOp_GetInterfaceVersionString);
    NvStatus status = fn ? fn(text) : missingStatus();
    // Runs whatever the status, so even a failing driver that filled the buffer returns terminated
    // text.
    terminate(text);
    return status;
}

NvStatus NvapiDriver::GetDisplayDriverVersion(NvDisplayHandle display, NvDisplayDriverVersion* out) {
    // The record is zeroed and stamped with version 1 before the call; both of its text fields are
    // terminated afterwards whatever the status.
    nvapiPrepare(out, kNvDisplayDriverVersionVer1);
    auto fn = resolve<NvapiFn_GetDisplayDriverVersion>(NvapiOp_GetDisplayDriverVersion);
    NvStatus status = fn ? fn(display, out) : missingStatus();
    terminate(out->buildBranch);
    terminate(out->adapter);
    return status;
}

NvStatus NvapiDriver::SYS_GetDriverAndBranchVersion(uint32_t* version, NvShortString branch) {
    *version = 0;
    // Both outputs are cleared first, so a missing entry point leaves version 0 and an empty
    // branch.
    std::memset(branch, 0, kNvShortStringSize);
    auto fn = resolve<NvapiFn_SYS_GetDriverAndBranchVersion>(NvapiOp_SYS_GetDriverAndBranchVersion);
    NvStatus status = fn ? fn(version, branch) : missingStatus();
    terminate(branch);
    return status;
}

NvStatus NvapiDriver::GetDisplayDriverMemoryInfo(NvDisplayHandle display, NvMemoryInfo* out) {
    // Uses version 2 of the memory record; it holds no text, so nothing is terminated afterwards.
    nvapiPrepare(out, kNvMemoryInfoVer2);
    auto fn = resolve<NvapiFn_GetDisplayDriverMemoryInfo>(NvapiOp_GetDisplayDriverMemoryInfo);
    return fn ? fn(display, out) : missingStatus();
}

// ---------------------------------------------------------------------------
// [Section] enumeration
// ---------------------------------------------------------------------------

NvStatus NvapiDriver::EnumNvidiaDisplayHandle(uint32_t index, NvDisplayHandle* out) {
    *out = nullptr;
    // *out is cleared before the lookup, so when no entry point exists the handle returned is
    // null.
    auto fn = resolve<NvapiFn_EnumNvidiaDisplayHandle>(NvapiOp_EnumNvidiaDisplayHandle);
    return fn ? fn(index, out) : missingStatus();
}

NvStatus NvapiDriver::EnumPhysicalGPUs(NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus], uint32_t* count) {
    // handles is a reference to an array, so sizeof covers all kNvMaxPhysicalGpus entries rather
    // than a pointer; a missing entry point leaves every handle null and the count 0.
    std::memset(handles, 0, sizeof(handles));
    *count = 0;
    auto fn = resolve<NvapiFn_EnumPhysicalGPUs>(NvapiOp_EnumPhysicalGPUs);
    // The clamp after the call runs whatever the status, so count never indexes past the end of
    // handles.
    NvStatus status = fn ? fn(handles, count) : missingStatus();
    *count = nvBoundedCount(*count, kNvMaxPhysicalGpus);
    return status;
}

NvStatus NvapiDriver::EnumLogicalGPUs(NvLogicalGpuHandle (&handles)[kNvMaxLogicalGpus], uint32_t* count) {
    std::memset(handles, 0, sizeof(handles));
    *count = 0;
    auto fn = resolve<NvapiFn_EnumLogicalGPUs>(NvapiOp_EnumLogicalGPUs);
    NvStatus status = fn ? fn(handles, count) : missingStatus();
    *count = nvBoundedCount(*count, kNvMaxLogicalGpus);
    return status;
}

NvStatus NvapiDriver::GetPhysicalGPUsFromDisplay(NvDisplayHandle display,
                                                 NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus],
                                                 uint32_t* count) {
    std::memset(handles, 0, sizeof(handles));
    *count = 0;
    auto fn = resolve<NvapiFn_GetPhysicalGPUsFromDisplay>(NvapiOp_GetPhysicalGPUsFromDisplay);
    // Lists only the GPUs behind one display; the count is clamped to the physical-handle array,
    // as in EnumPhysicalGPUs.
    NvStatus status = fn ? fn(display, handles, count) : missingStatus();
    *count = nvBoundedCount(*count, kNvMaxPhysicalGpus);
    return status;
}

// ---------------------------------------------------------------------------
// [Section] identity
// ---------------------------------------------------------------------------

NvStatus NvapiDriver::callGpuValue(NvapiOp op, NvPhysicalGpuHandle gpu, uint32_t* value) {
    *value = 0;
    // Shared by every single-value getter: op must name a driver function that takes a GPU handle
    // and one uint32_t pointer, since the entry is cast to NvapiFn_GpuValue.
    auto fn = resolve<NvapiFn_GpuValue>(op);
    return fn ? fn(gpu, value) : missingStatus();
}

// Shared by the text getters; text must hold kNvShortStringSize bytes, and it is emptied before
// and terminated after the call.
NvStatus NvapiDriver::callGpuText(NvapiOp op, NvPhysicalGpuHandle gpu, char* text) {
    std::memset(text, 0, kNvShortStringSize);
    auto fn = resolve<NvapiFn_GpuText>(op);
    NvStatus status = fn ? fn(gpu, text) : missingStatus();
    terminate(text);
    return status;
}

NvStatus NvapiDriver::GPU_GetFullName(NvPhysicalGpuHandle gpu, NvShortString name) {
    return callGpuText(NvapiOp_GPU_GetFullName, gpu, name);
}

NvStatus NvapiDriver::GPU_GetPCIIdentifiers(NvPhysicalGpuHandle gpu, uint32_t* deviceId,
                                            uint32_t* subSystemId, uint32_t* revisionId,
                                            uint32_t* extDeviceId) {
    // NOTE: the driver writes all four; callers that want fewer still get
    // somewhere to put them.
    uint32_t spare[4] = {};
    // Null outputs are pointed at spare slots. Called with only deviceId, the driver writes the
    // other three into spare[1] to spare[3], which are dropped on return.
    if (!deviceId) deviceId = &spare[0];
    if (!subSystemId) subSystemId = &spare[1];
    if (!revisionId) revisionId = &spare[2];
    if (!extDeviceId) extDeviceId = &spare[3];
    *deviceId = *subSystemId = *revisionId = *extDeviceId = 0;
    auto fn = resolve<NvapiFn_GPU_GetPCIIdentifiers>(NvapiOp_GPU_GetPCIIdentifiers);
    return fn ? fn(gpu, deviceId, subSystemId, revisionId, extDeviceId) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetBusId(NvPhysicalGpuHandle gpu, uint32_t* value) {
    return callGpuValue(NvapiOp_GPU_GetBusId, gpu, value);
}

NvStatus NvapiDriver::GPU_GetBusSlotId(NvPhysicalGpuHandle gpu, uint32_t* value) {
    return callGpuValue(NvapiOp_GPU_GetBusSlotId, gpu, value);
}

NvStatus NvapiDriver::GPU_GetIRQ(NvPhysicalGpuHandle gpu, uint32_t* value) {
    return callGpuValue(NvapiOp_GPU_GetIRQ, gpu, value);
}

NvStatus NvapiDriver::GPU_GetVbiosVersionString(NvPhysicalGpuHandle gpu, NvShortString text) {
    return callGpuText(NvapiOp_GPU_GetVbiosVersionString, gpu, text);
}

NvStatus NvapiDriver::GPU_GetCurrentPCIEDownstreamWidth(NvPhysicalGpuHandle gpu, uint32_t* value) {
    return callGpuValue(NvapiOp_GPU_GetCurrentPCIEDownstreamWidth, gpu, value);
}

NvStatus NvapiDriver::GPU_GetPhysicalFrameBufferSize(NvPhysicalGpuHandle gpu, uint32_t* kilobytes) {
    return callGpuValue(NvapiOp_GPU_GetPhysicalFrameBufferSize, gpu, kilobytes);
}

NvStatus NvapiDriver::GPU_GetGpuCoreCount(NvPhysicalGpuHandle gpu, uint32_t* value) {
    return callGpuValue(NvapiOp_GPU_GetGpuCoreCount, gpu, value);
}

NvStatus NvapiDriver::GPU_GetShaderPipeCount(NvPhysicalGpuHandle gpu, uint32_t* value) {
    return callGpuValue(NvapiOp_GPU_GetShaderPipeCount, gpu, value);
}

NvStatus NvapiDriver::GPU_GetPartitionCount(NvPhysicalGpuHandle gpu, uint32_t* value) {
    return callGpuValue(NvapiOp_GPU_GetPartitionCount, gpu, value);
}

NvStatus NvapiDriver::GPU_GetMemoryBusInfo(NvPhysicalGpuHandle gpu, uint32_t* busWidth, uint32_t* location) {
    *busWidth = 0;
    *location = 0;
    auto fn = resolve<NvapiFn_GPU_GetMemoryBusInfo>(NvapiOp_GPU_GetMemoryBusInfo);
    return fn ? fn(gpu, busWidth, location) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetMemoryType(NvPhysicalGpuHandle gpu, uint32_t* code) {
    return callGpuValue(NvapiOp_GPU_GetMemoryType, gpu, code);
}

// ---------------------------------------------------------------------------
// [Section] performance states and clocks
// ---------------------------------------------------------------------------

NvStatus NvapiDriver::GPU_GetAllClockFrequencies(NvPhysicalGpuHandle gpu, uint32_t clockType,
                                                 NvClockFrequencies* out) {
    nvapiPrepare(out, kNvClockFrequenciesVer2);
    // Set after nvapiPrepare, whose memset would wipe it; the mask keeps the low two bits, so
    // clockType 5 is sent as 1.
    out->clockType = clockType & 3u;
    auto fn = resolve<NvapiFn_GPU_GetAllClockFrequencies>(NvapiOp_GPU_GetAllClockFrequencies);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetPstates20(NvPhysicalGpuHandle gpu, NvPstates20Info* out) {
    nvapiPrepare(out, kNvPstates20InfoVer2);
    auto fn = resolve<NvapiFn_GPU_GetPstates20>(NvapiOp_GPU_GetPstates20);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetPstatesInfoEx(NvPhysicalGpuHandle gpu, uint32_t inputFlags, NvPstatesInfo* out) {
    nvapiPrepare(out, kNvPstatesInfoVer2);
    auto fn = resolve<NvapiFn_GPU_GetPstatesInfoEx>(NvapiOp_GPU_GetPstatesInfoEx);
    // The driver function takes inputFlags after the record, the reverse of this wrapper's
    // parameter order.
    return fn ? fn(gpu, out, inputFlags) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetPstatesInfo(NvPhysicalGpuHandle gpu, NvPstatesInfo* out) {
    // Same record and version as GPU_GetPstatesInfoEx, but the driver function takes no flags.
    nvapiPrepare(out, kNvPstatesInfoVer2);
    auto fn = resolve<NvapiFn_GPU_GetPstatesInfo>(NvapiOp_GPU_GetPstatesInfo);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetCurrentPstate(NvPhysicalGpuHandle gpu, int32_t* pstateId) {
    *pstateId = 0;
    // pstateId is preset to 0, so a missing entry point reports 0.
    auto fn = resolve<NvapiFn_GPU_GetCurrentPstate>(NvapiOp_GPU_GetCurrentPstate);
    return fn ? fn(gpu, pstateId) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetDynamicPstatesInfoEx(NvPhysicalGpuHandle gpu, NvDynamicPstatesInfo* out) {
    nvapiPrepare(out, kNvDynamicPstatesInfoVer1);
    auto fn = resolve<NvapiFn_GPU_GetDynamicPstatesInfoEx>(NvapiOp_GPU_GetDynamicPstatesInfoEx);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetUsages(NvPhysicalGpuHandle gpu, NvGpuUsages* out) {
    nvapiPrepare(out, kNvGpuUsagesVer1);
    auto fn = resolve<NvapiFn_GPU_GetUsages>(NvapiOp_GPU_GetUsages);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetVoltages(NvPhysicalGpuHandle gpu, NvVoltages* out) {
    nvapiPrepare(out, kNvVoltagesVer1);
    out->input = 0;
    auto fn = resolve<NvapiFn_GPU_GetVoltages>(NvapiOp_GPU_GetVoltages);
    return fn ? fn(gpu, out) : missingStatus();
}

// ---------------------------------------------------------------------------
// [Section] thermal and cooling
// ---------------------------------------------------------------------------

NvStatus NvapiDriver::GPU_GetThermalSettings(NvPhysicalGpuHandle gpu, uint32_t sensorIndex,
                                             NvThermalSettings* out, uint32_t structVersion) {
    // The whole NvThermalSettings is zeroed whatever the version; only the version word follows
    // structVersion, which the header defaults to kNvThermalSettingsVer1. sensorIndex goes to the
    // driver beside the record, not in it.
    nvapiPrepare(out, structVersion);
    auto fn = resolve<NvapiFn_GPU_GetThermalSettings>(NvapiOp_GPU_GetThermalSettings);
    return fn ? fn(gpu, sensorIndex, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetTachReading(NvPhysicalGpuHandle gpu, uint32_t* rpm) {
    return callGpuValue(NvapiOp_GPU_GetTachReading, gpu, rpm);
}

NvStatus NvapiDriver::GPU_GetCoolerSettings(NvPhysicalGpuHandle gpu, uint32_t coolerIndex,
                                            NvCoolerSettings* out) {
    nvapiPrepare(out, kNvCoolerSettingsVer4);
    auto fn = resolve<NvapiFn_GPU_GetCoolerSettings>(NvapiOp_GPU_GetCoolerSettings);
    // coolerIndex is passed beside the record, which is prepared at version 4.
    return fn ? fn(gpu, coolerIndex, out) : missingStatus();
}

// ---------------------------------------------------------------------------
// [Section] power and limits
// ---------------------------------------------------------------------------

NvStatus NvapiDriver::callPowerEntries(NvapiOp op, NvPhysicalGpuHandle gpu, NvPowerEntries* out) {
    // Does not prepare out, so each caller runs nvapiPrepare first; op must name a function that
    // takes a GPU handle and an NvPowerEntries record.
    auto fn = resolve<NvapiFn_GpuPowerEntries>(op);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetPowerStatus(NvPhysicalGpuHandle gpu, NvPowerEntries* out) {
    nvapiPrepare(out, kNvPowerEntriesVer1);
    return callPowerEntries(NvapiOp_GPU_GetPowerStatus, gpu, out);
}

NvStatus NvapiDriver::GPU_GetPowerLimit(NvPhysicalGpuHandle gpu, NvPowerEntries* out) {
    // Status and limit share one record type and version; only op differs.
    nvapiPrepare(out, kNvPowerEntriesVer1);
    return callPowerEntries(NvapiOp_GPU_GetPowerLimit, gpu, out);
}

NvStatus NvapiDriver::GPU_SetPowerTarget(NvPhysicalGpuHandle gpu, uint32_t milliPercent) {
    NvPowerEntries target;
    nvapiPrepare(&target, kNvPowerEntriesVer1);
    // Only the first entry is filled; milliPercent goes in as given, with no range check here.
    target.count = 1;
    target.entries[0].milliPercent = milliPercent;
    return callPowerEntries(NvapiOp_GPU_SetPowerTarget, gpu, &target);
}

NvStatus NvapiDriver::GPU_GetPowerPolicies(NvPhysicalGpuHandle gpu, NvPowerPolicies* out) {
    nvapiPrepare(out, kNvPowerPoliciesVer1);
    auto fn = resolve<NvapiFn_GPU_GetPowerPolicies>(NvapiOp_GPU_GetPowerPolicies);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetLimitInfo(NvPhysicalGpuHandle gpu, NvLimitInfo* out) {
    nvapiPrepare(out, kNvLimitInfoVer1);
    auto fn = resolve<NvapiFn_GPU_GetLimitInfo>(NvapiOp_GPU_GetLimitInfo);
    return fn ? fn(gpu, out) : missingStatus();
}

NvStatus NvapiDriver::GPU_GetLimitStatus(NvPhysicalGpuHandle gpu, uint32_t limitSet, NvLimitStatus* out) {
    nvapiPrepare(out, kNvLimitStatusVer1);
    // Written after nvapiPrepare, whose memset would otherwise clear it.
    out->limitSet = limitSet;
    auto fn = resolve<NvapiFn_GPU_GetLimitStatus>(NvapiOp_GPU_GetLimitStatus);
    return fn ? fn(gpu, out) : missingStatus();
}

// ---------------------------------------------------------------------------
// [Section] illumination
// ---------------------------------------------------------------------------

NvStatus NvapiDriver::callIllumination(NvapiOp op, NvIlluminationParams* params) {
    // The params record carries the GPU handle itself, so the driver function takes only the
    // record; callers prepare it.
    auto fn = resolve<NvapiFn_GpuIllumination>(op);
    return fn ? fn(params) : missingStatus();
}

NvStatus NvapiDriver::GPU_QueryIlluminationSupport(NvPhysicalGpuHandle gpu, uint32_t attribute,
                                                   uint32_t* supported) {
    NvIlluminationParams params;
    nvapiPrepare(&params, kNvIlluminationParamsVer1);
    params.gpu = gpu;
    params.attribute = attribute;
    // value is read back only on NvStatus_Ok, so any failure reports 0.
    NvStatus status = callIllumination(NvapiOp_GPU_QueryIlluminationSupport, &params);
    *supported = status == NvStatus_Ok ? params.value : 0;
    return status;
}

NvStatus NvapiDriver::GPU_GetIllumination(NvPhysicalGpuHandle gpu, uint32_t attribute, uint32_t* level) {
    NvIlluminationParams params;
    nvapiPrepare(&params, kNvIlluminationParamsVer1);
    params.gpu = gpu;
    params.attribute = attribute;
    // Same record as the support query; level is 0 unless the call succeeds.
    NvStatus status = callIllumination(NvapiOp_GPU_GetIllumination, &params);
    *level = status == NvStatus_Ok ? params.value : 0;
    return status;
}

NvStatus NvapiDriver::GPU_SetIllumination(NvPhysicalGpuHandle gpu, uint32_t attribute, uint32_t level) {
    NvIlluminationParams params;
    nvapiPrepare(&params, kNvIlluminationParamsVer1);
    params.gpu = gpu;
    params.attribute = attribute;
    // The new level travels in value, the same field the two queries read their answers from.
    params.value = level;
    return callIllumination(NvapiOp_GPU_SetIllumination, &params);
}

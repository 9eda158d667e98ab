// A simulated OpenCL runtime (OpenCL.dll) for tests and benchmarks: the four
// query entry points answered from a JSON scenario (the object entry points
// are in sim_opencl_objects.cpp). The scenario format is
// described in README.md beside this file.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "opencl_api.h"
#include "sim_counters.h"
#include "sim_opencl_shared.h"
#include "sim_scenario.h"

namespace {

using json = nlohmann::json;
using simcommon::Scenario;

// Name of the environment variable read on every entry point. Its value is either a path to a
// scenario file or, when it begins with '{', the JSON text itself.
const char kScenarioEnv[] = "KOVA_SIM_OPENCL_SCENARIO";

// The one scenario shared by both halves of the runtime. Every entry point and sim_scenario() call
// ensureScenario() before touching it, so a changed variable takes effect on the next call.
Scenario g_scenario(kScenarioEnv);
// Per-entry-point call counts indexed by EntryId, bumped first thing in each query entry point and
// read back through SimOpenCL_CallCount.
simcommon::CallCounters g_counters;
// The variable's value at the last load, compared with the current value to choose between a full
// reload and a timed refresh.
std::string g_loadedSource;

// Counter ids and indexes into kEntryNames. Numbering starts at 1, so slot 0 of the name table is
// unused and the hook's loop runs from Entry_PlatformIDs to Entry_DeviceInfo.
enum EntryId { Entry_PlatformIDs = 1, Entry_PlatformInfo, Entry_DeviceIDs, Entry_DeviceInfo };
// Used both as scenario status keys in forced() and to match names in SimOpenCL_CallCount.
const char* const kEntryNames[] = {"", "clGetPlatformIDs", "clGetPlatformInfo", "clGetDeviceIDs",
                                   "clGetDeviceInfo"};

// NOTE: 64-bit handles lie above 4 GB, so code that keeps only 32 bits of
// them asks about a handle the runtime does not know.
constexpr uint64_t kPlatformBase = sizeof(void*) == 8 ? 0x2A0000000ull : 0x2A000000ull;
// Devices get their own base above the platforms, so platformOf and deviceOf each reject handles
// below their own range.
constexpr uint64_t kDeviceBase = sizeof(void*) == 8 ? 0x2B0000000ull : 0x2B000000ull;
// Spacing between consecutive handles; a value off this 16-byte grid is not a handle this runtime
// gave out.
constexpr uint64_t kStride = 0x10;
// Fixes the device handle layout: device d of platform p is number p * 256 + d, so only the first
// 256 devices of a platform are enumerated or reachable.
constexpr unsigned kMaxDevicesPerPlatform = 256;

// How each query id is answered.
enum ValueKind { Kind_Text, Kind_U32, Kind_U64, Kind_Size, Kind_SizeArray3, Kind_NvU32 };

// One row of a query table: the OpenCL query id, the scenario key its value is read from, and how
// that value is encoded in the answer.
struct InfoEntry {
    cl_uint id;
    const char* key;
    ValueKind kind;
};

// Every platform query is a NUL-terminated string taken from the platform's node, "" when the key
// is absent.
const InfoEntry kPlatformInfo[] = {
    {ClPlatform_Profile, "profile", Kind_Text},     {ClPlatform_Version, "version", Kind_Text},
    {ClPlatform_Name, "name", Kind_Text},           {ClPlatform_Vendor, "vendor", Kind_Text},
    {ClPlatform_Extensions, "extensions", Kind_Text},
};

// Device queries other than the preferred vector widths, which clGetDeviceInfo handles before this
// table. Rows of kind Kind_NvU32 are answered only for devices whose extension list names
// cl_nv_device_attribute_query.
const InfoEntry kDeviceInfo[] = {
    {ClDevice_Type, "type", Kind_U64},
    {ClDevice_VendorId, "vendor_id", Kind_U32},
    {ClDevice_MaxComputeUnits, "compute_units", Kind_U32},
    {ClDevice_MaxWorkItemDimensions, "max_work_item_dimensions", Kind_U32},
    {ClDevice_MaxWorkGroupSize, "max_work_group_size", Kind_Size},
    {ClDevice_MaxWorkItemSizes, "max_work_item_sizes", Kind_SizeArray3},
    {ClDevice_MaxClockFrequency, "max_clock", Kind_U32},
    {ClDevice_AddressBits, "address_bits", Kind_U32},
    {ClDevice_MaxReadImageArgs, "max_read_image_args", Kind_U32},
    {ClDevice_MaxWriteImageArgs, "max_write_image_args", Kind_U32},
    {ClDevice_MaxMemAllocSize, "max_mem_alloc_size", Kind_U64},
    {ClDevice_Image2dMaxWidth, "image2d_max_width", Kind_Size},
    {ClDevice_Image2dMaxHeight, "image2d_max_height", Kind_Size},
    {ClDevice_Image3dMaxWidth, "image3d_max_width", Kind_Size},
    {ClDevice_Image3dMaxHeight, "image3d_max_height", Kind_Size},
    {ClDevice_Image3dMaxDepth, "image3d_max_depth", Kind_Size},
    {ClDevice_ImageSupport, "image_support", Kind_U32},
    {ClDevice_MaxParameterSize, "max_parameter_size", Kind_Size},
    {ClDevice_MaxSamplers, "max_samplers", Kind_U32},
    {ClDevice_GlobalMemCachelineSize, "global_mem_cacheline_size", Kind_U32},
    {ClDevice_GlobalMemCacheSize, "global_mem_cache_size", Kind_U64},
    {ClDevice_GlobalMemSize, "global_mem_size", Kind_U64},
    {ClDevice_MaxConstantBufferSize, "max_constant_buffer_size", Kind_U64},
    {ClDevice_LocalMemType, "local_mem_type", Kind_U32},
    {ClDevice_LocalMemSize, "local_mem_size", Kind_U64},
    {ClDevice_ErrorCorrectionSupport, "error_correction_support", Kind_U32},
    {ClDevice_QueueProperties, "queue_properties", Kind_U64},
    {ClDevice_Name, "name", Kind_Text},
    {ClDevice_Vendor, "vendor", Kind_Text},
    {ClDevice_DriverVersion, "driver_version", Kind_Text},
    {ClDevice_Profile, "profile", Kind_Text},
    {ClDevice_Version, "version", Kind_Text},
    {ClDevice_Extensions, "extensions", Kind_Text},
    {0x4000, "nv_compute_capability_major", Kind_NvU32},
    {0x4001, "nv_compute_capability_minor", Kind_NvU32},
    {0x4002, "nv_registers_per_block", Kind_NvU32},
    {0x4003, "nv_warp_size", Kind_NvU32},
    {0x4004, "nv_gpu_overlap", Kind_NvU32},
    {0x4005, "nv_kernel_exec_timeout", Kind_NvU32},
    {0x4006, "nv_integrated_memory", Kind_NvU32},
};

// Reads the scenario when the variable names another one than last time.
void ensureScenario() {
    // The variable is read on every call, so a test can switch scenarios between calls without
    // reloading the DLL.
    const char* source = std::getenv(kScenarioEnv);
    std::string now = source ? source : "";
    // Same source as before: inline JSON cannot change, so only a file source (or an empty
    // variable) goes through refreshIfDue(100).
    if (now == g_loadedSource && g_scenario.loaded()) {
        if (now.empty() || now[0] != '{')
            g_scenario.refreshIfDue(100);
        return;
    }
    // A new source, or nothing loaded yet: the old scenario is cleared before loading, so the new
    // one starts empty.
    g_scenario.clear();
    g_loadedSource = now;
    if (!now.empty() && now[0] == '{')
        g_scenario.loadText(now);
    else
        g_scenario.refresh();
}

// A missing or non-array "platforms" child makes platformCount() return 0, and then every platform
// handle decodes to null.
const json& platforms() { return Scenario::child(g_scenario.root(), "platforms"); }

size_t platformCount() { return platforms().is_array() ? platforms().size() : 0; }

// Decodes a handle back to its scenario node. On 64-bit, 0x2A0000020 is 0x20 past the base, giving
// index 2, which is accepted only if at least three platforms are listed. Off-grid handles,
// handles below the base and null all give null.
const json* platformOf(cl_platform_id id) {
    uint64_t value = reinterpret_cast<uintptr_t>(id);
    if (value < kPlatformBase || (value - kPlatformBase) % kStride != 0)
        return nullptr;
    uint64_t p = (value - kPlatformBase) / kStride;
    return p < platformCount() ? &platforms()[static_cast<size_t>(p)] : nullptr;
}

// Inverse of platformOf: platform p maps to kPlatformBase + 16 * p.
cl_platform_id platformHandle(size_t p) {
    return reinterpret_cast<cl_platform_id>(static_cast<uintptr_t>(kPlatformBase + kStride * p));
}

const json& devicesOf(const json& platform) { return Scenario::child(platform, "devices"); }

// Encodes (p, d) as one index p * 256 + d. For example, platform 1, device 3 is index 259, which
// gives the handle kDeviceBase + 0x1030.
cl_device_id deviceHandle(size_t p, size_t d) {
    return reinterpret_cast<cl_device_id>(
        static_cast<uintptr_t>(kDeviceBase + kStride * (p * kMaxDevicesPerPlatform + d)));
}

const json* deviceOf(cl_device_id id) {
    uint64_t value = reinterpret_cast<uintptr_t>(id);
    if (value < kDeviceBase || (value - kDeviceBase) % kStride != 0)
        return nullptr;
    // Splits the index back apart: index 259 gives platform 1, device 3. The node is returned only
    // when both the platform and the device exist in the current scenario.
    uint64_t n = (value - kDeviceBase) / kStride;
    size_t p = static_cast<size_t>(n / kMaxDevicesPerPlatform), d = static_cast<size_t>(n % kMaxDevicesPerPlatform);
    if (p >= platformCount()) return nullptr;
    const json& devices = devicesOf(platforms()[p]);
    return devices.is_array() && d < devices.size() ? &devices[d] : nullptr;
}

bool typeMatches(const json& device, cl_device_type wanted) {
    // A device with no "type" key counts as a GPU. ClDeviceType_All matches every device; any
    // other mask needs at least one bit in common with the device's type.
    uint64_t type = static_cast<uint64_t>(g_scenario.integer(device, "type", ClDeviceType_Gpu));
    return wanted == ClDeviceType_All || (type & wanted) != 0;
}

// The forced status of an entry point, or of one query id of it.
bool forced(EntryId entry, cl_uint param, cl_int* status) {
    constexpr int64_t kNotForced = INT64_MIN;
    char key[64];
    // The per-query key is the entry name, a dot and the param in upper-case hex without leading
    // zeros; for example, param 0x1000 becomes "clGetDeviceInfo.0x1000". It takes precedence over
    // the entry-level key.
    std::snprintf(key, sizeof key, "%s.0x%X", kEntryNames[entry], static_cast<unsigned>(param));
    // Entry points with no query id pass 0, which skips straight to the entry-level key. INT64_MIN
    // marks that no key is set.
    int64_t value = param != 0 ? g_scenario.status(0, key, kNotForced) : kNotForced;
    if (value == kNotForced)
        value = g_scenario.status(0, kEntryNames[entry], kNotForced);
    *status = static_cast<cl_int>(value);
    // A forced success answers normally, so a sequence can fail one call of many.
    return value != kNotForced && value != ClStatus_Success;
}

// Copies bytes out by the size-query protocol.
cl_int answer(const void* bytes, size_t size, size_t valueSize, void* value, size_t* valueSizeRet) {
    // With value null, only the size is reported. A buffer smaller than the value fails before
    // anything is copied, and valueSizeRet is left unwritten.
    if (value) {
        if (valueSize < size) return ClStatus_InvalidValue;
        std::memcpy(value, bytes, size);
    }
    if (valueSizeRet) *valueSizeRet = size;
    return ClStatus_Success;
}

bool listsExtension(const json& device, const std::string& name) {
    // Padding both ends with spaces forces a whole-word match, so "cl_nv_x" is not found inside
    // "cl_nv_xy".
    std::string list = " " + g_scenario.text(device, "extensions", "") + " ";
    return list.find(" " + name + " ") != std::string::npos;
}

cl_int answerEntry(const json& node, const InfoEntry& entry, size_t valueSize, void* value, size_t* valueSizeRet) {
    switch (entry.kind) {
    case Kind_Text: {
        // Answered with its terminating NUL, so an absent key yields a one-byte answer.
        std::string text = g_scenario.text(node, entry.key, "");
        return answer(text.c_str(), text.size() + 1, valueSize, value, valueSizeRet);
    }
    case Kind_NvU32:
        // Without the extension, the NVIDIA rows fail like an unknown query. With it, they are
        // read exactly like Kind_U32.
        if (!listsExtension(node, "cl_nv_device_attribute_query")) return ClStatus_InvalidValue;
        // fall through
    case Kind_U32: {
        // Integers default to 0 and are cut to the query's width by the cast.
        cl_uint v = static_cast<cl_uint>(g_scenario.integer(node, entry.key, 0));
        return answer(&v, sizeof v, valueSize, value, valueSizeRet);
    }
    case Kind_U64: {
        cl_ulong v = static_cast<cl_ulong>(g_scenario.integer(node, entry.key, 0));
        return answer(&v, sizeof v, valueSize, value, valueSizeRet);
    }
    case Kind_Size: {
        size_t v = static_cast<size_t>(g_scenario.integer(node, entry.key, 0));
        return answer(&v, sizeof v, valueSize, value, valueSizeRet);
    }
    case Kind_SizeArray3: {
        // Always answers three size_t values. A missing or short array leaves zeros in the
        // remaining slots, and elements past the third are ignored.
        size_t v[3] = {};
        const json& list = Scenario::child(node, entry.key);
        for (size_t k = 0; k < 3 && list.is_array() && k < list.size(); ++k)
            v[k] = static_cast<size_t>(g_scenario.integer(list[k], 0));
        return answer(v, sizeof v, valueSize, value, valueSizeRet);
    }
    }
    // Reached only for a kind value outside the enum.
    return ClStatus_InvalidValue;
}

template <size_t N>
const InfoEntry* findEntry(const InfoEntry (&table)[N], cl_uint id) {
    // Linear search in which the first row carrying the id wins.
    for (const InfoEntry& entry : table)
        if (entry.id == id) return &entry;
    return nullptr;
}

cl_int answerPreferredWidth(const json& device, cl_uint param, size_t valueSize, void* value, size_t* valueSizeRet) {
    const json& widths = Scenario::child(device, "preferred_vector_width");
    // The width queries form a contiguous id range read from one array: the query at
    // PreferredVectorWidthChar + k reads element k, and a missing element answers 0.
    size_t k = param - ClDevice_PreferredVectorWidthChar;
    cl_uint v = widths.is_array() && k < widths.size() ? static_cast<cl_uint>(g_scenario.integer(widths[k], 0)) : 0;
    return answer(&v, sizeof v, valueSize, value, valueSizeRet);
}

}  // namespace

// Entry point for the object half, which has no access to the anonymous-namespace state.
simcommon::Scenario& sim_scenario() {
    ensureScenario();
    return g_scenario;
}

const json* sim_device_of(cl_device_id id) {
    ensureScenario();
    return deviceOf(id);
}

std::size_t sim_first_platform_device_count() {
    ensureScenario();
    if (platformCount() == 0) return 0;
    const json& list = devicesOf(platforms()[0]);
    // Capped at kMaxDevicesPerPlatform so that every index below the count is one deviceHandle can
    // encode.
    return list.is_array() ? std::min<std::size_t>(list.size(), kMaxDevicesPerPlatform) : 0;
}

// Pure arithmetic: no scenario check, so a handle is produced even for a device that does not
// exist.
cl_device_id sim_device_handle(std::size_t platform, std::size_t device) { return deviceHandle(platform, device); }

SIM_EXPORT cl_int KOVA_CL_CALL clGetPlatformIDs(cl_uint numEntries, cl_platform_id* ids, cl_uint* numPlatforms) {
    g_counters.bump(Entry_PlatformIDs);
    ensureScenario();
    cl_int status = 0;
    // The forced status is checked before the arguments, so a forced failure is returned even for
    // an invalid call.
    if (forced(Entry_PlatformIDs, 0, &status)) return status;
    // Rejects a list with no room, and a call that asks for neither the list nor the count.
    if ((numEntries == 0 && ids) || (!ids && !numPlatforms)) return ClStatus_InvalidValue;
    size_t listed = platformCount();
    // "reported_platforms" may claim more platforms than are listed. Slots past the listed ones
    // receive null handles, which platformOf rejects.
    cl_uint reported = static_cast<cl_uint>(g_scenario.integer(g_scenario.root(), "reported_platforms",
                                                               static_cast<int64_t>(listed)));
    if (numPlatforms) *numPlatforms = reported;
    // With zero reported, the count has already been written before the error is returned.
    if (reported == 0) return ClStatus_PlatformNotFoundKhr;
    if (ids)
        for (cl_uint k = 0; k < numEntries && k < reported; ++k)
            ids[k] = k < listed ? platformHandle(k) : nullptr;
    return ClStatus_Success;
}

SIM_EXPORT cl_int KOVA_CL_CALL clGetPlatformInfo(cl_platform_id platform, cl_platform_info param, size_t valueSize,
                                                   void* value, size_t* valueSizeRet) {
    g_counters.bump(Entry_PlatformInfo);
    ensureScenario();
    cl_int status = 0;
    // Passing param lets a scenario fail a single query id of this entry point while leaving the
    // others intact.
    if (forced(Entry_PlatformInfo, param, &status)) return status;
    const json* p = platformOf(platform);
    if (!p) return ClStatus_InvalidPlatform;
    const InfoEntry* entry = findEntry(kPlatformInfo, param);
    if (!entry) return ClStatus_InvalidValue;
    return answerEntry(*p, *entry, valueSize, value, valueSizeRet);
}

SIM_EXPORT cl_int KOVA_CL_CALL clGetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint numEntries,
                                                cl_device_id* devices, cl_uint* numDevices) {
    g_counters.bump(Entry_DeviceIDs);
    ensureScenario();
    cl_int status = 0;
    if (forced(Entry_DeviceIDs, 0, &status)) return status;
    const json* p = platformOf(platform);
    if (!p) return ClStatus_InvalidPlatform;
    if ((numEntries == 0 && devices) || (!devices && !numDevices)) return ClStatus_InvalidValue;
    // platformOf has already accepted this handle, so the subtraction recovers its exact index.
    size_t platformIndex = (reinterpret_cast<uintptr_t>(platform) - kPlatformBase) / kStride;
    const json& list = devicesOf(*p);
    cl_uint matching = 0;
    for (size_t d = 0; list.is_array() && d < list.size() && d < kMaxDevicesPerPlatform; ++d) {
        if (!typeMatches(list[d], type)) continue;
        // Handles are written only while the list has room, but matching counts every match, so
        // the count can exceed numEntries.
        if (devices && matching < numEntries) devices[matching] = deviceHandle(platformIndex, d);
        ++matching;
    }
    // "reported_devices" overrides only the count returned; the handles written still follow the
    // real matches.
    cl_uint reported = static_cast<cl_uint>(g_scenario.integer(*p, "reported_devices", matching));
    if (numDevices) *numDevices = reported;
    return reported == 0 ? ClStatus_DeviceNotFound : ClStatus_Success;
}

SIM_EXPORT cl_int KOVA_CL_CALL clGetDeviceInfo(cl_device_id device, cl_device_info param, size_t valueSize,
                                                 void* value, size_t* valueSizeRet) {
    g_counters.bump(Entry_DeviceInfo);
    ensureScenario();
    cl_int status = 0;
    if (forced(Entry_DeviceInfo, param, &status)) return status;
    const json* d = deviceOf(device);
    if (!d) return ClStatus_InvalidDevice;
    // Checked before the table, which has no rows for this range.
    if (param >= ClDevice_PreferredVectorWidthChar && param <= ClDevice_PreferredVectorWidthDouble)
        return answerPreferredWidth(*d, param, valueSize, value, valueSizeRet);
    const InfoEntry* entry = findEntry(kDeviceInfo, param);
    if (!entry) return ClStatus_InvalidValue;
    return answerEntry(*d, *entry, valueSize, value, valueSizeRet);
}

// --- test hooks (not part of the runtime's interface) ---------------------------

SIM_EXPORT int SimOpenCL_CallCount(const char* name) {
    // A null name gives the total across all entry points; an unknown name gives 0.
    if (!name) return static_cast<int>(g_counters.total());
    for (uint32_t id = Entry_PlatformIDs; id <= Entry_DeviceInfo; ++id)
        if (std::strcmp(name, kEntryNames[id]) == 0) return static_cast<int>(g_counters.count(id));
    return 0;
}

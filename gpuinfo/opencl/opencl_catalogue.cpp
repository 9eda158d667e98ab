// Building and deleting the OpenCL catalogue. The runtime is loaded only
// while OpenCL_Init copies what it reports; afterwards no OpenCL entry point
// is called again.
//
// [SECTION] Records
// [SECTION] Entry points
// [SECTION] Texts and extension lists
// [SECTION] Device values
// [SECTION] Init and release

#include "opencl_catalogue.h"

#include <cstring>
#include <memory>
#include <new>

#include "gpu_info.h"
#include "gpuinfo_platform.h"
#include "probix.h"
#include "probix_state.h"

// [SECTION] Records

OpenCLDeviceInfo::OpenCLDeviceInfo() {
    // NOTE: every member but the list is plain data; zeroing them one block
    // at a time keeps the constructor in step with the field table.
    std::memset(name, 0, offsetof(OpenCLDeviceInfo, extensions) - offsetof(OpenCLDeviceInfo, name));
}

// This destructor only calls clear. The strings in the list are deleted by freeExtensionList,
// which OpenCL_Release runs on every record before the arrays are deleted.
OpenCLDeviceInfo::~OpenCLDeviceInfo() { extensions.clear(); }

// platformId starts null and readPlatform sets it only when the vendor query answers, so a null id
// marks a platform that gave no vendor.
OpenCLPlatformInfo::OpenCLPlatformInfo() : devices(nullptr), numDevices(0), platformId(nullptr) {
    std::memset(name, 0, sizeof name);
    std::memset(version, 0, sizeof version);
    std::memset(profile, 0, sizeof profile);
    std::memset(vendor, 0, sizeof vendor);
}

OpenCLPlatformInfo::~OpenCLPlatformInfo() { extensions.clear(); }

// [SECTION] Entry points

namespace {

// Returns the cached pointer if set. Otherwise it looks the name up in the loaded runtime and
// caches the result. The cache stays null when no module is loaded or the export is missing, so a
// failed lookup is tried again on the next call.
template <typename Fn>
Fn resolve(Fn& cached, const char* name) {
    if (!cached && g_probix.openCLModule)
        cached = reinterpret_cast<Fn>(
            reinterpret_cast<void*>(gpuInfoPlatform().getProcAddress(g_probix.openCLModule, name)));
    return cached;
}

// Clears the four cached query pointers. loadRuntime and unloadRuntime both call it, so no pointer
// resolved against an earlier module is reused.
void forgetEntryPoints() {
    g_probix.clGetPlatformIDs_I = nullptr;
    g_probix.clGetPlatformInfo_I = nullptr;
    g_probix.clGetDeviceIDs_I = nullptr;
    g_probix.clGetDeviceInfo_I = nullptr;
}

// NOTE: the cached entry points point into the runtime; they go with it, so
// a later load resolves them anew.
void unloadRuntime() {
    if (g_probix.openCLModule)
        gpuInfoPlatform().freeLibrary(g_probix.openCLModule);
    // The handle is nulled even when nothing was loaded, so resolve stops looking up names until
    // the next loadRuntime.
    g_probix.openCLModule = nullptr;
    forgetEntryPoints();
}

// Callers in this file only test for ClStatus_Success, so this value reads as a failed query like
// any other nonzero status.
const cl_int kNoEntryPoint = -1;

}  // namespace

// Each wrapper resolves on first use. If the runtime or export is missing, it returns
// kNoEntryPoint without calling anything, so queries after unloadRuntime fail rather than calling
// into a freed module.
cl_int OpenCL_GetPlatformIDs(cl_uint numEntries, cl_platform_id* platforms, cl_uint* numPlatforms) {
    PFN_clGetPlatformIDs fn = resolve(g_probix.clGetPlatformIDs_I, "clGetPlatformIDs");
    return fn ? fn(numEntries, platforms, numPlatforms) : kNoEntryPoint;
}

cl_int OpenCL_GetPlatformInfo(cl_platform_id platform, cl_platform_info param, size_t valueSize, void* value,
                              size_t* valueSizeRet) {
    PFN_clGetPlatformInfo fn = resolve(g_probix.clGetPlatformInfo_I, "clGetPlatformInfo");
    return fn ? fn(platform, param, valueSize, value, valueSizeRet) : kNoEntryPoint;
}

cl_int OpenCL_GetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint numEntries,
                           cl_device_id* devices, cl_uint* numDevices) {
    PFN_clGetDeviceIDs fn = resolve(g_probix.clGetDeviceIDs_I, "clGetDeviceIDs");
    return fn ? fn(platform, type, numEntries, devices, numDevices) : kNoEntryPoint;
}

cl_int OpenCL_GetDeviceInfo(cl_device_id device, cl_device_info param, size_t valueSize, void* value,
                            size_t* valueSizeRet) {
    PFN_clGetDeviceInfo fn = resolve(g_probix.clGetDeviceInfo_I, "clGetDeviceInfo");
    return fn ? fn(device, param, valueSize, value, valueSizeRet) : kNoEntryPoint;
}

// [SECTION] Texts and extension lists

void setText128(char* field, const char* source) {
    // Clears all OpenCL_TextSize bytes, then copies at most OpenCL_TextSize - 1, so the field
    // always ends in a zero and a null source leaves it empty. With a size of 128, a 200-character
    // source keeps its first 127.
    std::memset(field, 0, OpenCL_TextSize);
    if (source)
        std::memcpy(field, source, strnlen(source, OpenCL_TextSize - 1));
}

// Each run of characters up to a space or the terminator becomes one entry. For example, "a  b"
// gives two entries, because the empty run between the two spaces has length 0 and is skipped.
void splitExtensionList(const char* text, PtrList& list) {
    if (!text)
        return;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p != ' ' && *p != '\0')
            continue;
        const size_t length = static_cast<size_t>(p - start);
        if (length > 0) {
            char name[OpenCL_TextSize] = {};
            // Longer names are cut to OpenCL_TextSize - 1 characters, which is the same length
            // deviceHasExtension compares.
            std::memcpy(name, start, length < OpenCL_TextSize - 1 ? length : OpenCL_TextSize - 1);
            // Each entry is a new[] buffer owned by the list until freeExtensionList deletes it.
            char* entry = new char[OpenCL_TextSize];
            setText128(entry, name);
            list.add(entry);
        }
        // The terminator is tested after the add so the last name, which ends at the terminator
        // instead of a space, is kept.
        if (*p == '\0')
            break;
        start = p + 1;
    }
}

// Deletes each node's string with delete[] before clearing, so the list must hold only strings
// made by splitExtensionList.
void freeExtensionList(PtrList& list) {
    for (PtrListNode* node = list.head; node; node = node->next)
        delete[] static_cast<char*>(node->data);
    list.clear();
}

namespace {

enum { kTextBufferSize = 1024 };

// One text query into field: only an answered query changes the field.
template <typename Query>
void readText(Query query, char* field) {
    char buffer[kTextBufferSize] = {};
    // Offering one byte less than the zeroed buffer keeps a final zero even if the runtime fills
    // every byte offered. setText128 then trims to the field's size.
    if (query(kTextBufferSize - 1, buffer) == ClStatus_Success)
        setText128(field, buffer);
}

// The extension list: its size first, then the text. A failing or absurd
// size allocates nothing.
template <typename SizeQuery, typename TextQuery>
void readExtensions(SizeQuery sizeQuery, TextQuery textQuery, PtrList& list) {
    size_t size = 0;
    // A size of 0 means no extension text. The upper bound keeps an absurd reported size from
    // driving the allocation.
    if (sizeQuery(&size) != ClStatus_Success || size == 0 || size > OpenCL_MaxExtensionTextBytes)
        return;
    // The extra zeroed byte gives room for a terminator past the size the runtime reported.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]());
    if (!text || textQuery(size, text.get()) != ClStatus_Success)
        return;
    // Terminates at index size in case the runtime's text did not end in a zero within size bytes.
    text[size] = '\0';
    splitExtensionList(text.get(), list);
}

void readPlatform(cl_platform_id id, OpenCLPlatformInfo& platform) {
    // text(param) builds the two-argument query readText expects, bound to this platform and one
    // info id.
    auto text = [id](cl_platform_info param) {
        return [id, param](size_t size, char* buffer) {
            return OpenCL_GetPlatformInfo(id, param, size, buffer, nullptr);
        };
    };
    // Vendor is read on its own because it alone decides platformId. A platform whose vendor query
    // fails keeps a null id, though its other texts are still tried.
    char vendor[kTextBufferSize] = {};
    if (OpenCL_GetPlatformInfo(id, ClPlatform_Vendor, kTextBufferSize - 1, vendor, nullptr) == ClStatus_Success) {
        setText128(platform.vendor, vendor);
        platform.platformId = id;
    }
    readText(text(ClPlatform_Name), platform.name);
    readText(text(ClPlatform_Profile), platform.profile);
    readText(text(ClPlatform_Version), platform.version);
    readExtensions(
        [id](size_t* size) { return OpenCL_GetPlatformInfo(id, ClPlatform_Extensions, 0, nullptr, size); },
        [id](size_t size, char* buffer) {
            return OpenCL_GetPlatformInfo(id, ClPlatform_Extensions, size, buffer, nullptr);
        },
        platform.extensions);
}

// [SECTION] Device values

// Numeric values keep their field's 0 when the query fails.
void readU32(cl_device_id id, cl_device_info param, std::uint32_t* field) {
    cl_uint value = 0;
    if (OpenCL_GetDeviceInfo(id, param, sizeof value, &value, nullptr) == ClStatus_Success)
        *field = value;
}

void readU64(cl_device_id id, cl_device_info param, std::uint64_t* field) {
    cl_ulong value = 0;
    if (OpenCL_GetDeviceInfo(id, param, sizeof value, &value, nullptr) == ClStatus_Success)
        *field = value;
}

// Clamps instead of truncating: a 64-bit value of 0x100000000 becomes 0xFFFFFFFF rather than 0.
std::uint32_t boundedU32(size_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value); }

// NOTE: size_t values come at the runtime's width (8 bytes in a 64-bit
// process); asking for 4 would fail there.
void readSize(cl_device_id id, cl_device_info param, std::uint32_t* field) {
    size_t value = 0;
    if (OpenCL_GetDeviceInfo(id, param, sizeof value, &value, nullptr) == ClStatus_Success)
        *field = boundedU32(value);
}

void readWorkItemSizes(cl_device_id id, OpenCLDeviceInfo& device) {
    // Room for more dimensions than the record keeps: a runtime with more
    // than three refuses a buffer of three.
    size_t sizes[16] = {};
    // A failed query leaves all three fields at 0. If the device reports fewer than three
    // dimensions, the missing entries stay 0 from the zeroed array.
    if (OpenCL_GetDeviceInfo(id, ClDevice_MaxWorkItemSizes, sizeof sizes, sizes, nullptr) != ClStatus_Success)
        return;
    for (int k = 0; k < 3; ++k)
        device.maxWorkItemSizes[k] = boundedU32(sizes[k]);
}

void readNumbers(cl_device_id id, OpenCLDeviceInfo& device) {
    // The device type is a 64-bit bitfield, hence readU64.
    readU64(id, ClDevice_Type, &device.type);
    readU32(id, ClDevice_VendorId, &device.vendorId);
    readU32(id, ClDevice_MaxComputeUnits, &device.computeUnits);
    readU32(id, ClDevice_MaxClockFrequency, &device.maxClockMHz);
    // The product is computed in 64 bits and then clamped; for example, 40 units at 1500 MHz gives
    // 60000. It must follow both reads, and a failed read leaves a factor of 0, so the product is
    // 0.
    const std::uint64_t power = static_cast<std::uint64_t>(device.computeUnits) * device.maxClockMHz;
    device.computePower = power > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(power);
    readU32(id, ClDevice_MaxWorkItemDimensions, &device.maxWorkItemDimensions);
    readWorkItemSizes(id, device);
    readSize(id, ClDevice_MaxWorkGroupSize, &device.maxWorkGroupSize);
    readU32(id, ClDevice_AddressBits, &device.addressBits);
    readU64(id, ClDevice_MaxMemAllocSize, &device.maxMemAllocSize);
    readU64(id, ClDevice_GlobalMemSize, &device.globalMemSize);
    readSize(id, ClDevice_MaxParameterSize, &device.maxParameterSize);
    readU32(id, ClDevice_GlobalMemCachelineSize, &device.globalMemCachelineSize);
    readU64(id, ClDevice_GlobalMemCacheSize, &device.globalMemCacheSize);
    readU32(id, ClDevice_ErrorCorrectionSupport, &device.errorCorrectionSupport);
    std::uint32_t localType = 0;
    readU32(id, ClDevice_LocalMemType, &localType);
    // A failed query leaves localType at 0, which is not ClLocalMem_Local, so the text then reads
    // "Global".
    setText128(device.localMemType, localType == ClLocalMem_Local ? "Local" : "Global");
    readU64(id, ClDevice_LocalMemSize, &device.localMemSize);
    readU64(id, ClDevice_MaxConstantBufferSize, &device.maxConstantBufferSize);
    readU64(id, ClDevice_QueueProperties, &device.queueProperties);
    readU32(id, ClDevice_ImageSupport, &device.imageSupport);
    readU32(id, ClDevice_MaxReadImageArgs, &device.maxReadImageArgs);
    readU32(id, ClDevice_MaxWriteImageArgs, &device.maxWriteImageArgs);
    readSize(id, ClDevice_Image2dMaxWidth, &device.image2dMaxWidth);
    readSize(id, ClDevice_Image2dMaxHeight, &device.image2dMaxHeight);
    readSize(id, ClDevice_Image3dMaxWidth, &device.image3dMaxWidth);
    readSize(id, ClDevice_Image3dMaxHeight, &device.image3dMaxHeight);
    readSize(id, ClDevice_Image3dMaxDepth, &device.image3dMaxDepth);
    readU32(id, ClDevice_MaxSamplers, &device.maxSamplers);
}

void readNvidiaValues(cl_device_id id, OpenCLDeviceInfo& device) {
    // The table is read in id order: entry k is queried with ClDevice_NvComputeCapabilityMajor +
    // k, so the pointers must stay in the order of those ids.
    std::uint32_t* const fields[OpenCL_NumNvAttributes] = {
        &device.nvComputeCapabilityMajor, &device.nvComputeCapabilityMinor, &device.nvRegistersPerBlock,
        &device.nvWarpSize, &device.nvGpuOverlap, &device.nvKernelExecTimeout, &device.nvIntegratedMemory};
    for (int k = 0; k < OpenCL_NumNvAttributes; ++k)
        readU32(id, ClDevice_NvComputeCapabilityMajor + k, fields[k]);
}

// p and d are this record's own indices in the catalogue, used only for the extension check.
void readDevice(unsigned p, unsigned d, cl_device_id id, OpenCLDeviceInfo& device) {
    auto text = [id](cl_device_info param) {
        return [id, param](size_t size, char* buffer) {
            return OpenCL_GetDeviceInfo(id, param, size, buffer, nullptr);
        };
    };
    readText(text(ClDevice_Name), device.name);
    readText(text(ClDevice_Vendor), device.vendor);
    readText(text(ClDevice_DriverVersion), device.driverVersion);
    readText(text(ClDevice_Profile), device.profile);
    readText(text(ClDevice_Version), device.version);
    readNumbers(id, device);
    readExtensions([id](size_t* size) { return OpenCL_GetDeviceInfo(id, ClDevice_Extensions, 0, nullptr, size); },
                   [id](size_t size, char* buffer) {
                       return OpenCL_GetDeviceInfo(id, ClDevice_Extensions, size, buffer, nullptr);
                   },
                   device.extensions);
    // deviceHasExtension finds this record through g_probix, so the extension list must already be
    // read, and the catalogue published, before this check.
    if (deviceHasExtension(p, d, "cl_nv_device_attribute_query"))
        readNvidiaValues(id, device);
    // The vector widths are also read by consecutive ids: entry k gets
    // ClDevice_PreferredVectorWidthChar + k.
    for (int k = 0; k < OpenCL_NumVectorWidths; ++k)
        readU32(id, ClDevice_PreferredVectorWidthChar + k, &device.preferredVectorWidth[k]);
}

void readDevices(unsigned p, cl_platform_id platformId, OpenCLPlatformInfo& platform) {
    // Without clGetDeviceIDs the platform keeps no device array and a count of 0.
    if (!resolve(g_probix.clGetDeviceIDs_I, "clGetDeviceIDs"))
        return;
    cl_uint count = 0;
    // This first call asks only for the count. A failure, or 0, leaves the platform with no
    // devices.
    if (OpenCL_GetDeviceIDs(platformId, ClDeviceType_All, 0, nullptr, &count) != ClStatus_Success || count == 0)
        return;
    if (count > OpenCL_MaxDevicesPerPlatform)
        count = OpenCL_MaxDevicesPerPlatform;
    // The array and numDevices are set before the ids are fetched. If the id query or the
    // clGetDeviceInfo lookup fails, the platform still lists count records holding their
    // constructor values.
    platform.devices = new OpenCLDeviceInfo[count];
    platform.numDevices = count;
    // The ids are zeroed in case the second query fails.
    std::unique_ptr<cl_device_id[]> ids(new cl_device_id[count]());
    if (OpenCL_GetDeviceIDs(platformId, ClDeviceType_All, count, ids.get(), nullptr) != ClStatus_Success)
        return;
    if (!resolve(g_probix.clGetDeviceInfo_I, "clGetDeviceInfo"))
        return;
    for (unsigned d = 0; d < count; ++d)
        readDevice(p, d, ids[d], platform.devices[d]);
}

// Load, free, load again: the first load only proves the runtime is there.
bool loadRuntime() {
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    HMODULE probe = platform.loadLibrary("OpenCL.dll");
    if (!probe)
        return false;
    platform.freeLibrary(probe);
    g_probix.openCLModule = platform.loadLibrary("OpenCL.dll");
    // Cleared after the new load, so no pointer from a previous module survives. resolve then
    // looks each name up again in this one.
    forgetEntryPoints();
    return g_probix.openCLModule != nullptr;
}

}  // namespace

// Compares at most OpenCL_TextSize - 1 characters, the same limit stored names are cut to. Returns
// false for an unknown index or a null name.
bool deviceHasExtension(unsigned platform, unsigned device, const char* name) {
    const OpenCLDeviceInfo* record = openCLDeviceAt(platform, device);
    if (!record || !name)
        return false;
    for (PtrListNode* node = record->extensions.head; node; node = node->next)
        if (std::strncmp(static_cast<const char*>(node->data), name, OpenCL_TextSize - 1) == 0)
            return true;
    return false;
}

// Returns null when there is no catalogue, or when either index is at or past its count.
const OpenCLDeviceInfo* openCLDeviceAt(unsigned platform, unsigned device) {
    if (platform >= g_probix.numOpenCLPlatforms || !g_probix.openCLPlatforms)
        return nullptr;
    const OpenCLPlatformInfo& record = g_probix.openCLPlatforms[platform];
    if (device >= record.numDevices || !record.devices)
        return nullptr;
    return &record.devices[device];
}

// [SECTION] Init and release

bool Probix::OpenCL_Init() {
    // A second run replaces the catalogue of the first.
    OpenCL_Release();
    // OpenCL_Release already ran, so on this failure the catalogue is empty and no module is held.
    if (!loadRuntime())
        return false;
    if (!resolve(g_probix.clGetPlatformIDs_I, "clGetPlatformIDs")) {
        unloadRuntime();
        return false;
    }
    cl_uint count = 0;
    // Zero platforms counts as failure: the runtime is unloaded and no array is allocated.
    if (OpenCL_GetPlatformIDs(0, nullptr, &count) != ClStatus_Success || count == 0) {
        unloadRuntime();
        return false;
    }
    // Only the first OpenCL_MaxPlatforms platforms are catalogued, and the id fetch below asks for
    // that many.
    if (count > OpenCL_MaxPlatforms)
        count = OpenCL_MaxPlatforms;
    // The array and its count are published in g_probix before any device is read, because
    // deviceHasExtension reaches devices through these globals.
    g_probix.openCLPlatforms = new OpenCLPlatformInfo[count];
    g_probix.numOpenCLPlatforms = count;
    std::unique_ptr<cl_platform_id[]> ids(new cl_platform_id[count]());
    // NOTE: without the ids every query would name no platform, which some
    // runtimes take as their default one: the records stay empty instead.
    const bool fetched = OpenCL_GetPlatformIDs(count, ids.get(), nullptr) == ClStatus_Success;
    if (fetched && resolve(g_probix.clGetPlatformInfo_I, "clGetPlatformInfo")) {
        for (unsigned p = 0; p < count; ++p) {
            readPlatform(ids[p], g_probix.openCLPlatforms[p]);
            readDevices(p, ids[p], g_probix.openCLPlatforms[p]);
        }
    }
    // The runtime is unloaded even when the id fetch failed. The function then still returns true,
    // with records holding only their constructor values.
    unloadRuntime();
    return true;
}

bool Probix::OpenCL_Release() {
    // With no catalogue this only resets the globals and unloads any module, which lets
    // OpenCL_Init call it first.
    if (g_probix.numOpenCLPlatforms != 0 && g_probix.openCLPlatforms) {
        for (unsigned p = 0; p < g_probix.numOpenCLPlatforms; ++p) {
            OpenCLPlatformInfo& platform = g_probix.openCLPlatforms[p];
            freeExtensionList(platform.extensions);
            // Strings must be freed here before delete[] runs the destructors, since those only
            // clear the lists.
            for (unsigned d = 0; d < platform.numDevices && platform.devices; ++d)
                freeExtensionList(platform.devices[d].extensions);
            delete[] platform.devices;
            platform.devices = nullptr;
            platform.numDevices = 0;
        }
        delete[] g_probix.openCLPlatforms;
    }
    g_probix.openCLPlatforms = nullptr;
    g_probix.numOpenCLPlatforms = 0;
    // Also drops any module and cached pointers, so the next OpenCL_Init starts from a fresh load.
    unloadRuntime();
    return true;
}

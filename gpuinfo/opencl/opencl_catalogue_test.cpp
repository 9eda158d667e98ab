// The OpenCL catalogue against the simulated runtime (opencl_sim/ beside the
// test) and, in a 64-bit process, against the runtime Wine gives (PoCL).
#include "opencl_catalogue.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gpuinfo_platform.h"
#include "probix.h"
#include "probix_state.h"

namespace {

using json = nlohmann::json;

// Returns the folder of the running executable with its trailing backslash, so a relative name can
// be appended directly; a path with no backslash is returned whole.
std::string exeFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    // Cutting after the separator rather than on it keeps the backslash that simulatorPath relies
    // on when it appends "opencl_sim\\OpenCL.dll".
    if (slash)
        slash[1] = '\0';
    return path;
}

std::string simulatorPath() { return exeFolder() + "opencl_sim\\OpenCL.dll"; }

// The loader of the test: "OpenCL.dll" is the simulated runtime, and one
// entry point can be made to be missing.
std::string g_hiddenEntry;

// Matches "OpenCL.dll" case-insensitively and loads the simulator from beside the test in its
// place; every other module name goes to the system loader unchanged.
HMODULE redirectingLoadLibrary(const char* name) {
    if (_stricmp(name, "OpenCL.dll") == 0)
        return LoadLibraryA(simulatorPath().c_str());
    return LoadLibraryA(name);
}

// Answers null for the one name held in g_hiddenEntry, so the library sees that entry point as
// absent from the runtime; every other name is resolved normally.
FARPROC hidingGetProcAddress(HMODULE module, const char* name) {
    if (g_hiddenEntry == name)
        return nullptr;
    return GetProcAddress(module, name);
}

// Installs the two hooks for the lifetime of the object. The copied Win32 table is edited before
// the override is constructed, so the override starts with the hooks in place. Members are
// destroyed in reverse order, so override_ goes before the table it was built from.
class WithSimulatedRuntime {
public:
    WithSimulatedRuntime() : table(gpuInfoWin32Platform()) {
        table.loadLibrary = redirectingLoadLibrary;
        table.getProcAddress = hidingGetProcAddress;
        override_.reset(new GpuInfoPlatformOverride(table));
    }

private:
    GpuInfoPlatform table;
    std::unique_ptr<GpuInfoPlatformOverride> override_;
};

// Each call replaces the previous scenario, so the next OpenCL_Init runs against the JSON passed
// here.
void setScenario(const json& scenario) {
    // NOTE: through the C runtime, which the simulator reads too.
    std::string assignment = "KOVA_SIM_OPENCL_SCENARIO=" + scenario.dump();
    _putenv(assignment.c_str());
}

// 300 characters, well past the 127 a text field keeps.
const std::string kLongName(300, 'N');

// One NVIDIA platform with two GPUs and a CPU device.
json baseScenario() {
    // Device 0 has 16 units at 1000 MHz, so its computePower is 16000. Device 1 lacks
    // cl_nv_device_attribute_query, so its nv_warp_size is never asked. A local_mem_type of 1
    // becomes "Local" and 2 becomes "Global". The platform's extension list ends in a blank.
    return json::parse(R"({
  "platforms": [{
    "name": "KOVA Sim Platform", "vendor": "NVIDIA Corporation", "version": "OpenCL 1.2 CUDA 6.5.12",
    "profile": "FULL_PROFILE", "extensions": "cl_khr_icd cl_khr_gl_sharing ",
    "devices": [
      {"name": "GeForce GTX 980", "vendor": "NVIDIA Corporation", "version": "OpenCL 1.2 CUDA",
       "driver_version": "344.52", "profile": "FULL_PROFILE", "type": 4, "vendor_id": "0x10DE",
       "compute_units": 16, "max_clock": 1000, "max_work_item_dimensions": 3,
       "max_work_item_sizes": [1024, 512, 64], "max_work_group_size": 1024, "address_bits": 32,
       "max_mem_alloc_size": 1073741824, "global_mem_size": 4294967296, "max_parameter_size": 4352,
       "global_mem_cacheline_size": 128, "global_mem_cache_size": 262144, "error_correction_support": 0,
       "local_mem_type": 1, "local_mem_size": 49152, "max_constant_buffer_size": 65536,
       "queue_properties": 3, "image_support": 1, "max_read_image_args": 256, "max_write_image_args": 16,
       "image2d_max_width": 16384, "image2d_max_height": 16000, "image3d_max_width": 4096,
       "image3d_max_height": 4000, "image3d_max_depth": 2048, "max_samplers": 32,
       "preferred_vector_width": [1, 2, 3, 4, 5, 6],
       "extensions": "cl_khr_byte_addressable_store cl_nv_device_attribute_query",
       "nv_compute_capability_major": 5, "nv_compute_capability_minor": 2, "nv_registers_per_block": 65536,
       "nv_warp_size": 32, "nv_gpu_overlap": 1, "nv_kernel_exec_timeout": 1, "nv_integrated_memory": 0},
      {"name": "GeForce GTX 580", "version": "OpenCL 1.1 CUDA", "type": 4, "compute_units": 8,
       "max_clock": 1006, "extensions": "cl_khr_fp64 ", "nv_warp_size": 32},
      {"name": "Sim CPU", "version": "OpenCL 1.2", "type": 2, "compute_units": 4, "max_clock": 3000,
       "local_mem_type": 2}
    ]}]
})");
}

// Walks the list from its head, so a comparison against this vector checks both the names and
// their order.
std::vector<std::string> names(const PtrList& list) {
    std::vector<std::string> out;
    for (PtrListNode* node = list.head; node; node = node->next)
        out.push_back(static_cast<const char*>(node->data));
    return out;
}

// Reads the catalogue directly; it is only meaningful after an init that listed at least one
// platform.
const OpenCLPlatformInfo& platform0() { return g_probix.openCLPlatforms[0]; }

// Each test gets its own fixture and therefore its own WithSimulatedRuntime. TearDown releases the
// catalogue and stops hiding the entry point, so one test's failure or hidden name does not carry
// into the next.
class OpenCLCatalogueTest : public ::testing::Test {
protected:
    void TearDown() override {
        Probix::OpenCL_Release();
        g_hiddenEntry.clear();
    }

    // The scenario must be set before OpenCL_Init, because the simulator reads it when the library
    // queries it.
    bool init(const json& scenario) {
        setScenario(scenario);
        return Probix::OpenCL_Init();
    }

    WithSimulatedRuntime runtime;
};

// Checks each field at its own width, not only the names.
TEST_F(OpenCLCatalogueTest, CopiesEveryPlatformAndDeviceValueAtItsWidth) {
    ASSERT_TRUE(init(baseScenario()));
    ASSERT_EQ(1u, Probix::getNumOpenCLPlatforms());
    const OpenCLPlatformInfo& p = platform0();
    EXPECT_STREQ("KOVA Sim Platform", p.name);
    EXPECT_STREQ("NVIDIA Corporation", p.vendor);
    EXPECT_STREQ("OpenCL 1.2 CUDA 6.5.12", p.version);
    EXPECT_STREQ("FULL_PROFILE", p.profile);
    EXPECT_NE(nullptr, p.platformId);
    // The trailing blank of the platform list yields no empty third name.
    EXPECT_EQ((std::vector<std::string>{"cl_khr_icd", "cl_khr_gl_sharing"}), names(p.extensions));
    ASSERT_EQ(3u, p.numDevices);

    const OpenCLDeviceInfo& gpu = p.devices[0];
    EXPECT_STREQ("GeForce GTX 980", gpu.name);
    EXPECT_STREQ("344.52", gpu.driverVersion);
    EXPECT_EQ(4u, gpu.type);
    EXPECT_EQ(0x10DEu, gpu.vendorId);
    // 16 compute units x 1000 MHz = 16000.
    EXPECT_EQ(16000u, gpu.computePower);
    EXPECT_EQ(3u, gpu.maxWorkItemDimensions);
    EXPECT_EQ(1024u, gpu.maxWorkItemSizes[0]);
    EXPECT_EQ(512u, gpu.maxWorkItemSizes[1]);
    EXPECT_EQ(64u, gpu.maxWorkItemSizes[2]);
    EXPECT_EQ(1024u, gpu.maxWorkGroupSize);
    EXPECT_EQ(1073741824u, gpu.maxMemAllocSize);
    // 4294967296 is 2^32, so this value survives only if globalMemSize is held in 64 bits.
    EXPECT_EQ(4294967296ull, gpu.globalMemSize);
    EXPECT_EQ(4352u, gpu.maxParameterSize);
    EXPECT_EQ(262144u, gpu.globalMemCacheSize);
    EXPECT_STREQ("Local", gpu.localMemType);
    EXPECT_EQ(49152u, gpu.localMemSize);
    EXPECT_EQ(3u, gpu.queueProperties);
    EXPECT_EQ(16000u, gpu.image2dMaxHeight);
    EXPECT_EQ(2048u, gpu.image3dMaxDepth);
    EXPECT_EQ(32u, gpu.maxSamplers);
    EXPECT_EQ(5u, gpu.nvComputeCapabilityMajor);
    EXPECT_EQ(65536u, gpu.nvRegistersPerBlock);
    EXPECT_EQ(6u, gpu.preferredVectorWidth[5]);
    // The last name of a list that does not end in a blank is kept.
    EXPECT_EQ((std::vector<std::string>{"cl_khr_byte_addressable_store", "cl_nv_device_attribute_query"}),
              names(gpu.extensions));

    // Without the NVIDIA extension the NVIDIA values are not asked.
    EXPECT_EQ(0u, p.devices[1].nvWarpSize);
    // The CPU device keeps type 2, and its local_mem_type of 2 is shown as "Global".
    EXPECT_EQ(2u, p.devices[2].type);
    EXPECT_STREQ("Global", p.devices[2].localMemType);
}

// Getters take the platform and device index; an index past the end, or -1, gives null for texts
// and 0 for numbers instead of reading outside the catalogue.
TEST_F(OpenCLCatalogueTest, GettersAnswerByIndexAndRefuseBadOnes) {
    ASSERT_TRUE(init(baseScenario()));
    EXPECT_STREQ("NVIDIA Corporation", Probix::getOpenCLPlatformVendor(0));
    EXPECT_EQ(3u, Probix::getNumOpenCLDevices(0));
    EXPECT_STREQ("OpenCL 1.1 CUDA", Probix::getOpenCLDeviceVersion(0, 1));
    EXPECT_EQ(4u, Probix::getOpenCLDeviceType(0, 0));
    EXPECT_EQ(2u, Probix::getOpenCLDeviceType(0, 2));
    EXPECT_EQ(8u, Probix::getOpenCLDeviceComputeUnits(0, 1));
    EXPECT_EQ(1006u, Probix::getOpenCLDeviceMaxClock(0, 1));

    EXPECT_EQ(nullptr, Probix::getOpenCLDeviceVersion(0, 3));
    EXPECT_EQ(nullptr, Probix::getOpenCLDeviceVersion(0, -1));
    EXPECT_EQ(nullptr, Probix::getOpenCLPlatformVendor(1));
    EXPECT_EQ(0u, Probix::getNumOpenCLDevices(-1));
    EXPECT_EQ(0u, Probix::getOpenCLDeviceType(1, 0));
    EXPECT_EQ(0u, Probix::getOpenCLDeviceComputeUnits(0, 3));
    EXPECT_EQ(0u, Probix::getOpenCLDeviceMaxClock(0, 99));

    // After Release the count is 0 and every getter refuses, even index 0.
    EXPECT_TRUE(Probix::OpenCL_Release());
    EXPECT_EQ(0u, Probix::getNumOpenCLPlatforms());
    EXPECT_EQ(nullptr, Probix::getOpenCLPlatformVendor(0));
    EXPECT_EQ(0u, Probix::getOpenCLDeviceComputeUnits(0, 0));
}

// By the time Init returns, the runtime module is freed and its cached entry points are cleared;
// the wrapper then answers -1 because there is no entry point to call.
TEST_F(OpenCLCatalogueTest, RuntimeIsUnloadedAndItsEntryPointsForgottenAfterInit) {
    ASSERT_TRUE(init(baseScenario()));
    EXPECT_EQ(nullptr, GetModuleHandleA(simulatorPath().c_str()));
    EXPECT_EQ(nullptr, g_probix.openCLModule);
    EXPECT_EQ(nullptr, g_probix.clGetPlatformIDs_I);
    EXPECT_EQ(nullptr, g_probix.clGetDeviceInfo_I);
    EXPECT_EQ(-1, OpenCL_GetPlatformIDs(0, nullptr, nullptr));

    // A second run resolves everything anew and replaces the catalogue.
    json two = baseScenario();
    // The added platform has only a vendor and no devices, so the second catalogue has 2 platforms
    // and the new one has 0 devices.
    two["platforms"].push_back({{"vendor", "Advanced Micro Devices, Inc."}});
    ASSERT_TRUE(init(two));
    EXPECT_EQ(2u, Probix::getNumOpenCLPlatforms());
    EXPECT_EQ(3u, Probix::getNumOpenCLDevices(0));
    EXPECT_EQ(0u, Probix::getNumOpenCLDevices(1));
}

// Each row hides one entry point and records what is left. Without clGetPlatformIDs there is no
// catalogue and no module is kept. Without clGetPlatformInfo the platform exists with empty texts
// and no devices. Without clGetDeviceIDs the vendor is kept but no devices are listed. Without
// clGetDeviceInfo the three device records exist with empty names.
TEST_F(OpenCLCatalogueTest, MissingEntryPoints) {
    struct Case {
        const char* hidden;
        bool result;
        const char* vendor;                             // of platform 0; null: no catalogue
        unsigned devices;
        const char* firstDeviceName;
    };
    const Case cases[] = {
        {"clGetPlatformIDs", false, nullptr, 0, nullptr},
        {"clGetPlatformInfo", true, "", 0, nullptr},
        {"clGetDeviceIDs", true, "NVIDIA Corporation", 0, nullptr},
        {"clGetDeviceInfo", true, "NVIDIA Corporation", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        g_hiddenEntry = c.hidden;
        EXPECT_EQ(c.result, init(baseScenario()));
        if (!c.vendor) {
            EXPECT_EQ(0u, Probix::getNumOpenCLPlatforms());
            EXPECT_EQ(nullptr, g_probix.openCLModule);
            // No catalogue was built, so there is nothing to release before the next row.
            continue;
        }
        ASSERT_EQ(1u, Probix::getNumOpenCLPlatforms());
        EXPECT_STREQ(c.vendor, Probix::getOpenCLPlatformVendor(0));
        EXPECT_EQ(c.devices, Probix::getNumOpenCLDevices(0));
        if (c.firstDeviceName) {
            EXPECT_STREQ(c.firstDeviceName, platform0().devices[0].name);
        }
        // Each row is released here because TearDown runs only once, after the whole loop.
        Probix::OpenCL_Release();
    }
}

// An empty platform list makes Init fail.
TEST_F(OpenCLCatalogueTest, NoPlatformGivesNoCatalogueAndNoDeviceAnEmptyPlatform) {
    EXPECT_FALSE(init(json::parse(R"({"platforms": []})")));
    EXPECT_EQ(0u, Probix::getNumOpenCLPlatforms());

    ASSERT_TRUE(init(json::parse(R"({"platforms": [{"vendor": "KOVA", "devices": []}]})")));
    EXPECT_EQ(0u, Probix::getNumOpenCLDevices(0));
    // A platform with no devices keeps a null devices pointer and a count of 0.
    EXPECT_EQ(nullptr, platform0().devices);

    // More platforms reported than handed out: the missing ones stay empty.
    ASSERT_TRUE(init(json::parse(R"({"reported_platforms": 100000, "platforms": [{"vendor": "KOVA"}]})")));
    // A reported count of 100000 is capped at OpenCL_MaxPlatforms (64). Only the first platform is
    // filled in, and the other 63 keep empty texts.
    EXPECT_EQ(static_cast<unsigned>(OpenCL_MaxPlatforms), Probix::getNumOpenCLPlatforms());
    EXPECT_STREQ("KOVA", Probix::getOpenCLPlatformVendor(0));
    EXPECT_STREQ("", Probix::getOpenCLPlatformVendor(1));
}

// A 300-character name is cut to 127. The 2000-character version comes out empty rather than cut.
// The extension list's 200-character first name is cut to 127, its double blank adds no empty
// name, and "last", with no blank after it, is still kept.
TEST_F(OpenCLCatalogueTest, TextsAreBoundedByTheirFields) {
    json scenario = baseScenario();
    scenario["platforms"][0]["name"] = kLongName;
    scenario["platforms"][0]["version"] = std::string(2000, 'V');  // more than one query buffer
    scenario["platforms"][0]["extensions"] = std::string(200, 'e') + " cl_khr_icd  last";
    ASSERT_TRUE(init(scenario));
    EXPECT_EQ(kLongName.substr(0, 127), platform0().name);
    EXPECT_STREQ("", platform0().version);
    EXPECT_EQ((std::vector<std::string>{std::string(127, 'e'), "cl_khr_icd", "last"}), names(platform0().extensions));
}

// Each row makes one call fail with the given status and lists what the catalogue still holds. For
// example, the 0x903 row expects only the vendor to be empty, and the 0x904 row expects only the
// platform extensions to be missing. A sequence status lets the first call through and fails the
// second.
TEST_F(OpenCLCatalogueTest, EachFailingCallLeavesOnlyItsOwnValues) {
    struct Case {
        const char* key;
        json status;
        bool result;
        const char* platformName;
        const char* vendor;
        unsigned extensions;                            // of the platform
        unsigned devices;
        const char* deviceName;                         // of device 0
        unsigned computeUnits;
        unsigned deviceExtensions;
        unsigned nvMajor;
    };
    const Case cases[] = {
        {"clGetPlatformIDs", -1, false, nullptr, nullptr, 0, 0, nullptr, 0, 0, 0},
        {"clGetPlatformIDs", {{"sequence", {0, -5}}}, true, "", "", 0, 0, nullptr, 0, 0, 0},
        {"clGetPlatformInfo.0x903", -5, true, "KOVA Sim Platform", "", 2, 3, "GeForce GTX 980", 16, 2, 5},
        {"clGetPlatformInfo.0x904", -30, true, "KOVA Sim Platform", "NVIDIA Corporation", 0, 3, "GeForce GTX 980",
         16, 2, 5},
        {"clGetDeviceIDs", -1, true, "KOVA Sim Platform", "NVIDIA Corporation", 2, 0, nullptr, 0, 0, 0},
        {"clGetDeviceIDs", {{"sequence", {0, -5}}}, true, "KOVA Sim Platform", "NVIDIA Corporation", 2, 3, "", 0, 0,
         0},
        {"clGetDeviceInfo.0x102B", -30, true, "KOVA Sim Platform", "NVIDIA Corporation", 2, 3, "", 16, 2, 5},
        {"clGetDeviceInfo.0x1002", -30, true, "KOVA Sim Platform", "NVIDIA Corporation", 2, 3, "GeForce GTX 980", 0,
         2, 5},
        {"clGetDeviceInfo.0x1030", -30, true, "KOVA Sim Platform", "NVIDIA Corporation", 2, 3, "GeForce GTX 980",
         16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.status.dump());
        json scenario = baseScenario();
        // Only one status key is set per row, so every other call answers as in baseScenario.
        scenario["status"] = {{c.key, c.status}};
        EXPECT_EQ(c.result, init(scenario));
        if (!c.platformName) {
            EXPECT_EQ(0u, Probix::getNumOpenCLPlatforms());
            continue;
        }
        ASSERT_EQ(1u, Probix::getNumOpenCLPlatforms());
        const OpenCLPlatformInfo& p = platform0();
        EXPECT_STREQ(c.platformName, p.name);
        EXPECT_STREQ(c.vendor, p.vendor);
        EXPECT_EQ(c.extensions, p.extensions.getCount());
        ASSERT_EQ(c.devices, Probix::getNumOpenCLDevices(0));
        if (c.deviceName) {
            EXPECT_STREQ(c.deviceName, p.devices[0].name);
            EXPECT_EQ(c.computeUnits, p.devices[0].computeUnits);
            // Device 0 runs at 1000 MHz, so power is units x 1000; the row where the unit count
            // fails expects 0 x 1000 = 0.
            EXPECT_EQ(c.computeUnits * 1000u, p.devices[0].computePower);
            EXPECT_EQ(c.deviceExtensions, p.devices[0].extensions.getCount());
            EXPECT_EQ(c.nvMajor, p.devices[0].nvComputeCapabilityMajor);
        }
        Probix::OpenCL_Release();
    }
}

// Covers a trailing blank, no trailing blank, empty text, and blanks on both sides.
TEST(OpenCLExtensionList, SplitsOnBlanksAndKeepsTheLastName) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a b ", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"", {}},
        {"  a  ", {"a"}},
    };
    for (const Case& c : cases) {
        PtrList list;
        splitExtensionList(c.text, list);
        EXPECT_EQ(c.names, names(list)) << '"' << c.text << '"';
        freeExtensionList(list);
    }
}

// --- the runtime Wine gives a 64-bit process ---------------------------------

#ifdef _WIN64
template <typename Fn>
Fn entry(HMODULE module, const char* name) {
    // GetProcAddress returns FARPROC; going through void* converts it to the typed function
    // pointer, and a missing name stays null.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The buffer is zeroed and one byte shorter than given, so the text always ends in a terminator
// even when the query fails or fills it. The result is cut to 127 characters, the same width as a
// catalogue text field.
std::string deviceText(PFN_clGetDeviceInfo info, cl_device_id id, cl_device_info param) {
    char text[1024] = {};
    info(id, param, sizeof text - 1, text, nullptr);
    return std::string(text).substr(0, 127);
}

template <typename T>
T deviceValue(PFN_clGetDeviceInfo info, cl_device_id id, cl_device_info param) {
    T value = 0;
    info(id, param, sizeof value, &value, nullptr);
    return value;
}

// Queries the runtime independently and compares the answers with the catalogue. The test is
// skipped when Wine gives no runtime or the runtime lists no platform.
TEST(OpenCLCatalogueOnTheRealRuntime, ListsExactlyWhatTheRuntimeReports) {
    HMODULE runtime = LoadLibraryA("OpenCL.dll");
    if (!runtime)
        GTEST_SKIP() << "no OpenCL runtime in this Wine";
    auto platformIds = entry<PFN_clGetPlatformIDs>(runtime, "clGetPlatformIDs");
    auto deviceIds = entry<PFN_clGetDeviceIDs>(runtime, "clGetDeviceIDs");
    auto deviceInfo = entry<PFN_clGetDeviceInfo>(runtime, "clGetDeviceInfo");
    ASSERT_TRUE(platformIds && deviceIds && deviceInfo);
    cl_uint numPlatforms = 0;
    if (platformIds(0, nullptr, &numPlatforms) != ClStatus_Success || numPlatforms == 0) {
        FreeLibrary(runtime);
        GTEST_SKIP() << "the OpenCL runtime lists no platform";
    }

    // The test keeps its own handle to the runtime open while Init loads and frees it, so the
    // entry points fetched above stay valid.
    ASSERT_TRUE(Probix::OpenCL_Init());
    ASSERT_EQ(numPlatforms, Probix::getNumOpenCLPlatforms());
    std::vector<cl_platform_id> platforms(numPlatforms);
    platformIds(numPlatforms, platforms.data(), nullptr);
    unsigned devicesSeen = 0;
    for (cl_uint p = 0; p < numPlatforms; ++p) {
        cl_uint numDevices = 0;
        deviceIds(platforms[p], ClDeviceType_All, 0, nullptr, &numDevices);
        // The count comes from the same ClDeviceType_All query, so the catalogue must list every
        // device type.
        ASSERT_EQ(numDevices, Probix::getNumOpenCLDevices(static_cast<int>(p)));
        std::vector<cl_device_id> devices(numDevices);
        if (numDevices)
            deviceIds(platforms[p], ClDeviceType_All, numDevices, devices.data(), nullptr);
        for (cl_uint d = 0; d < numDevices; ++d, ++devicesSeen) {
            SCOPED_TRACE(deviceText(deviceInfo, devices[d], ClDevice_Name));
            const OpenCLDeviceInfo& record = g_probix.openCLPlatforms[p].devices[d];
            EXPECT_EQ(deviceText(deviceInfo, devices[d], ClDevice_Name), record.name);
            EXPECT_EQ(deviceText(deviceInfo, devices[d], ClDevice_Version), record.version);
            EXPECT_EQ(deviceValue<cl_ulong>(deviceInfo, devices[d], ClDevice_Type), record.type);
            EXPECT_EQ(deviceValue<cl_uint>(deviceInfo, devices[d], ClDevice_MaxComputeUnits), record.computeUnits);
            EXPECT_EQ(deviceValue<cl_uint>(deviceInfo, devices[d], ClDevice_MaxClockFrequency), record.maxClockMHz);
            EXPECT_EQ(deviceValue<cl_ulong>(deviceInfo, devices[d], ClDevice_GlobalMemSize), record.globalMemSize);
            EXPECT_EQ(deviceValue<cl_ulong>(deviceInfo, devices[d], ClDevice_MaxMemAllocSize), record.maxMemAllocSize);
            EXPECT_EQ(deviceValue<cl_ulong>(deviceInfo, devices[d], ClDevice_LocalMemSize), record.localMemSize);
            // The runtime writes a size_t; the record stores it in 32 bits, so the comparison
            // holds while the value fits.
            EXPECT_EQ(deviceValue<size_t>(deviceInfo, devices[d], ClDevice_MaxWorkGroupSize), record.maxWorkGroupSize);
        }
    }
    // Fails if every platform listed no devices, so the loop must actually have compared at least
    // one device.
    EXPECT_GT(devicesSeen, 0u);
    FreeLibrary(runtime);
}
#endif

}  // namespace

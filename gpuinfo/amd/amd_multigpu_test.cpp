// The multi-GPU adapter count through the display driver's private escape,
// on both paths, with the driver faked behind the platform table.
#include "amd_multigpu.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "gpuinfo_platform.h"

namespace {

// What the faked system and driver do, and what they saw.
struct FakeDriver {
    // The defaults describe a Vista-or-later system where every call succeeds and the driver
    // answers 2. Each case changes only what it tests.
    DWORD osMajor = 6;
    bool hasDisplayDC = true;
    // Compared by name in both fakeLoadLibrary and fakeGetProcAddress, so one field can remove
    // either a library or an export.
    const char* missing = "";                       // a library or export that is not there
    LONG openResult = 0;                            // NTSTATUS of D3DKMTOpenAdapterFromHdc
    LONG kernelEscapeResult = 0;                    // NTSTATUS of D3DKMTEscape
    int xpEscapeResult = 1;                         // ExtEscape's answer
    DWORD replyCount = 2;                           // output word 1
    bool endlessNonPrimaryList = false;             // the display list repeats a secondary device
    // Seen:
    bool requestWellFormed = false;
    std::string dcDevice;
    // Loads and creations add one, frees and deletions take one away. Every run must end at 0.
    int librariesHeld = 0;
    int dcsHeld = 0;
    DWORD displayCalls = 0;
};

// Where a faked endless list gives up, so that a loop without a bound of
// its own still ends and the test can count its calls.
const DWORD kEndlessListGuard = 100000;

// A global because the platform table holds plain function pointers with no context argument.
FakeDriver g_driver;

const UINT kAdapterHandle = 77;
// Dummy module handles that are never dereferenced; fakeGetProcAddress ignores the handle and goes
// by name.
HMODULE const kUser32 = reinterpret_cast<HMODULE>(0x1000);
HMODULE const kGdi32 = reinterpret_cast<HMODULE>(0x2000);

// Repeats the six words and the 80-byte size as literals, so a change to the constants in the code
// under test shows up here.
bool requestIsWellFormed(const unsigned char* request) {
    const DWORD expected[6] = {16, 0x400134, 0, 0, 64, 1};
    static const unsigned char zeros[80] = {};
    return std::memcmp(request, expected, sizeof expected) == 0 &&
           std::memcmp(request + sizeof expected, zeros, 80 - sizeof expected) == 0;
}

DWORD word(const unsigned char* bytes, unsigned offset) {
    DWORD value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

void fakeVersion(GpuInfoVersion* version) {
    std::memset(version, 0, sizeof *version);
    version->present = true;
    version->major = g_driver.osMajor;
}

HMODULE fakeLoadLibrary(const char* name) {
    if (std::strcmp(name, g_driver.missing) == 0)
        return nullptr;
    HMODULE module = std::strcmp(name, "user32.dll") == 0  ? kUser32
                     : std::strcmp(name, "gdi32.dll") == 0 ? kGdi32
                                                           : nullptr;
    if (module)
        ++g_driver.librariesHeld;
    return module;
}

BOOL fakeFreeLibrary(HMODULE) {
    --g_driver.librariesHeld;
    return TRUE;
}

// In the normal list, index 0 is secondary and index 1 is the primary DISPLAY2. The code must walk
// past a non-primary first entry to reach it.
BOOL WINAPI fakeEnumDisplayDevices(LPCSTR, DWORD index, PDISPLAY_DEVICEA device, DWORD) {
    ++g_driver.displayCalls;
    if (g_driver.endlessNonPrimaryList) {
        if (index >= kEndlessListGuard)
            return FALSE;
        std::strcpy(device->DeviceName, "\\\\.\\DISPLAY1");
        device->StateFlags = 0;
        return TRUE;
    }
    if (index > 1)
        return FALSE;
    std::strcpy(device->DeviceName, index == 0 ? "\\\\.\\DISPLAY1" : "\\\\.\\DISPLAY2");
    device->StateFlags = index == 1 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0;
    return TRUE;
}

struct OpenAdapter {
    HDC hdc;
    UINT adapter;
    LUID luid;
    UINT source;
};

// The handle is written even when the result is a failure; the code under test copies it only on
// success.
LONG APIENTRY fakeOpenAdapterFromHdc(void* data) {
    static_cast<OpenAdapter*>(data)->adapter = kAdapterHandle;
    return g_driver.openResult;
}

struct KernelEscape {
    UINT adapter;
    UINT device;
    UINT type;
    UINT flags;
    void* data;
    UINT size;
    UINT context;
};

// Checks every header word and offset against literal numbers. It then writes the count at 220
// (reply start 216 + 4) even when returning failure, so the failure cases show that a refused
// escape is not read.
LONG APIENTRY fakeKernelEscape(void* data) {
    KernelEscape* escape = static_cast<KernelEscape*>(data);
    unsigned char* block = static_cast<unsigned char*>(escape->data);
    g_driver.requestWellFormed =
        escape->adapter == kAdapterHandle && escape->device == 0 && escape->type == 0 &&
        escape->size == 536 && word(block, 0) == 128 && word(block, 4) == 0x10000 &&
        word(block, 8) == 0x3000003 && word(block, 128) == 80 && requestIsWellFormed(block + 132) &&
        word(block, 212) == 320 && word(block, 216) == 320;
    std::memcpy(block + 220, &g_driver.replyCount, 4);
    return g_driver.kernelEscapeResult;
}

FARPROC fakeGetProcAddress(HMODULE, const char* name) {
    if (std::strcmp(name, g_driver.missing) == 0)
        return nullptr;
    void* fn = nullptr;
    if (std::strcmp(name, "EnumDisplayDevicesA") == 0)
        fn = reinterpret_cast<void*>(fakeEnumDisplayDevices);
    else if (std::strcmp(name, "D3DKMTOpenAdapterFromHdc") == 0)
        fn = reinterpret_cast<void*>(fakeOpenAdapterFromHdc);
    else if (std::strcmp(name, "D3DKMTEscape") == 0)
        fn = reinterpret_cast<void*>(fakeKernelEscape);
    return reinterpret_cast<FARPROC>(fn);
}

// The first argument is recorded: "DISPLAY" on the pre-Vista path, the primary's device name on
// the Vista path.
HDC fakeCreateDC(const char* driver, const char* device) {
    if (!g_driver.hasDisplayDC)
        return nullptr;
    g_driver.dcDevice = driver ? driver : device ? device : "";
    ++g_driver.dcsHeld;
    return reinterpret_cast<HDC>(0x3000);
}

BOOL fakeDeleteDC(HDC) {
    --g_driver.dcsHeld;
    return TRUE;
}

// The count is written at out + 4 whatever the answer. The results 0 and -1 must still end as 1.
int fakeExtEscape(HDC, int code, int inSize, const char* in, int outSize, char* out) {
    g_driver.requestWellFormed = code == 0x7306 && inSize == 80 && outSize == 320 &&
                                 requestIsWellFormed(reinterpret_cast<const unsigned char*>(in));
    std::memcpy(out + 4, &g_driver.replyCount, 4);
    return g_driver.xpEscapeResult;
}

GpuInfoPlatform fakePlatform() {
    GpuInfoPlatform platform = gpuInfoWin32Platform();
    platform.getVersionEx = fakeVersion;
    platform.loadLibrary = fakeLoadLibrary;
    platform.freeLibrary = fakeFreeLibrary;
    platform.getProcAddress = fakeGetProcAddress;
    platform.createDC = fakeCreateDC;
    platform.deleteDC = fakeDeleteDC;
    platform.extEscape = fakeExtEscape;
    return platform;
}

struct Case {
    const char* what;
    FakeDriver driver;
    int expectedCount;
};

FakeDriver driver(DWORD osMajor) {
    FakeDriver d;
    d.osMajor = osMajor;
    return d;
}

// A driver for the given OS major version, adjusted in place by the lambda before it is returned.
template <typename Change>
FakeDriver driver(DWORD osMajor, Change change) {
    FakeDriver d = driver(osMajor);
    change(d);
    return d;
}

class AmdMultiGpuTest : public ::testing::TestWithParam<Case> {
protected:
    GpuInfoPlatform platform = fakePlatform();
    GpuInfoPlatformOverride platformOverride{platform};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Whatever the count, no library or device context may stay held. The request is checked only when
// a count above 1 proves the escape was reached and read.
TEST_P(AmdMultiGpuTest, CountsTheBoardsAdaptersOrAnswersOne) {
    g_driver = GetParam().driver;
    EXPECT_EQ(AtiMultiGPUAdapters(), GetParam().expectedCount);
    EXPECT_EQ(g_driver.librariesHeld, 0) << "every library loaded is freed";
    EXPECT_EQ(g_driver.dcsHeld, 0) << "every device context is deleted";
    if (GetParam().expectedCount > 1) {
        EXPECT_TRUE(g_driver.requestWellFormed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AmdMultiGpuTest,
    ::testing::Values(
        Case{"Vista: two adapters", driver(6), 2},
        Case{"Vista: the driver answers 0", driver(6, [](FakeDriver& d) { d.replyCount = 0; }), 1},
        Case{"Vista: nonsense count is bounded",
             driver(6, [](FakeDriver& d) { d.replyCount = 100000; }), 16},
        Case{"Vista: escape refused", driver(6, [](FakeDriver& d) { d.kernelEscapeResult = -1; }),
             1},
        Case{"Vista: no primary adapter handle",
             driver(6, [](FakeDriver& d) { d.openResult = -1; }), 1},
        Case{"Vista: no device context", driver(6, [](FakeDriver& d) { d.hasDisplayDC = false; }),
             1},
        Case{"Vista: no user32", driver(6, [](FakeDriver& d) { d.missing = "user32.dll"; }), 1},
        Case{"Vista: no gdi32", driver(6, [](FakeDriver& d) { d.missing = "gdi32.dll"; }), 1},
        Case{"Vista: no EnumDisplayDevicesA",
             driver(6, [](FakeDriver& d) { d.missing = "EnumDisplayDevicesA"; }), 1},
        Case{"Vista: no D3DKMTEscape", driver(6, [](FakeDriver& d) { d.missing = "D3DKMTEscape"; }),
             1},
        Case{"Vista: no D3DKMTOpenAdapterFromHdc",
             driver(6, [](FakeDriver& d) { d.missing = "D3DKMTOpenAdapterFromHdc"; }), 1},
        // ExtEscape answers above 0 on success.
        Case{"XP: two adapters", driver(5), 2},
        Case{"XP: escape not implemented", driver(5, [](FakeDriver& d) { d.xpEscapeResult = 0; }),
             1},
        Case{"XP: escape error", driver(5, [](FakeDriver& d) { d.xpEscapeResult = -1; }), 1},
        Case{"XP: the driver answers 0", driver(5, [](FakeDriver& d) { d.replyCount = 0; }), 1},
        Case{"XP: no display device context",
             driver(5, [](FakeDriver& d) { d.hasDisplayDC = false; }), 1}));

// DISPLAY2 is the entry carrying the primary flag, so the device context and kernel handle must
// come from it and not from index 0.
TEST(AmdMultiGpu, KernelEscapeGoesToThePrimaryDisplay) {
    GpuInfoPlatform platform = fakePlatform();
    GpuInfoPlatformOverride platformOverride(platform);
    g_driver = driver(6);
    ASSERT_EQ(AtiMultiGPUAdapters(), 2);
    EXPECT_EQ(g_driver.dcDevice, "\\\\.\\DISPLAY2");
}

// The direct call must give up after exactly 25 enumeration calls, long before the fake's guard.
// Through AtiMultiGPUAdapters the result is 1, with everything released.
TEST(AmdMultiGpu, DisplayListRepeatingASecondaryDeviceEndsTheQuery) {
    GpuInfoPlatform platform = fakePlatform();
    GpuInfoPlatformOverride platformOverride(platform);
    g_driver = driver(6, [](FakeDriver& d) { d.endlessNonPrimaryList = true; });
    int count = -1;
    EXPECT_FALSE(queryMultiGPUAdaptersVista(&count));
    EXPECT_EQ(g_driver.displayCalls, 25u);
    g_driver = driver(6, [](FakeDriver& d) { d.endlessNonPrimaryList = true; });
    EXPECT_EQ(AtiMultiGPUAdapters(), 1);
    EXPECT_LE(g_driver.displayCalls, 25u);
    EXPECT_EQ(g_driver.librariesHeld, 0);
    EXPECT_EQ(g_driver.dcsHeld, 0);
}

// Uses the real platform table with no override, so any machine must answer between 1 and
// AmdMultiGpu_MaxAdapters, because every failure gives 1.
TEST(AmdMultiGpu, RealDisplayDriverAnswersAtLeastOne) {
    // The kernel-mode calls with the system's own gdi32: the records handed
    // over must have the layout the system expects.
    EXPECT_GE(AtiMultiGPUAdapters(), 1);
    EXPECT_LE(AtiMultiGPUAdapters(), AmdMultiGpu_MaxAdapters);
}

}  // namespace

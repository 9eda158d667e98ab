#include "fake_machine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Every fake function dereferences this, so they may be called only while a FakeMachine exists.
FakeMachine* g_machine = nullptr;

// Used for registry paths only; value names are looked up exactly as given.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

BOOL fakeEnumDisplayDevices(DWORD index, DISPLAY_DEVICEA* device) {
    const std::vector<DISPLAY_DEVICEA>& displays = g_machine->displays;
    // Records the highest index asked for, so tests can see where enumeration stopped.
    g_machine->highestDisplayIndex = std::max(g_machine->highestDisplayIndex, index);
    if (index < displays.size()) {
        *device = displays[index];
        return TRUE;
    }
    // With repeatLastDisplay set, indexes past the end keep returning the last display until
    // kEndlessDisplayGuard.
    if (!g_machine->repeatLastDisplay || displays.empty() || index >= FakeMachine::kEndlessDisplayGuard)
        return FALSE;
    *device = displays.back();
    return TRUE;
}

// Only HKEY_LOCAL_MACHINE paths that have values succeed. Each open appends a new entry, even for
// the same path, so the first handle is 1 and the second is 2.
LONG fakeRegOpenKey(HKEY root, const char* subKey, HKEY* key) {
    if (root != HKEY_LOCAL_MACHINE || !g_machine->registry.count(lower(subKey)))
        return ERROR_FILE_NOT_FOUND;
    g_machine->openKeys.push_back(lower(subKey));
    ++g_machine->openKeyCount;
    *key = reinterpret_cast<HKEY>(static_cast<uintptr_t>(g_machine->openKeys.size()));
    return ERROR_SUCCESS;
}

LONG fakeRegQueryValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
    // A null handle wraps to a huge index and is rejected as invalid.
    const size_t index = reinterpret_cast<uintptr_t>(key) - 1;
    if (index >= g_machine->openKeys.size())
        return ERROR_INVALID_HANDLE;
    auto& values = g_machine->registry[g_machine->openKeys[index]];
    auto found = values.find(name);
    if (found == values.end())
        return ERROR_FILE_NOT_FOUND;
    const FakeRegistryValue& value = found->second;
    if (type)
        *type = value.type;
    // As with the real call, the type is reported even when the data does not fit; the required
    // size comes back with ERROR_MORE_DATA and data is left alone.
    if (value.data.size() > *size) {
        *size = static_cast<DWORD>(value.data.size());
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, value.data.data(), value.data.size());
    *size = static_cast<DWORD>(value.data.size());
    return ERROR_SUCCESS;
}

LONG fakeRegCloseKey(HKEY) {
    // Only the counter changes; the openKeys entry stays, so the handle still resolves after
    // closing.
    --g_machine->openKeyCount;
    return ERROR_SUCCESS;
}

bool fakeHasCpuid() { return g_machine->hasCpuid; }

void fakeCpuid(std::uint32_t leaf, std::uint32_t regs[4]) {
    // A leaf that was never set reads as four zeros.
    auto found = g_machine->cpuidLeaves.find(leaf);
    for (int k = 0; k < 4; ++k)
        regs[k] = found == g_machine->cpuidLeaves.end() ? 0 : found->second[k];
}

std::uint64_t fakeTotalPhysicalMemory() { return g_machine->memoryBytes; }
DWORD fakeNumberOfProcessors() { return g_machine->processors; }
void fakeGetVersionEx(GpuInfoVersion* version) { *version = g_machine->versionEx; }
void fakeRtlGetVersion(GpuInfoVersion* version) { *version = g_machine->rtlVersion; }
int fakeProcessBits() { return g_machine->processBits; }
bool fakeIsWow64() { return g_machine->wow64; }
// Only SM_SERVERR2 can be configured; every other metric reads 0.
int fakeGetSystemMetrics(int index) { return index == SM_SERVERR2 ? g_machine->serverR2Metric : 0; }

// No driver library exists on a fake machine.
HMODULE fakeLoadLibrary(const char*) { return nullptr; }
FARPROC fakeGetProcAddress(HMODULE, const char*) { return nullptr; }
BOOL fakeFreeLibrary(HMODULE) { return FALSE; }
HDC fakeCreateDC(const char*, const char*) { return nullptr; }
int fakeExtEscape(HDC, int, int, const char*, int, char*) { return -1; }
BOOL fakeDeleteDC(HDC) { return FALSE; }

// Positional initialisation: the order must match the member order of GpuInfoPlatform.
const GpuInfoPlatform kFakePlatform = {
    fakeEnumDisplayDevices, fakeRegOpenKey,      fakeRegQueryValue,
    fakeRegCloseKey,        fakeHasCpuid,        fakeCpuid,
    fakeTotalPhysicalMemory, fakeNumberOfProcessors, fakeGetVersionEx,
    fakeRtlGetVersion,      fakeProcessBits,     fakeIsWow64,
    fakeGetSystemMetrics,
    fakeLoadLibrary,        fakeGetProcAddress,  fakeFreeLibrary,
    fakeCreateDC,           fakeExtEscape,       fakeDeleteDC,
};

}  // namespace

// Both version records default to NT 6.1 build 7601 with Service Pack 1, as a workstation. The
// override is installed only after g_machine points here.
FakeMachine::FakeMachine() {
    versionEx = version(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1", VER_NT_WORKSTATION);
    rtlVersion = versionEx;
    g_machine = this;
    override_ = new GpuInfoPlatformOverride(kFakePlatform);
}

FakeMachine::~FakeMachine() {
    delete override_;
    g_machine = nullptr;
}

GpuInfoVersion FakeMachine::version(DWORD platform, DWORD major, DWORD minor, DWORD build,
                                    const char* servicePack, BYTE productType) {
    // The record is zeroed and strncpy copies at most size - 1 bytes, so the service pack string
    // always ends with a terminator.
    GpuInfoVersion v = {};
    v.present = true;
    v.platformId = platform;
    v.major = major;
    v.minor = minor;
    v.build = build;
    std::strncpy(v.servicePack, servicePack, sizeof v.servicePack - 1);
    v.productType = productType;
    return v;
}

void FakeMachine::addDisplay(const char* deviceId, const char* deviceString, const char* deviceName,
                             const char* deviceKey) {
    DISPLAY_DEVICEA device = {};
    // cb holds the structure size, and each string is cut to its field size minus one, leaving the
    // zeroed last byte as terminator.
    device.cb = sizeof device;
    std::strncpy(device.DeviceID, deviceId, sizeof device.DeviceID - 1);
    std::strncpy(device.DeviceString, deviceString, sizeof device.DeviceString - 1);
    std::strncpy(device.DeviceName, deviceName, sizeof device.DeviceName - 1);
    std::strncpy(device.DeviceKey, deviceKey, sizeof device.DeviceKey - 1);
    displays.push_back(device);
}

void FakeMachine::setString(const std::string& path, const std::string& name,
                            const std::string& value) {
    FakeRegistryValue v{REG_SZ, std::vector<BYTE>(value.begin(), value.end())};
    // The stored REG_SZ data includes its terminator, so the reported size is the length plus one.
    v.data.push_back(0);
    registry[lower(path)][name] = v;
}

void FakeMachine::setUtf16Binary(const std::string& path, const std::string& name,
                                 const std::string& value) {
    FakeRegistryValue v{REG_BINARY, {}};
    // Each character is followed by a zero byte, and two zero bytes end the text, so "AB" is
    // stored as A,0,B,0,0,0; copyNonZeroBytes reads it back as "AB".
    for (char c : value) {
        v.data.push_back(static_cast<BYTE>(c));
        v.data.push_back(0);
    }
    v.data.push_back(0);
    v.data.push_back(0);
    registry[lower(path)][name] = v;
}

void FakeMachine::setDword(const std::string& path, const std::string& name, std::uint32_t value) {
    // Stored in host byte order at exactly 4 bytes, the only size readRegistryU32 accepts.
    FakeRegistryValue v{REG_DWORD, std::vector<BYTE>(4)};
    std::memcpy(v.data.data(), &value, 4);
    registry[lower(path)][name] = v;
}

void FakeMachine::setQword(const std::string& path, const std::string& name, std::uint64_t value) {
    FakeRegistryValue v{REG_QWORD, std::vector<BYTE>(8)};
    std::memcpy(v.data.data(), &value, 8);
    registry[lower(path)][name] = v;
}

void FakeMachine::setCpuid(std::uint32_t leaf, std::uint32_t eax, std::uint32_t ebx,
                           std::uint32_t ecx, std::uint32_t edx) {
    // Replaces any registers set earlier for this leaf.
    cpuidLeaves[leaf] = {eax, ebx, ecx, edx};
}

// Copies whatever table is current when constructed, so building it after a FakeMachine keeps the
// fake registry while real driver libraries can be loaded.
RealDriverFiles::RealDriverFiles() : table(gpuInfoPlatform()) {
    table.loadLibrary = gpuInfoWin32Platform().loadLibrary;
    table.getProcAddress = gpuInfoWin32Platform().getProcAddress;
    table.freeLibrary = gpuInfoWin32Platform().freeLibrary;
    override_.reset(new GpuInfoPlatformOverride(table));
}

RealDriverFiles::~RealDriverFiles() = default;

/*
 * Asks the display driver how many adapters an AMD multi-GPU board has. AtiMultiGPUAdapters picks
 * the path by OS major version. The pre-Vista path opens a "DISPLAY" device context and sends an
 * 80-byte request through ExtEscape. The Vista path finds the primary display device, opens its
 * kernel adapter handle from a device context, and sends the same request inside a 536-byte block
 * through D3DKMTEscape. Both paths read the count from the second word of the reply and cap it at
 * AmdMultiGpu_MaxAdapters. Every library and device context taken is released before return, and
 * any failure or non-positive count ends as 1.
 */
#include "amd_multigpu.h"

#include <cstdio>
#include <cstring>

#include "gpuinfo_platform.h"
#include "hardware_caps.h"

namespace {

// The driver's private request: "how many adapters does this board have".
enum {
    kRequestSize = 80,
    kReplySize = 320,
    kXpEscapeCode = 0x7306,
    // Kernel escape block: a header of 32 words, the sized request, the sized reply.
    kBlockHeaderSize = 128,
    // Layout of the kernel block: header bytes 0..127, request size word at 128 and request bytes
    // 132..211, reply size word at 212 and reply bytes 216..535.
    kBlockRequestAt = kBlockHeaderSize,                 // size word, then the request
    kBlockReplyAt = kBlockRequestAt + 4 + kRequestSize, // size word, then the reply
    kBlockSize = kBlockReplyAt + 4 + kReplySize,
    kPrimaryDeviceFlag = 4                          // DISPLAY_DEVICE_PRIMARY_DEVICE
};
static_assert(kBlockReplyAt == 212 && kBlockSize == 536, "kernel escape block layout");

// The six leading words of the request. fillRequest zero-fills the remaining 56 bytes of the 80,
// and both paths send this same request.
const DWORD kRequestWords[6] = {16, 0x400134, 0, 0, 64, 1};

void fillRequest(unsigned char* request) {
    std::memset(request, 0, kRequestSize);
    std::memcpy(request, kRequestWords, sizeof kRequestWords);
}

// Reading through memcpy allows any byte offset into a plain byte buffer, whatever its alignment.
DWORD wordAt(const unsigned char* bytes, unsigned offset) {
    DWORD value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

void putWord(unsigned char* bytes, unsigned offset, DWORD value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

// The public layouts of the two kernel-mode calls (d3dkmthk.h).
struct OpenAdapterFromHdc {
    HDC hdc;
    UINT adapter;
    LUID adapterLuid;
    UINT vidPnSourceId;
};

struct KernelEscape {
    UINT adapter;
    UINT device;
    UINT type;                                      // 0: driver private
    UINT flags;
    void* privateData;
    UINT privateDataSize;
    UINT context;
};

typedef BOOL(WINAPI* EnumDisplayDevicesFn)(LPCSTR, DWORD, PDISPLAY_DEVICEA, DWORD);
typedef LONG(APIENTRY* OpenAdapterFromHdcFn)(void*);
typedef LONG(APIENTRY* KernelEscapeFn)(void*);

// The cast goes through void* to turn the platform table's FARPROC into the typed pointer. A
// missing export stays null, and the caller checks for that.
template <typename Fn>
Fn procAddress(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(gpuInfoPlatform().getProcAddress(module, name)));
}

void say(const char* text) { std::fputs(text, stdout); }

// Only the upper end is capped: 100000 becomes 16 and 2 stays 2. A raw word that reads as zero or
// negative passes through, and AtiMultiGPUAdapters then answers 1.
int boundedCount(DWORD raw) {
    const int count = static_cast<int>(raw);
    return count > AmdMultiGpu_MaxAdapters ? AmdMultiGpu_MaxAdapters : count;
}

}  // namespace

// The record is zeroed first, so a getVersionEx that writes nothing leaves present false and the
// pre-Vista path is taken. Major 6 and above counts as Vista or later; 5.1 does not.
bool isWindowsVistaOrLater() {
    GpuInfoVersion version;
    std::memset(&version, 0, sizeof version);
    gpuInfoPlatform().getVersionEx(&version);
    return version.present && version.major > 5;
}

// Examples: a path answering 2 gives 2, a path answering 0 gives 1, and a failed path gives 1, so
// the result is always at least 1.
int AtiMultiGPUAdapters() {
    int count = 0;
    const bool answered = isWindowsVistaOrLater() ? queryMultiGPUAdaptersVista(&count)
                                                  : queryMultiGPUAdaptersXP(&count);
    return answered && count > 0 ? count : 1;
}

bool queryMultiGPUAdaptersXP(int* count) {
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    unsigned char request[kRequestSize];
    // The reply is zeroed so that a driver writing nothing leaves a count of 0, which the caller
    // turns into 1.
    unsigned char reply[kReplySize] = {};
    fillRequest(request);
    HDC dc = platform.createDC("DISPLAY", nullptr);
    if (!dc)
        return false;
    const int result =
        platform.extEscape(dc, kXpEscapeCode, kRequestSize, reinterpret_cast<const char*>(request),
                           kReplySize, reinterpret_cast<char*>(reply));
    // The device context is deleted before the result is checked, so no return path keeps it.
    platform.deleteDC(dc);
    // NOTE: ExtEscape answers above 0 on success, 0 when the escape is not
    // implemented and below 0 on error.
    if (result <= 0)
        return false;
    *count = boundedCount(wordAt(reply, 4));
    return true;
}

// Walks the display devices by index until one carries the primary flag. The loop stops before the
// next memset, so device still holds the primary's record when the loop ends.
bool getPrimaryAdapterHandle(EnumDisplayDevicesFn enumDisplayDevices,
                             OpenAdapterFromHdcFn openAdapterFromHdc, UINT* adapter) {
    DISPLAY_DEVICEA device;
    bool found = false;
    // NOTE: bounded by the index as the display-adapter rows are: a list
    // that keeps repeating a device that is not the primary one would
    // otherwise never end.
    for (DWORD index = 0; !found && index < HardwareCaps_MaxDisplayAdapters; ++index) {
        std::memset(&device, 0, sizeof device);
        // cb must hold the record size before each call, and the memset above clears the previous
        // entry's data.
        device.cb = sizeof device;
        if (!enumDisplayDevices(nullptr, index, &device, 0))
            break;
        found = (device.StateFlags & kPrimaryDeviceFlag) != 0;
    }
    if (!found)
        return false;
    // Forces a terminator in case the driver filled the whole name, since the name is passed on as
    // a C string.
    device.DeviceName[sizeof device.DeviceName - 1] = '\0';
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    HDC dc = platform.createDC(device.DeviceName, nullptr);
    if (!dc)
        return false;
    OpenAdapterFromHdc open;
    std::memset(&open, 0, sizeof open);
    open.hdc = dc;
    // Only hdc is input. A non-negative status means success, and only then is the adapter handle
    // copied out. The device context is deleted either way.
    const bool opened = openAdapterFromHdc(&open) >= 0;
    platform.deleteDC(dc);
    if (opened)
        *adapter = open.adapter;
    return opened;
}

// Libraries are loaded in order (user32, then gdi32) and freed in reverse. Each early exit frees
// only what it already loaded, so nothing stays held on any return.
bool queryMultiGPUAdaptersVista(int* count) {
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    HMODULE user32 = platform.loadLibrary("user32.dll");
    if (!user32) {
        say("ERROR: Could Not Load user32.dll\n");
        return false;
    }
    EnumDisplayDevicesFn enumDisplayDevices =
        procAddress<EnumDisplayDevicesFn>(user32, "EnumDisplayDevicesA");
    if (!enumDisplayDevices) {
        say("ERROR: Could Not Find Required procs in user32.dll\n");
        platform.freeLibrary(user32);
        return false;
    }
    HMODULE gdi32 = platform.loadLibrary("gdi32.dll");
    if (!gdi32) {
        say("ERROR: Could Not Load gdi32.dll\n");
        platform.freeLibrary(user32);
        return false;
    }
    KernelEscapeFn escape = procAddress<KernelEscapeFn>(gdi32, "D3DKMTEscape");
    OpenAdapterFromHdcFn openAdapter =
        procAddress<OpenAdapterFromHdcFn>(gdi32, "D3DKMTOpenAdapterFromHdc");
    bool answered = false;
    UINT adapter = 0;
    if (!escape || !openAdapter) {
        // Prints one header line, then a line for each missing export, so both can be reported in
        // a single run.
        say("ERROR: \n");
        if (!escape)
            say("\tCould Not Find D3DKMTEscape in gdi32.dll\n");
        if (!openAdapter)
            say("\tCould Not Find D3DKMTOpenAdapterFromHdc in gdi32.dll\n");
    } else if (!getPrimaryAdapterHandle(enumDisplayDevices, openAdapter, &adapter)) {
        say("ERROR: Could Not Get Primary Adapter Handle\n");
    } else {
        // Zeroing makes the unwritten header words and the reply area start at 0. The first word
        // of the reply area also receives the reply size, and the count is read from the word
        // after it (offset 220).
        unsigned char block[kBlockSize] = {};
        putWord(block, 0, kBlockHeaderSize);
        putWord(block, 4, 0x10000);
        putWord(block, 8, 0x3000003);
        putWord(block, kBlockRequestAt, kRequestSize);
        fillRequest(block + kBlockRequestAt + 4);
        putWord(block, kBlockReplyAt, kReplySize);
        putWord(block, kBlockReplyAt + 4, kReplySize);
        KernelEscape request;
        std::memset(&request, 0, sizeof request);
        request.adapter = adapter;
        request.privateData = block;
        request.privateDataSize = kBlockSize;
        // A non-negative status counts as success. On failure the block is not read at all.
        if (escape(&request) >= 0) {
            *count = boundedCount(wordAt(block, kBlockReplyAt + 4 + 4));
            answered = true;
        }
    }
    platform.freeLibrary(gdi32);
    platform.freeLibrary(user32);
    return answered;
}

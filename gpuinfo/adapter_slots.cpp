// The monitoring utility's build: each GPU record tied to its own row of the
// display-device list, and its driver details read from that row's registry
// key instead of searching every display device.

#include <cstdio>
#include <cstring>

#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "registry_values.h"

namespace {

// Ids start at -1. If parsing leaves one unset, it matches no wanted vendor or device id other
// than -1, and as a subsystem id it matches only a wanted 0 or -1.
struct RowIds {
    int vendor = -1;
    int device = -1;
    int subVendor = -1;
    int subDevice = -1;
};

RowIds idsOf(const DisplayAdapterEntry& row) {
    RowIds ids;
    HardwareCaps::parsePCIVendorId(row.DeviceID, nullptr, &ids.vendor);
    HardwareCaps::parsePCIDeviceId(row.DeviceID, nullptr, &ids.device);
    HardwareCaps::parsePCISubVendorId(row.DeviceID, nullptr, &ids.subVendor);
    HardwareCaps::parsePCISubDeviceId(row.DeviceID, nullptr, &ids.subDevice);
    return ids;
}

// 0 on either side stands for any subsystem id.
bool subsystemMatches(int wanted, int row) { return wanted == 0 || row == 0 || wanted == row; }

// The memory size: a 32-bit value, or else a 64-bit one under the same name.
void readMemorySize(HKEY key, GpuInfo* record) {
    // Tries the 32-bit read first and the 64-bit one only when that fails; when both fail, the
    // record keeps its earlier size. Dividing by 1048576 gives MiB, so 4 GiB stored as 64 bits
    // reads as 4096.
    std::uint32_t bytes32 = 0;
    std::uint64_t bytes64 = 0;
    if (readRegistryU32(key, "HardwareInformation.MemorySize", &bytes32)) {
        record->memorySizeMB = static_cast<int>(bytes32 / 1048576u);
    } else if (readRegistryU64(key, "HardwareInformation.MemorySize", &bytes64)) {
        const std::uint64_t mb = bytes64 / 1048576u;
        // Sizes beyond 0x7FFFFFFF MiB are clamped to that value so the int cannot wrap.
        record->memorySizeMB = mb > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(mb);
    }
}

void appendOpenGLDriverName(GpuInfo* record) {
    // An empty driver name leaves driverVersion as it was read. Otherwise a space and at most 127
    // characters of the name are appended within the room left, so 14.501.1003.0 gains a space and
    // the name.
    if (record->openGLDriverName[0] == '\0')
        return;
    const size_t used = std::strlen(record->driverVersion);
    std::snprintf(record->driverVersion + used, sizeof record->driverVersion - used, " %.127s",
                  record->openGLDriverName);
}

}  // namespace

void copyAdapterSlot(GpuInfo* record, int slot, const DisplayAdapterEntry& row) {
    record->displaySlot = slot;
    copyText(record->adapterDeviceID, sizeof record->adapterDeviceID, row.DeviceID);
    copyText(record->adapterDeviceName, sizeof record->adapterDeviceName, row.DeviceName);
    copyText(record->adapterDeviceString, sizeof record->adapterDeviceString, row.DeviceString);
    copyText(record->adapterDeviceKey, sizeof record->adapterDeviceKey, row.DeviceKey);
}

// Scans rows in index order and returns the first one whose vendor and device equal the wanted
// ones and whose subsystem ids match, skipping only skipRow. Because only one row is skipped,
// three identical boards read with one skip variable get rows 0, 1 and then 0 again.
int HardwareCaps::findAdapterSlot(int vendor, int device, int subVendor, int subDevice, int skipRow) const {
    for (int k = 0; k < HardwareCaps_MaxDisplayAdapters; ++k) {
        if (k == skipRow)
            continue;
        const RowIds row = idsOf(displayAdapters[k]);
        if (row.vendor == vendor && row.device == device && subsystemMatches(subVendor, row.subVendor) &&
            subsystemMatches(subDevice, row.subDevice))
            return k;
    }
    return HardwareCaps_NoAdapterSlot;
}

// On a match, the record takes the row's texts and *skipRow becomes that row, so the next record
// passed with the same variable skips it. Without a match neither changes, and the driver details
// are still read from whatever key the record already holds; the result of that read is not
// checked.
void HardwareCaps::matchAdapterSlot(GpuInfo* record, int* skipRow) {
    const int slot = findAdapterSlot(static_cast<int>(record->vendorId), static_cast<int>(record->deviceId),
                                     static_cast<int>(record->subVendorId), static_cast<int>(record->subDeviceId),
                                     *skipRow);
    if (slot != HardwareCaps_NoAdapterSlot) {
        copyAdapterSlot(record, slot, displayAdapters[slot]);
        *skipRow = slot;
    }
    _queryGpuDriverInfo(record);
}

bool HardwareCaps::_queryGpuDriverInfo(GpuInfo* record) {
    if (!record)
        return false;
    const char* path = std::strstr(record->adapterDeviceKey, "System");
    if (!path)
        return false;
    RegistryKey key;
    // A key that fails to open returns false before any field is written.
    if (gpuInfoPlatform().regOpenKey(HKEY_LOCAL_MACHINE, path, &key.key) != ERROR_SUCCESS) {
        key.key = nullptr;
        return false;
    }

    RegistryValueBuffer data;
    DWORD type = 0, size = 0;
    if (queryRegistryValue(key.key, "HardwareInformation.BiosString", &type, data, &size))
        copyNonZeroBytes(record->biosString, sizeof record->biosString, data, size);
    readMemorySize(key.key, record);
    readRegistryText(key.key, "DriverVersion", record->driverVersion, 128);
    readRegistryText(key.key, "DriverDate", record->driverDate, sizeof record->driverDate);
    readRegistryText(key.key, "Catalyst_Version", record->catalystVersion, sizeof record->catalystVersion);
    readRegistryText(key.key, "ReleaseVersion", record->releaseVersion, sizeof record->releaseVersion);
    readRegistryHardwareText(key.key, "HardwareInformation.AdapterString", record->adapterString,
                             sizeof record->adapterString);
    readRegistryText(key.key, "OpenGLDriverName", record->openGLDriverName, sizeof record->openGLDriverName);
    // Must follow both the DriverVersion read and the OpenGLDriverName read, since it appends the
    // latter to the former.
    appendOpenGLDriverName(record);
    return true;
}

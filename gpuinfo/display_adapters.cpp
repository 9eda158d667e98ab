// What Windows knows about the graphics adapters: the display-device list,
// the PCI ids in device-id texts, Intel and S3 records, and the driver
// details the display drivers leave in the registry.

#include <windows.h>

#include <cstring>

#include "gpu_db.h"
#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "probix_state.h"
#include "registry_values.h"

namespace {

// Sets id from the group at pos unless the text ends before it.
void parsePrimaryId(const char* text, unsigned pos, bool (*parse)(const char*, HardwareCaps::PciRawChars*, int*),
                    int* id) {
    // The group's four hex digits must lie inside the text. With a SUBSYS position and a text that
    // stops after DEV_xxxx, the parser is never called, so id keeps the -1 the caller set.
    if (std::strlen(text) >= pos + 4)
        parse(text, nullptr, id);
}

#ifndef GPUINFO_MONITOR_BUILD
// NOTE: a guard against a display-device list that never ends; real systems
// list a handful of devices.
const DWORD kMaxDisplayDevices = 1024;

// Bytes become whole megabytes by dividing by 1048576, so a 32-bit 0x80000000 gives 2048. The
// qword is read second and wins when both exist (4 GiB gives 4096). When neither exists,
// memorySizeMB keeps whatever the record already held.
void readMemorySize(HKEY key, GpuInfo* record) {
    std::uint32_t bytes32 = 0;
    if (readRegistryU32(key, "HardwareInformation.MemorySize", &bytes32))
        record->memorySizeMB = static_cast<int>(bytes32 / 1048576u);
    std::uint64_t bytes64 = 0;
    if (readRegistryU64(key, "HardwareInformation.qwMemorySize", &bytes64))
        record->memorySizeMB = static_cast<int>(static_cast<std::uint32_t>(bytes64 / 1048576u));
}

// The display device's key under HKEY_LOCAL_MACHINE: its DeviceKey from "System" on.
const char* deviceKeyPath(const DISPLAY_DEVICEA& device) {
    // strstr yields null when DeviceKey has no "System", and the caller skips such a device. For
    // "\\Registry\\Machine\\System\\CurrentControlSet\\..." it points at
    // "System\\CurrentControlSet\\...", a path relative to the hive.
    return std::strstr(device.DeviceKey, "System");
}

// Only vendor and device are compared, because MatchingDeviceId carries no SUBSYS part. A key
// without that value never matches, and a group that fails to parse stays -1, which converts to
// 0xFFFFFFFF.
bool keyMatchesRecord(HKEY key, const GpuInfo* record) {
    RegistryValueBuffer data;
    DWORD type = 0, size = 0;
    if (!queryRegistryValue(key, "MatchingDeviceId", &type, data, &size))
        return false;
    const char* id = reinterpret_cast<const char*>(data);
    int vendor = -1, device = -1;
    HardwareCaps::parsePCIVendorId(id, nullptr, &vendor);
    HardwareCaps::parsePCIDeviceId(id, nullptr, &device);
    return static_cast<std::uint32_t>(vendor) == record->vendorId &&
           static_cast<std::uint32_t>(device) == record->deviceId;
}
#endif


}  // namespace

// Fills displayAdapters from the Windows display-device list and takes the primary adapter from
// row 0. A run that found a primary adapter is not repeated; a run that found none resets the
// primary fields and scans again.
void HardwareCaps::_queryDisplayAdapters() {
    if (primaryAdapterFound)
        return;
    primaryDeviceString[0] = '\0';
    primaryDeviceID[0] = '\0';
    primaryVendorId = primaryDeviceId = primarySubVendorId = primarySubDeviceId = -1;
    primaryAdapterFound = 0;

    const GpuInfoPlatform& platform = gpuInfoPlatform();
    unsigned rows = 0;
    // NOTE: bounded by the index, not by the rows kept: a list that keeps
    // repeating one device fills no rows and would never end.
    for (DWORD index = 0; index < HardwareCaps_MaxDisplayAdapters; ++index) {
        DISPLAY_DEVICEA device;
        std::memset(&device, 0, sizeof device);
        device.cb = sizeof device;
        // The first index the platform rejects ends the list.
        if (!platform.enumDisplayDevices(index, &device))
            break;
        // Each text is cut at its last byte, so a field filled to the brim still ends in a
        // terminator before it is compared or copied.
        device.DeviceID[sizeof device.DeviceID - 1] = '\0';
        device.DeviceName[sizeof device.DeviceName - 1] = '\0';
        device.DeviceString[sizeof device.DeviceString - 1] = '\0';
        // Several monitors on one adapter: keep the adapter once.
        if (rows > 0 && std::strncmp(device.DeviceID, displayAdapters[rows - 1].DeviceID, 127) == 0)
            continue;
        // rows never passes index, so it stays below HardwareCaps_MaxDisplayAdapters. Only a
        // device equal to the one just kept is folded, so an adapter that reappears after a
        // different one gets a second row.
        DisplayAdapterEntry& row = displayAdapters[rows++];
        copyText(row.DeviceID, sizeof row.DeviceID, device.DeviceID);
        copyText(row.DeviceName, 32, device.DeviceName);
        copyText(row.DeviceString, sizeof row.DeviceString, device.DeviceString);
#ifdef GPUINFO_MONITOR_BUILD
        device.DeviceKey[sizeof device.DeviceKey - 1] = '\0';
        copyText(row.DeviceKey, sizeof row.DeviceKey, device.DeviceKey);
#endif
    }

    // Row 0, the first device listed, becomes the primary adapter.
    copyText(primaryDeviceID, sizeof primaryDeviceID, displayAdapters[0].DeviceID);
    copyText(primaryDeviceString, sizeof primaryDeviceString, displayAdapters[0].DeviceString);
    // The primary adapter counts as found only when its DeviceString is non-empty; otherwise every
    // primary id stays at -1.
    primaryAdapterFound = primaryDeviceString[0] != '\0';
    if (!primaryAdapterFound)
        return;
    // Each of the four PCI groups is parsed only if the id text reaches that far. A short id
    // therefore gives vendor and device but leaves both subsystem ids at -1.
    parsePrimaryId(primaryDeviceID, HardwareCaps::kPciVendorPos, HardwareCaps::parsePCIVendorId, &primaryVendorId);
    parsePrimaryId(primaryDeviceID, HardwareCaps::kPciDevicePos, HardwareCaps::parsePCIDeviceId, &primaryDeviceId);
    parsePrimaryId(primaryDeviceID, HardwareCaps::kPciSubVendorPos, HardwareCaps::parsePCISubVendorId, &primarySubVendorId);
    parsePrimaryId(primaryDeviceID, HardwareCaps::kPciSubDevicePos, HardwareCaps::parsePCISubDeviceId, &primarySubDeviceId);
}

// Turns each Intel or S3 row of displayAdapters, as filled by _queryDisplayAdapters, into a
// GpuInfo on g_probix.gpuList, in row order; other vendors are passed over. The walk stops at the
// first row with an empty DeviceID, and the result is true whatever rows were found.
bool HardwareCaps::_addIntelS3GPUs() {
    for (unsigned k = 0; k < HardwareCaps_MaxDisplayAdapters; ++k) {
        const DisplayAdapterEntry& row = displayAdapters[k];
        if (row.DeviceID[0] == '\0')
            break;
        int vendor = -1;
        parsePCIVendorId(row.DeviceID, nullptr, &vendor);
        if (vendor != PciVendor_Intel && vendor != PciVendor_S3)
            continue;

        // The record joins the global list before it is filled, so the list holds it from here on.
        GpuInfo* gpu = new GpuInfo();
        g_probix.gpuList.append(gpu);
        gpu->backendKind = GpuBackendKind_DisplayList;
        int device = 0, subVendor = 0, subDevice = 0;
        parsePCIDeviceId(row.DeviceID, nullptr, &device);
        parsePCISubVendorId(row.DeviceID, nullptr, &subVendor);
        parsePCISubDeviceId(row.DeviceID, nullptr, &subDevice);
        copyText(gpu->fullName, sizeof gpu->fullName, row.DeviceString);
        gpu->vendorId = static_cast<std::uint32_t>(vendor);
        gpu->deviceId = static_cast<std::uint32_t>(device);
        gpu->subVendorId = static_cast<std::uint32_t>(subVendor);
        gpu->subDeviceId = static_cast<std::uint32_t>(subDevice);

        // Codename, TMU, ROP and TDP come from the GPU database when it knows the vendor and
        // device. Otherwise they keep the values a new GpuInfo starts with.
        const int dbRow = findGpuDbEntry(vendor, device);
        if (dbRow >= 0) {
            copyText(gpu->codename, sizeof gpu->codename, getGpuDbCodename(vendor, dbRow));
            gpu->tmuCount = getGpuDbTMUs(vendor, dbRow);
            gpu->ropCount = getGpuDbROPs(vendor, dbRow);
            gpu->tdpWatts = getGpuDbTDP(vendor, dbRow);
        }
#ifdef GPUINFO_MONITOR_BUILD
        copyAdapterSlot(gpu, static_cast<int>(k), row);
        _queryGpuDriverInfo(gpu);
#endif
    }
    return true;
}

#ifndef GPUINFO_MONITOR_BUILD
// Walks the display devices again, opens each DeviceKey under HKEY_LOCAL_MACHINE, and fills the
// record from the first key whose MatchingDeviceId names the record's vendor and device. It
// returns false, writing nothing, for a null record, at the end of the list, or after
// kMaxDisplayDevices indices.
bool HardwareCaps::_queryGpuDriverInfo(GpuInfo* record) {
    if (!record)
        return false;
    const GpuInfoPlatform& platform = gpuInfoPlatform();
    for (DWORD index = 0; index < kMaxDisplayDevices; ++index) {
        DISPLAY_DEVICEA device;
        std::memset(&device, 0, sizeof device);
        device.cb = sizeof device;
        if (!platform.enumDisplayDevices(index, &device))
            return false;
        device.DeviceKey[sizeof device.DeviceKey - 1] = '\0';
        const char* path = deviceKeyPath(device);
        if (!path)
            continue;
        RegistryKey key;
        // On a failed open the handle is set to null, so the wrapper holds nothing from that call.
        if (platform.regOpenKey(HKEY_LOCAL_MACHINE, path, &key.key) != ERROR_SUCCESS) {
            key.key = nullptr;
            continue;
        }
        if (!keyMatchesRecord(key.key, record))
            continue;

        // A value the key lacks leaves its field as it was; for example, the NVIDIA key has no
        // Catalyst_Version.
        readRegistryText(key.key, "DriverVersion", record->driverVersion, sizeof record->driverVersion);
        readRegistryText(key.key, "DriverDate", record->driverDate, sizeof record->driverDate);
        readRegistryText(key.key, "Catalyst_Version", record->catalystVersion,
                      sizeof record->catalystVersion);
        readRegistryText(key.key, "ReleaseVersion", record->releaseVersion,
                      sizeof record->releaseVersion);
        // These two use the hardware-text reader; the tests store them as UTF-16 text in
        // REG_BINARY values.
        readRegistryHardwareText(key.key, "HardwareInformation.AdapterString", record->adapterString,
                         sizeof record->adapterString);
        readRegistryHardwareText(key.key, "HardwareInformation.BiosString", record->biosString,
                         sizeof record->biosString);
        readMemorySize(key.key, record);
        return true;
    }
    return false;
}
#endif

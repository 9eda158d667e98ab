// The monitoring utility's build: display-adapter rows of the GPU records
// and the driver details read from a row's own registry key.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "fake_machine.h"
#include "gpu_info.h"
#include "hardware_caps.h"
#include "probix_state.h"

namespace {

// The records below give this row's ids as vendor 0x10DE, device 0x13C0, subsystem vendor 0x1462
// and subsystem device 0x3170, the last two taken from the SUBSYS field 31701462.
const char kGtx980[] = "PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1";
const std::string kKeyPath = "System\\CurrentControlSet\\Control\\Video\\{GUID}\\000";

// keyOf is the path under HKEY_LOCAL_MACHINE where the fake keeps values; registryKeyOf is the
// full form stored in a row, which _queryGpuDriverInfo cuts back to keyOf's form.
std::string keyOf(int n) { return kKeyPath + std::to_string(n); }

std::string registryKeyOf(int n) { return "\\Registry\\Machine\\" + keyOf(n); }

class AdapterSlots : public ::testing::Test {
protected:
    // g_probix.gpuList is global, so the records a test adds are freed before the next test runs.
    void TearDown() override { freeGpuList(g_probix.gpuList); }

    void readRows() { caps._queryDisplayAdapters(); }

    // NOTE: set directly: the display-device list keeps one row of
    // consecutive devices with equal ids.
    void setRow(int k, const char* id, const char* text, const std::string& key) {
        // Only the id, the text and the key are written; the row's DeviceName keeps whatever it
        // held.
        DisplayAdapterEntry& row = caps.displayAdapters[k];
        copyText(row.DeviceID, sizeof row.DeviceID, id);
        copyText(row.DeviceString, sizeof row.DeviceString, text);
        copyText(row.DeviceKey, sizeof row.DeviceKey, key.c_str());
    }

    FakeMachine machine;
    HardwareCaps caps;
};

TEST_F(AdapterSlots, RowsKeepTheDeviceKey) {
    machine.addDisplay(kGtx980, "Board A", "\\\\.\\DISPLAY1", registryKeyOf(0).c_str());
    readRows();
    EXPECT_EQ(registryKeyOf(0), caps.displayAdapters[0].DeviceKey);
}

// One skip variable is passed to every call, because matchAdapterSlot writes the chosen row back
// into it: row 0 first, then row 1 with row 0 skipped, then row 0 again with row 1 skipped, so row
// 2 is never chosen.
TEST_F(AdapterSlots, IdenticalBoardsTakeSuccessiveRowsSkippingOnlyThePreviousOne) {
    setRow(0, kGtx980, "Board A", registryKeyOf(0));
    setRow(1, kGtx980, "Board B", registryKeyOf(1));
    setRow(2, kGtx980, "Board C", registryKeyOf(2));
    int skip = HardwareCaps_NoAdapterSlot;
    const char* expected[] = {"Board A", "Board B", "Board A"};
    const int slots[] = {0, 1, 0};
    for (int k = 0; k < 3; ++k) {
        GpuInfo gpu;
        gpu.vendorId = 0x10DE;
        gpu.deviceId = 0x13C0;
        gpu.subVendorId = 0x1462;
        gpu.subDeviceId = 0x3170;
        caps.matchAdapterSlot(&gpu, &skip);
        EXPECT_EQ(slots[k], gpu.displaySlot) << k;
        EXPECT_STREQ(expected[k], gpu.adapterDeviceString) << k;
        EXPECT_EQ(registryKeyOf(slots[k]), gpu.adapterDeviceKey) << k;
        EXPECT_STREQ(kGtx980, gpu.adapterDeviceID);
    }
}

TEST_F(AdapterSlots, SubsystemIdsOfZeroMatchAnyAndOtherIdsMustBeEqual) {
    setRow(0, "PCI\\VEN_10DE&DEV_13C0&SUBSYS_00000000&REV_A1", "No subsystem", "");
    setRow(1, "PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1", "MSI board", "");
    setRow(2, "PCI\\VEN_1002&DEV_6798&SUBSYS_3000174B&REV_00", "AMD board", "");
    struct Case {
        int vendor, device, subVendor, subDevice, skip, row;
    };
    // Row 0's zero subsystem matches first unless row 0 is skipped. Another subsystem vendor finds
    // nothing once row 0 is skipped, and zero arguments match row 1. A device of 0x6799 matches no
    // row, since the wildcards cover only the subsystem ids.
    const Case cases[] = {
        {0x10DE, 0x13C0, 0x1462, 0x3170, HardwareCaps_NoAdapterSlot, 0},  // the row's 0 matches
        {0x10DE, 0x13C0, 0x1462, 0x3170, 0, 1},
        {0x10DE, 0x13C0, 0x1043, 0x3170, 0, HardwareCaps_NoAdapterSlot},  // another maker
        {0x10DE, 0x13C0, 0, 0, 0, 1},                                        // the argument's 0 matches
        {0x1002, 0x6798, 0x174B, 0x3000, HardwareCaps_NoAdapterSlot, 2},
        {0x1002, 0x6799, 0, 0, HardwareCaps_NoAdapterSlot, HardwareCaps_NoAdapterSlot},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row, caps.findAdapterSlot(c.vendor, c.device, c.subVendor, c.subDevice, c.skip))
            << std::hex << c.vendor << ":" << c.device << " " << c.subVendor << ":" << c.subDevice;
}

// Both keys hold a DriverVersion; only keyOf(0), the key named by the record, may supply values.
TEST_F(AdapterSlots, DriverDetailsComeFromTheRecordsOwnKey) {
    machine.setString(keyOf(0), "DriverVersion", "14.501.1003.0");
    machine.setString(keyOf(0), "OpenGLDriverName", "atioglxx.dll");
    machine.setString(keyOf(0), "DriverDate", "11-20-2014");
    machine.setString(keyOf(0), "Catalyst_Version", "14.12");
    // 4 GiB does not fit in 32 bits and is stored as 8 bytes, so only the 64-bit read gives the
    // 4096 MiB checked below.
    machine.setQword(keyOf(0), "HardwareInformation.MemorySize", 4ull << 30);
    // The value is stored as UTF-16 binary, and the record is expected to hold the narrow text
    // 113-C3865.
    machine.setUtf16Binary(keyOf(0), "HardwareInformation.BiosString", "113-C3865");
    machine.setString(keyOf(1), "DriverVersion", "other board");

    GpuInfo gpu;
    std::snprintf(gpu.adapterDeviceKey, sizeof gpu.adapterDeviceKey, "%s", registryKeyOf(0).c_str());
    ASSERT_TRUE(caps._queryGpuDriverInfo(&gpu));
    EXPECT_STREQ("14.501.1003.0 atioglxx.dll", gpu.driverVersion);
    EXPECT_STREQ("atioglxx.dll", gpu.openGLDriverName);
    EXPECT_STREQ("11-20-2014", gpu.driverDate);
    EXPECT_STREQ("14.12", gpu.catalystVersion);
    EXPECT_EQ(4096, gpu.memorySizeMB);
    EXPECT_STREQ("113-C3865", gpu.biosString);
    // No key opened by the query may be left open.
    EXPECT_EQ(0, machine.openKeyCount);
}

// The size as the driver may store it: a 32-bit value, 8 bytes under the
// same name, the 64-bit qwMemorySize beside it (which this build does not
// read), or nothing.
TEST_F(AdapterSlots, MemorySizeIsA32BitOrElseA64BitValueOfOneName) {
    struct Case {
        const char* what;
        int memorySizeBytes;                            // 0: absent, else 4 or 8
        std::uint64_t memorySize;
        std::uint64_t qwMemorySize;                     // 0: absent
        int expectedMB;
    };
    const int earlierMB = 512;
    // 1 GiB gives 1024 MiB and 4 GiB gives 4096. With 6 GiB under MemorySize and 8 GiB under
    // qwMemorySize the result is 6144, and with neither value the earlier 512 stays.
    const Case cases[] = {
        {"a 32-bit value of 1 GiB", 4, 1ull << 30, 0, 1024},
        {"8 bytes of 4 GiB alone", 8, 4ull << 30, 0, 4096},
        {"8 bytes of 6 GiB and a qword of 8 GiB", 8, 6ull << 30, 8ull << 30, 6144},
        {"absent", 0, 0, 0, earlierMB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the registry so that no value from one case carries into the next.
        machine.registry.clear();
        if (c.memorySizeBytes == 4)
            machine.setDword(keyOf(0), "HardwareInformation.MemorySize", static_cast<std::uint32_t>(c.memorySize));
        else if (c.memorySizeBytes == 8)
            machine.setQword(keyOf(0), "HardwareInformation.MemorySize", c.memorySize);
        if (c.qwMemorySize)
            machine.setQword(keyOf(0), "HardwareInformation.qwMemorySize", c.qwMemorySize);
        // Gives keyOf(0) a value in every case, so the key opens even when no size is stored.
        machine.setString(keyOf(0), "DriverDate", "11-20-2014");
        GpuInfo gpu;
        std::snprintf(gpu.adapterDeviceKey, sizeof gpu.adapterDeviceKey, "%s", registryKeyOf(0).c_str());
        gpu.memorySizeMB = earlierMB;
        // With no DriverVersion or OpenGLDriverName stored, the field keeps this text and nothing
        // is appended to it.
        copyText(gpu.driverVersion, sizeof gpu.driverVersion, "kept");
        ASSERT_TRUE(caps._queryGpuDriverInfo(&gpu));
        EXPECT_EQ(c.expectedMB, gpu.memorySizeMB);
        EXPECT_STREQ("kept", gpu.driverVersion);
    }
}

TEST_F(AdapterSlots, NoKeyNoDetails) {
    GpuInfo noRow;
    // A default record gives no key to open, and a null record is refused outright.
    EXPECT_FALSE(caps._queryGpuDriverInfo(&noRow));
    EXPECT_FALSE(caps._queryGpuDriverInfo(nullptr));
    GpuInfo missingKey;
    // Key 7 was never created, so opening it fails and driverVersion stays empty.
    std::snprintf(missingKey.adapterDeviceKey, sizeof missingKey.adapterDeviceKey, "%s", registryKeyOf(7).c_str());
    EXPECT_FALSE(caps._queryGpuDriverInfo(&missingKey));
    EXPECT_STREQ("", missingKey.driverVersion);
}

TEST_F(AdapterSlots, IntelRecordsGetTheirRowAndItsDriverDetails) {
    machine.addDisplay(kGtx980, "NVIDIA board", "\\\\.\\DISPLAY1", registryKeyOf(0).c_str());
    machine.addDisplay("PCI\\VEN_8086&DEV_0162&SUBSYS_00000000&REV_09", "Intel(R) HD Graphics 4000",
                       "\\\\.\\DISPLAY2", registryKeyOf(1).c_str());
    machine.setString(keyOf(1), "DriverVersion", "10.18.10.3412");
    readRows();
    // Of the two rows, only the one at index 1 yields a record; it gets row 1, the DISPLAY2 name
    // and the DriverVersion under keyOf(1).
    caps._addIntelS3GPUs();
    ASSERT_EQ(1u, g_probix.gpuList.getCount());
    const GpuInfo& intel = *static_cast<GpuInfo*>(g_probix.gpuList.getData(0));
    EXPECT_EQ(1, intel.displaySlot);
    EXPECT_STREQ("Intel(R) HD Graphics 4000", intel.adapterDeviceString);
    EXPECT_STREQ("\\\\.\\DISPLAY2", intel.adapterDeviceName);
    EXPECT_STREQ("10.18.10.3412", intel.driverVersion);
}

}  // namespace

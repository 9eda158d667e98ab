/*
 * Exercises the PCI id parsers, _queryDisplayAdapters, _addIntelS3GPUs and _queryGpuDriverInfo
 * against a FakeMachine. The FakeMachine answers the display-device list and registry reads and
 * counts the keys left open. The DisplayAdapters fixture gives each test a fresh machine and
 * HardwareCaps, and it frees the global GPU list afterwards because records are appended there.
 * DriverDetails adds an NVIDIA adapter whose video key carries a matching MatchingDeviceId, so
 * each driver test starts from one known match.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fake_machine.h"
#include "hardware_caps.h"
#include "probix_state.h"

namespace {

// In these device-id texts, VEN and DEV are the vendor and device. SUBSYS holds the subsystem
// device and then the subsystem vendor, so 2B021043 parses to subDevice 0x2B02 and subVendor
// 0x1043.
const char kIntelId[] = "PCI\\VEN_8086&DEV_0412&SUBSYS_2B021043&REV_06";
const char kNvidiaId[] = "PCI\\VEN_10DE&DEV_13C0&SUBSYS_31701462&REV_A1";
const char kS3Id[] = "PCI\\VEN_5333&DEV_9043&SUBSYS_00000000&REV_00";
const char kVideoKey[] = "System\\CurrentControlSet\\Control\\Video\\{11111111-2222}\\0000";
// This is the DeviceKey as the display list gives it. Cutting it at "System" leaves exactly
// kVideoKey, the path the registry values are set under.
const char kDeviceKey[] =
    "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{11111111-2222}\\0000";

// One id text with the four values the parsers should give; 0 is the starting value, kept for a
// group the text lacks.
struct Parse {
    const char* text;
    int vendor, device, subVendor, subDevice;
};

class PciIdParse : public ::testing::TestWithParam<Parse> {};

TEST_P(PciIdParse, ReadsTheFourGroups) {
    const Parse& c = GetParam();
    int vendor = 0, device = 0, subVendor = 0, subDevice = 0;
    EXPECT_TRUE(HardwareCaps::parsePCIVendorId(c.text, nullptr, &vendor));
    EXPECT_TRUE(HardwareCaps::parsePCIDeviceId(c.text, nullptr, &device));
    EXPECT_TRUE(HardwareCaps::parsePCISubVendorId(c.text, nullptr, &subVendor));
    EXPECT_TRUE(HardwareCaps::parsePCISubDeviceId(c.text, nullptr, &subDevice));
    EXPECT_EQ(vendor, c.vendor);
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(subVendor, c.subVendor);
    EXPECT_EQ(subDevice, c.subDevice);
}

// The second text uses lowercase hex digits. The third is lowercase throughout and has no SUBSYS
// group, yet every parser still reports success.
INSTANTIATE_TEST_SUITE_P(
    Texts, PciIdParse,
    ::testing::Values(Parse{kIntelId, 0x8086, 0x0412, 0x1043, 0x2B02},
                      Parse{"PCI\\VEN_10de&DEV_13c0&SUBSYS_31701462&REV_A1", 0x10DE, 0x13C0, 0x1462, 0x3170},
                      // The registry's MatchingDeviceId form has vendor and device only.
                      Parse{"pci\\ven_1002&dev_6798", 0x1002, 0x6798, 0, 0}));

// Each parser copies exactly the four raw characters of its group with no terminator, so the '#'
// sentinel byte after PciRawChars must survive. A null text makes each parser fail and leaves the
// int output at -7.
TEST(PciIdParse, RawCharactersFillExactlyTheirSizeAndNullTextFails) {
    typedef bool (*Parser)(const char*, HardwareCaps::PciRawChars*, int*);
    const struct {
        Parser parse;
        const char* group;
    } parsers[] = {{HardwareCaps::parsePCIVendorId, "8086"},
                   {HardwareCaps::parsePCIDeviceId, "0412"},
                   {HardwareCaps::parsePCISubVendorId, "1043"},
                   {HardwareCaps::parsePCISubDeviceId, "2B02"}};
    for (const auto& p : parsers) {
        struct {
            HardwareCaps::PciRawChars raw;
            char sentinel;
        } out;
        std::memset(&out, '#', sizeof out);
        EXPECT_TRUE(p.parse(kIntelId, &out.raw, nullptr));
        EXPECT_EQ(std::string(out.raw, sizeof out.raw), p.group);
        EXPECT_EQ(out.sentinel, '#') << p.group;

        int value = -7;
        EXPECT_FALSE(p.parse(nullptr, &out.raw, &value));
        EXPECT_EQ(value, -7);
    }
}

class DisplayAdapters : public ::testing::Test {
protected:
    // Records from _addIntelS3GPUs and nvidiaRecord live on the global g_probix.gpuList, so each
    // test frees them and the next one starts empty.
    void TearDown() override { freeGpuList(g_probix.gpuList); }
    FakeMachine machine;
    std::unique_ptr<HardwareCaps> caps{new HardwareCaps()};
};

// The two devices with the same DeviceID fold into one row, and the Intel device becomes row 1
// with its own name, DISPLAY3. Row 2 is empty, and index 25 is past the table, so the getter gives
// null there. The primary ids come from row 0, the NVIDIA id.
TEST_F(DisplayAdapters, MonitorsOfOneAdapterGiveOneRow) {
    machine.addDisplay(kNvidiaId, "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY1");
    machine.addDisplay(kNvidiaId, "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY2");
    machine.addDisplay(kIntelId, "Intel(R) HD Graphics 4600", "\\\\.\\DISPLAY3");
    caps->_queryDisplayAdapters();
    EXPECT_STREQ(caps->getAdapterDeviceString(0), "NVIDIA GeForce GTX 980");
    EXPECT_STREQ(caps->getAdapterDeviceString(1), "Intel(R) HD Graphics 4600");
    EXPECT_STREQ(caps->displayAdapters[1].DeviceName, "\\\\.\\DISPLAY3");
    EXPECT_STREQ(caps->getAdapterDeviceString(2), "");
    EXPECT_EQ(caps->getAdapterDeviceString(25), nullptr);

    EXPECT_TRUE(caps->isPrimaryAdapterFound());
    EXPECT_EQ(caps->getPrimaryVendorId(), 0x10DE);
    EXPECT_EQ(caps->getPrimaryDeviceId(), 0x13C0);
    EXPECT_EQ(caps->getPrimarySubVendorId(), 0x1462);
    EXPECT_EQ(caps->primarySubDeviceId, 0x3170);
}

// Forty distinct Intel ids give only 25 rows, the last at index 24. _addIntelS3GPUs then makes one
// record per row, 25 in all.
TEST_F(DisplayAdapters, AtMostTwentyFiveRows) {
    for (int k = 0; k < 40; ++k) {
        std::string id = "PCI\\VEN_8086&DEV_" + std::to_string(1000 + k) + "&SUBSYS_00000000&REV_00";
        machine.addDisplay(id.c_str(), "Intel adapter");
    }
    caps->_queryDisplayAdapters();
    EXPECT_STREQ(caps->displayAdapters[24].DeviceString, "Intel adapter");
    caps->_addIntelS3GPUs();
    EXPECT_EQ(g_probix.gpuList.getCount(), 25u);
}

// A platform that keeps returning the same device yields one row. The loop still stops because it
// counts indices, asking for none above 24.
TEST_F(DisplayAdapters, ListThatRepeatsOneDeviceForeverEndsAtIndexTwentyFive) {
    machine.addDisplay(kNvidiaId, "NVIDIA GeForce GTX 980");
    machine.repeatLastDisplay = true;
    caps->_queryDisplayAdapters();
    EXPECT_LE(machine.highestDisplayIndex, 24u);
    EXPECT_STREQ(caps->getAdapterDeviceString(0), "NVIDIA GeForce GTX 980");
    EXPECT_STREQ(caps->getAdapterDeviceString(1), "");
}

// A device with an empty DeviceString leaves no primary adapter, and the ids stay at their reset
// value of -1.
TEST_F(DisplayAdapters, NoDeviceStringMeansNoPrimaryAdapter) {
    machine.addDisplay("", "");
    caps->_queryDisplayAdapters();
    EXPECT_FALSE(caps->isPrimaryAdapterFound());
    EXPECT_EQ(caps->getPrimaryVendorId(), -1);
    EXPECT_EQ(caps->getPrimaryDeviceId(), -1);
}

// An id that ends after the DEV group yields vendor and device. The subsystem ids stay -1 because
// the length check skips those parsers.
TEST_F(DisplayAdapters, ShortDeviceIdLeavesMissingGroupsAbsent) {
    machine.addDisplay("PCI\\VEN_8086&DEV_0412", "Intel");
    caps->_queryDisplayAdapters();
    EXPECT_EQ(caps->getPrimaryVendorId(), 0x8086);
    EXPECT_EQ(caps->getPrimaryDeviceId(), 0x0412);
    EXPECT_EQ(caps->getPrimarySubVendorId(), -1);
    EXPECT_EQ(caps->primarySubDeviceId, -1);
}

// Of three adapters, only Intel and S3 become records, in list order. The name comes from the
// DeviceString; codename, TMUs, ROPs and TDP come from the database row for the vendor and device.
TEST_F(DisplayAdapters, IntelAndS3RecordsTakeTheDatabaseButKeepTheirName) {
    machine.addDisplay(kNvidiaId, "NVIDIA GeForce GTX 980");
    machine.addDisplay(kIntelId, "Intel(R) HD Graphics 4600");
    machine.addDisplay(kS3Id, "S3 Chrome 430 GS");
    caps->_queryDisplayAdapters();
    EXPECT_TRUE(caps->_addIntelS3GPUs());
    ASSERT_EQ(g_probix.gpuList.getCount(), 2u);

    const GpuInfo* intel = static_cast<GpuInfo*>(g_probix.gpuList.getData(0));
    EXPECT_EQ(intel->backendKind, GpuBackendKind_DisplayList);
    EXPECT_STREQ(intel->fullName, "Intel(R) HD Graphics 4600");
    EXPECT_STREQ(intel->codename, "Haswell(GT2)");
    EXPECT_EQ(intel->vendorId, 0x8086u);
    EXPECT_EQ(intel->deviceId, 0x0412u);
    EXPECT_EQ(intel->subVendorId, 0x1043u);
    EXPECT_EQ(intel->subDeviceId, 0x2B02u);
    EXPECT_EQ(intel->tmuCount, 4);
    EXPECT_EQ(intel->ropCount, 2);
    EXPECT_EQ(intel->tdpWatts, 84);

    const GpuInfo* s3 = static_cast<GpuInfo*>(g_probix.gpuList.getData(1));
    EXPECT_STREQ(s3->fullName, "S3 Chrome 430 GS");
    EXPECT_STREQ(s3->codename, "Chrome 430 GS");
    EXPECT_EQ(s3->tmuCount, 16);
}

// A device id the database lacks leaves the codename empty and the TDP at 0.
TEST_F(DisplayAdapters, IntelDeviceOutsideTheDatabaseKeepsZeroes) {
    machine.addDisplay("PCI\\VEN_8086&DEV_9999&SUBSYS_00000000&REV_00", "Intel future");
    caps->_queryDisplayAdapters();
    caps->_addIntelS3GPUs();
    ASSERT_EQ(g_probix.gpuList.getCount(), 1u);
    const GpuInfo* intel = static_cast<GpuInfo*>(g_probix.gpuList.getData(0));
    EXPECT_STREQ(intel->codename, "");
    EXPECT_EQ(intel->tdpWatts, 0);
}

// The Intel display's empty DeviceKey has no "System" in it, so it is skipped without opening a
// key, and the NVIDIA display's key is the only one opened.
class DriverDetails : public DisplayAdapters {
protected:
    GpuInfo* nvidiaRecord() {
        GpuInfo* gpu = new GpuInfo();
        g_probix.gpuList.append(gpu);
        gpu->backendKind = GpuBackendKind_Nvidia;
        gpu->vendorId = 0x10DE;
        gpu->deviceId = 0x13C0;
        gpu->memorySizeMB = 2048;
        return gpu;
    }
    void seedNvidiaKey() {
        machine.addDisplay(kIntelId, "Intel", "\\\\.\\DISPLAY1", "");
        machine.addDisplay(kNvidiaId, "NVIDIA GeForce GTX 980", "\\\\.\\DISPLAY2", kDeviceKey);
        machine.setString(kVideoKey, "MatchingDeviceId", "pci\\ven_10de&dev_13c0");
    }
};

// The 2 GiB dword alone would give 2048, but the 4 GiB qword is read after it and wins with 4096.
// Catalyst_Version is absent and stays empty. An open-key count of 0 shows every key that was
// opened was closed again.
TEST_F(DriverDetails, ReadsTextsBinaryTextsAndQwordMemory) {
    seedNvidiaKey();
    machine.setString(kVideoKey, "DriverVersion", "10.18.13.4052");
    machine.setString(kVideoKey, "DriverDate", "7-14-2014");
    machine.setString(kVideoKey, "ReleaseVersion", "340.52");
    // As Wine and Windows store them: UTF-16 text in a REG_BINARY value.
    machine.setUtf16Binary(kVideoKey, "HardwareInformation.AdapterString", "GeForce GTX 980");
    machine.setUtf16Binary(kVideoKey, "HardwareInformation.BiosString", "Version84.04.1f.00.06");
    machine.setDword(kVideoKey, "HardwareInformation.MemorySize", 0x80000000u);
    machine.setQword(kVideoKey, "HardwareInformation.qwMemorySize", 4ull << 30);

    GpuInfo* gpu = nvidiaRecord();
    ASSERT_TRUE(caps->_queryGpuDriverInfo(gpu));
    EXPECT_STREQ(gpu->driverVersion, "10.18.13.4052");
    EXPECT_STREQ(gpu->driverDate, "7-14-2014");
    EXPECT_STREQ(gpu->releaseVersion, "340.52");
    EXPECT_STREQ(gpu->catalystVersion, "");
    EXPECT_STREQ(gpu->adapterString, "GeForce GTX 980");
    EXPECT_STREQ(gpu->biosString, "Version84.04.1f.00.06");
    EXPECT_EQ(gpu->memorySizeMB, 4096);
    EXPECT_EQ(machine.openKeyCount, 0);
}

// The Intel key is opened first, but its MatchingDeviceId names 8086/0412, not the record's
// 10DE/13C0, so its DriverVersion is never read.
TEST_F(DriverDetails, KeysOfOtherAdaptersArePassedOver) {
    const char otherKey[] = "System\\CurrentControlSet\\Control\\Video\\{33333333-4444}\\0000";
    machine.addDisplay(kIntelId, "Intel", "\\\\.\\DISPLAY1",
                       "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{33333333-4444}\\0000");
    machine.setString(otherKey, "MatchingDeviceId", "pci\\ven_8086&dev_0412");
    machine.setString(otherKey, "DriverVersion", "wrong adapter");
    seedNvidiaKey();
    machine.setString(kVideoKey, "DriverVersion", "10.18.13.4052");
    GpuInfo* gpu = nvidiaRecord();
    ASSERT_TRUE(caps->_queryGpuDriverInfo(gpu));
    EXPECT_STREQ(gpu->driverVersion, "10.18.13.4052");
    EXPECT_EQ(machine.openKeyCount, 0);
}

// The size as the driver may store it: a 32-bit value, 8 bytes under the
// same name, the 64-bit qwMemorySize beside it, or nothing.
struct MemorySizeCase {
    const char* what;
    int memorySizeBytes;                                // 0: absent, else 4 or 8
    std::uint64_t memorySize;
    std::uint64_t qwMemorySize;                         // 0: absent
    // The megabytes the record should hold after the query.
    int expectedMB;
};

const int kEarlierMB = 512;                             // what the back end had set

// A 32-bit 1 GiB gives 1024. Eight bytes under the 32-bit name are not taken as a 32-bit size, so
// alone they leave the earlier 512. With the qword beside them, 6 GiB gives 6144.
TEST_F(DriverDetails, MemorySizeIsA32BitValueOrTheQwordBesideIt) {
    const MemorySizeCase cases[] = {
        {"a 32-bit value of 1 GiB", 4, 1ull << 30, 0, 1024},
        {"8 bytes of 4 GiB alone: no 32-bit value", 8, 4ull << 30, 0, kEarlierMB},
        {"8 bytes of 6 GiB alone: no 32-bit value", 8, 6ull << 30, 0, kEarlierMB},
        {"8 bytes of 6 GiB and the qword", 8, 6ull << 30, 6ull << 30, 6144},
        {"absent", 0, 0, 0, kEarlierMB},
    };
    for (const MemorySizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty registry and GPU list, so no value from an earlier case
        // leaks in.
        machine.registry.clear();
        freeGpuList(g_probix.gpuList);
        seedNvidiaKey();
        if (c.memorySizeBytes == 4)
            machine.setDword(kVideoKey, "HardwareInformation.MemorySize", static_cast<std::uint32_t>(c.memorySize));
        else if (c.memorySizeBytes == 8)
            machine.setQword(kVideoKey, "HardwareInformation.MemorySize", c.memorySize);
        if (c.qwMemorySize)
            machine.setQword(kVideoKey, "HardwareInformation.qwMemorySize", c.qwMemorySize);
        GpuInfo* gpu = nvidiaRecord();
        gpu->memorySizeMB = kEarlierMB;
        ASSERT_TRUE(caps->_queryGpuDriverInfo(gpu));
        EXPECT_EQ(gpu->memorySizeMB, c.expectedMB);
    }
}

// With a repeating display list and no matching key, the search still ends, because
// kMaxDisplayDevices keeps every index asked below 1024.
TEST_F(DriverDetails, ADisplayListThatNeverEndsEndsTheSearch) {
    seedNvidiaKey();
    machine.repeatLastDisplay = true;
    GpuInfo* gpu = nvidiaRecord();
    gpu->deviceId = 0x13C2;                             // no key is this record's
    EXPECT_FALSE(caps->_queryGpuDriverInfo(gpu));
    EXPECT_LT(machine.highestDisplayIndex, 1024u);
    EXPECT_EQ(machine.openKeyCount, 0);
}

// The adapter string comes back with all 127 characters and nothing past them.
TEST_F(DriverDetails, LongBinaryTextIsCutNotOverrun) {
    seedNvidiaKey();
    // 127 UTF-16 characters and the terminator fill the 256-byte buffer exactly.
    machine.setUtf16Binary(kVideoKey, "HardwareInformation.AdapterString", std::string(127, 'x'));
    GpuInfo* gpu = nvidiaRecord();
    ASSERT_TRUE(caps->_queryGpuDriverInfo(gpu));
    EXPECT_EQ(std::string(gpu->adapterString), std::string(127, 'x'));
}

// When no key matches, the record keeps its empty driverVersion and its 2048 MB, even though the
// key holds a DriverVersion.
TEST_F(DriverDetails, NoMatchingKeyLeavesTheRecordAlone) {
    seedNvidiaKey();
    machine.setString(kVideoKey, "DriverVersion", "10.18.13.4052");
    GpuInfo* gpu = nvidiaRecord();
    gpu->deviceId = 0x13C2;
    EXPECT_FALSE(caps->_queryGpuDriverInfo(gpu));
    EXPECT_STREQ(gpu->driverVersion, "");
    EXPECT_EQ(gpu->memorySizeMB, 2048);
    EXPECT_EQ(machine.openKeyCount, 0);
}

}  // namespace

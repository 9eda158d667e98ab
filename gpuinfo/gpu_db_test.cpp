/*
 * Tests the per-vendor GPU tables behind HardwareCaps. findGpuDbEntry maps a PCI vendor and device
 * id to a row index or -1, and the column getters take that vendor and row back, answering
 * "Unknown" and 0 for -1 or out-of-range rows. gpuDbFind and gpuDbTableForVendor are also checked
 * on their own, including the all-zero row that closes each table. The fixed-name rules for AMD
 * boards are checked both directly and through the primary-adapter path, which reads
 * primarySubDeviceId at call time.
 */
#include "gpu_db.h"

#include <gtest/gtest.h>

#include "hardware_caps.h"

namespace {

// One lookup case: a null fullName means the vendor/device pair must have no row, and the other
// columns then hold what the getters answer for row -1.
struct Lookup {
    int vendor;
    int device;
    const char* fullName;                               // null: no row
    const char* codename;
    int shaders, tmus, rops, tdp;
};

class GpuDbLookup : public ::testing::TestWithParam<Lookup> {};

// The row is asserted only when one is expected, so the getters always run with either a real row
// or -1; the name is compared with "Unknown" in the no-row case because fullName is null there.
TEST_P(GpuDbLookup, FindsTheRowAndReadsItsColumns) {
    const Lookup& c = GetParam();
    HardwareCaps caps;
    const int row = caps.findGpuDbEntry(c.vendor, c.device);
    if (!c.fullName) {
        EXPECT_EQ(row, -1);
    } else {
        ASSERT_GE(row, 0);
    }
    EXPECT_STREQ(caps.getGpuDbFullName(c.vendor, row), c.fullName ? c.fullName : "Unknown");
    EXPECT_STREQ(caps.getGpuDbCodename(c.vendor, row), c.codename);
    EXPECT_EQ(caps.getGpuDbUnifiedShaders(c.vendor, row), c.shaders);
    EXPECT_EQ(caps.getGpuDbTMUs(c.vendor, row), c.tmus);
    EXPECT_EQ(caps.getGpuDbROPs(c.vendor, row), c.rops);
    EXPECT_EQ(caps.getGpuDbTDP(c.vendor, row), c.tdp);
}

// Cases cover rows in each vendor table, an unknown vendor with a device id that NVIDIA does list
// (0x1234, 0x13C0) that must still miss, rows whose shader count reads 0, and an NVIDIA device id
// with no row (0xFFFF).
INSTANTIATE_TEST_SUITE_P(
    Rows, GpuDbLookup,
    ::testing::Values(
        Lookup{0x10DE, 0x13C0, "NVIDIA GeForce GTX 980", "GM204", 2048, 128, 64, 165},
        Lookup{0x1234, 0x13C0, nullptr, "Unknown", 0, 0, 0, 0},
        Lookup{0x10DE, 0x13D8, "NVIDIA GeForce GTX 970M", "GM204M", 0, 0, 0, 0},
        Lookup{0x10DE, 0x13D7, "NVIDIA GeForce GTX 980M", "GM204M", 0, 0, 0, 0},
        Lookup{0x10DE, 0x0090, "NVIDIA GeForce 7800 GTX", "G70", 0, 24, 16, 81},
        // The closing all-zero row belongs to the table.
        Lookup{0x10DE, 0x0000, "", "", 0, 0, 0, 0},
        Lookup{0x1002, 0x6798, "AMD Radeon HD 7970/R9 280X/FirePro D700", "Tahiti XT", 2048, 128, 32, 250},
        Lookup{0x1002, 0x68F9, "ATI Radeon HD 5450", "Cedar", 80, 8, 4, 19},
        // -1 columns read as 0.
        Lookup{0x8086, 0x2A42, "Intel GMA 4500MHD", "GMA 4500MDH", 10, 0, 0, 0},
        Lookup{0x8086, 0x0412, "Intel HD Graphics 4600 (D)", "Haswell(GT2)", 20, 4, 2, 84},
        Lookup{0x5333, 0x9043, "S3 Graphics Chrome 430 GS", "Chrome 430 GS", 64, 16, 4, 0},
        // Trailing blanks belong to the name.
        Lookup{0x10DE, 0x017C, "NVIDIA Quadro4 500 GoGL ", "NV17", 0, 4, 2, 0},
        Lookup{0x10DE, 0xFFFF, nullptr, "Unknown", 0, 0, 0, 0}));

// The getters tested here treat a row below 0, or at or past the table's end, the same as -1.
TEST(GpuDb, NegativeRowsReadUnknownAndZero) {
    HardwareCaps caps;
    EXPECT_STREQ(caps.getGpuDbFullName(0x10DE, -5), "Unknown");
    EXPECT_EQ(caps.getGpuDbTDP(0x10DE, -1), 0);
    // A row past the end of the table is no row either.
    EXPECT_STREQ(caps.getGpuDbFullName(0x10DE, 100000), "Unknown");
}

// A hand-built table: device 0x0100 appears at rows 0 and 2, so the search must stop at the first
// hit; the closing zero row is counted in the 5 and is found for device 0 like any other row.
TEST(GpuDb, FirstRowWinsInATable) {
    const GpuDbEntry rows[] = {
        {0x0100, "A", "", "first", 0, 0, 0, 0, 0, 0, 0},
        {0x0200, "B", "", "second", 0, 0, 0, 0, 0, 0, 0},
        {0x0100, "C", "", "repeat", 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, "ref", "", "reference", 0, 0, 0, 0, 0, 0, 0},
        {0, "", "", "", 0, 0, 0, 0, 0, 0, 0},
    };
    const GpuDbTable table{rows, 5};
    EXPECT_EQ(gpuDbFind(table, 0x0100), 0);
    EXPECT_EQ(gpuDbFind(table, 0x0200), 1);
    EXPECT_EQ(gpuDbFind(table, 0), 4);
    // A device id found in no row gives -1, not the closing row's index.
    EXPECT_EQ(gpuDbFind(table, 0x0300), -1);
}

// rows counts the listed devices; each table holds one more row, the all-zero closer.
struct TableSize {
    int vendor;
    unsigned rows;
};

class GpuDbTables : public ::testing::TestWithParam<TableSize> {};

// Checks that the last row is the zero closer and that no listed row is shadowed by an earlier row
// with the same device id; since gpuDbFind returns the first hit, a duplicate id fails at the
// later row.
TEST_P(GpuDbTables, HoldTheirRowsAndCloseWithTheZeroRow) {
    const GpuDbTable* table = gpuDbTableForVendor(GetParam().vendor);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, GetParam().rows + 1);
    const GpuDbEntry& last = table->rows[table->count - 1];
    EXPECT_EQ(last.deviceId, 0u);
    EXPECT_STREQ(last.fullName, "");
    EXPECT_EQ(last.unifiedShaders + last.tmus + last.rops + last.tdpWatts + last.directXLevel, 0);
    // Every listed row is the one a search for its device id returns.
    for (unsigned row = 0; row + 1 < table->count; ++row) {
        EXPECT_EQ(gpuDbFind(*table, table->rows[row].deviceId), static_cast<int>(row))
            << std::hex << table->rows[row].deviceId;
        EXPECT_NE(table->rows[row].fullName[0], '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(Vendors, GpuDbTables,
                         ::testing::Values(TableSize{0x10DE, 521}, TableSize{0x1002, 277},
                                           TableSize{0x5333, 4}, TableSize{0x8086, 71}));

TEST(GpuDb, NoTableForOtherVendors) { EXPECT_EQ(gpuDbTableForVendor(0x1234), nullptr); }

TEST(GpuDbFixedNames, TahitiBoardByAdapterName) {
    EXPECT_STREQ(amdTahitiBoardName("AMD Radeon HD 7900 Series"), "AMD Radeon HD 7970");
    EXPECT_STREQ(amdTahitiBoardName("AMD Radeon R9 200 Series"), "AMD Radeon R9 280X");
    // A null adapter name gives the R9 280X name.
    EXPECT_STREQ(amdTahitiBoardName(nullptr), "AMD Radeon R9 280X");
}

// The subsystem rule is tied to the device id: sub-device 0x2126 renames only device 0x68F9, and a
// null result means the table name stands.
TEST(GpuDbFixedNames, CedarBySubsystemDevice) {
    EXPECT_STREQ(amdFixedNameBySubsystem(0x68F9, 0x2126), "ATI Radeon HD 6350");
    EXPECT_EQ(amdFixedNameBySubsystem(0x68F9, 0x2127), nullptr);
    EXPECT_EQ(amdFixedNameBySubsystem(0x6798, 0x2126), nullptr);
}

TEST(GpuDbFixedNames, PrimaryAdapterNameAppliesTheSubsystemRule) {
    HardwareCaps caps;
    caps.primaryVendorId = 0x1002;
    caps.primaryDeviceId = 0x68F9;
    caps.primarySubDeviceId = 0x2126;
    // The row is found once, yet changing primarySubDeviceId afterwards changes the name, so
    // getPrimaryGpuDbFullName applies the subsystem rule on every call rather than at lookup time.
    const int row = caps.findPrimaryGpuDbEntry();
    EXPECT_STREQ(caps.getPrimaryGpuDbFullName(row), "ATI Radeon HD 6350");
    caps.primarySubDeviceId = 0x0001;
    EXPECT_STREQ(caps.getPrimaryGpuDbFullName(row), "ATI Radeon HD 5450");
    EXPECT_STREQ(caps.getPrimaryGpuDbFullName(-1), "Unknown");
}

}  // namespace

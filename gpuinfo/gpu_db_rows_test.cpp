// The GPU database's figures: every row's unit counts fit together, and the
// rows whose every column is fixed keep their values.

#include <gtest/gtest.h>

#include <cstring>

#include "gpu_db.h"

namespace {

// The four vendor ids the tests walk; each must have a table, as the ASSERT_NE checks.
const int kVendors[] = {0x10DE, 0x1002, 0x5333, 0x8086};

// A row with no positive shader, vertex or pixel figure skips the structural checks in
// figureFault.
bool hasUnitCounts(const GpuDbEntry& row) {
    return row.unifiedShaders > 0 || row.vertexUnits > 0 || row.pixelUnits > 0;
}

// A column that may say "none" holds 0 or -1.
bool countOrNone(int value) { return value >= -1; }

// Why a row's figures cannot all be true, or null when they can.
const char* figureFault(const GpuDbEntry& row) {
    // Checks run in this order and the first failing one is named, so a row with both a bad count
    // and a bad TDP reports the count. TMUs or ROPs below -1 fail.
    if (!countOrNone(row.tmus) || !countOrNone(row.rops))
        return "TMUs and ROPs are counts";
    // -1 and 0 pass as none; -5 and 501 fail.
    if (row.tdpWatts < -1 || row.tdpWatts > 500)
        return "TDP is none or 1-500 W";
    // Zero or negative means none; otherwise 70 through 129, so 110 passes and 1100 fails.
    if (row.directXLevel > 0 && (row.directXLevel < 70 || row.directXLevel > 129))
        return "DirectX level is none or a version from 7.0 to 12.x times ten";
    // The closing all-zero row stops here and passes.
    if (!hasUnitCounts(row))
        return nullptr;
    // 2048 shaders with 128 TMUs and 64 ROPs fit; 96 shaders with 128 TMUs do not.
    if (row.unifiedShaders > 0) {
        if (row.vertexUnits > 0 || row.pixelUnits > 0)
            return "a unified chip has no vertex or pixel units";
        if (row.tmus > row.unifiedShaders || row.rops > row.unifiedShaders)
            return "TMUs and ROPs are at most the unified shaders";
        return nullptr;
    }
    if (row.pixelUnits <= 0)
        return "a pre-unified chip has pixel units";
    // NOTE: the multitexturing chips (GeForce2 GTS, GeForce3, GeForce4 Ti,
    // GeForce FX 5800/5900) carry two texture units on each pixel pipeline.
    if (row.tmus > 2 * row.pixelUnits)
        return "TMUs are at most two per pixel unit";
    // Four pixel units with eight ROPs fails.
    if (row.rops > row.pixelUnits)
        return "ROPs are at most the pixel units";
    return nullptr;
}

TEST(GpuDbRows, EveryRowsFiguresFitTogether) {
    for (int vendor : kVendors) {
        const GpuDbTable* table = gpuDbTableForVendor(vendor);
        ASSERT_NE(table, nullptr);
        // The loop runs up to count, so the closing row is checked too.
        for (unsigned i = 0; i < table->count; ++i) {
            const GpuDbEntry& row = table->rows[i];
            const char* fault = figureFault(row);
            EXPECT_EQ(fault, nullptr) << std::hex << vendor << ":" << row.deviceId << " "
                                      << row.fullName << ": " << fault;
        }
    }
}

// NOTE: the Sandy Bridge host bridges sit in the Intel table beside the
// chips but draw nothing, so they have no DirectX level.
bool isHostBridge(const GpuDbEntry& row) { return std::strstr(row.codename, "_BRIDGE") != nullptr; }

// Every row with a real device id, except the host bridges, must carry a DirectX level above 0.
TEST(GpuDbRows, EveryGraphicsChipHasItsDirectXLevel) {
    for (int vendor : kVendors) {
        const GpuDbTable* table = gpuDbTableForVendor(vendor);
        ASSERT_NE(table, nullptr);
        for (unsigned i = 0; i < table->count; ++i) {
            const GpuDbEntry& row = table->rows[i];
            // Excludes the zero id, which the closing row has, and the all-bits-set id of
            // reference rows; neither needs a DirectX level here.
            const bool chipRow = row.deviceId != 0 && row.deviceId != 0xFFFFFFFFu;
            if (chipRow && !isHostBridge(row)) {
                EXPECT_GT(row.directXLevel, 0) << std::hex << vendor << ":" << row.deviceId << " " << row.fullName;
            }
        }
    }
}

// A null fault means the row must pass; otherwise figureFault must return exactly that text,
// compared by content.
struct Misfit {
    GpuDbEntry row;
    const char* fault;                                  // null: the row fits
};

class GpuDbFigureCheck : public ::testing::TestWithParam<Misfit> {};

// The check itself: rows that must pass and rows it must catch.
TEST_P(GpuDbFigureCheck, NamesTheFault) {
    const Misfit& c = GetParam();
    const char* fault = figureFault(c.row);
    if (!c.fault)
        EXPECT_EQ(fault, nullptr) << fault;
    else
        EXPECT_STREQ(fault, c.fault);
}

// Each expected fault must match figureFault's literal character for character, so a changed
// message must change here too.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpuDbFigureCheck,
    ::testing::Values(
        Misfit{{1, "", "", "no figures", 0, 0, 0, 0, 0, 0, 0}, nullptr},
        Misfit{{1, "", "", "unified", 110, 2048, 0, 0, 128, 64, 165}, nullptr},
        Misfit{{1, "", "", "pre-unified", 90, 0, 8, 24, 24, 16, 81}, nullptr},
        Misfit{{1, "", "", "two TMUs a pipe", 80, 0, 2, 4, 8, 4, 0}, nullptr},
        Misfit{{1, "", "", "none as -1", 100, 10, 0, 0, -1, -1, 0}, nullptr},
        Misfit{{1, "", "", "", 110, 384, 0, 8, 32, 16, 50}, "a unified chip has no vertex or pixel units"},
        Misfit{{1, "", "", "", 110, 384, 4, 0, 32, 16, 50}, "a unified chip has no vertex or pixel units"},
        Misfit{{1, "", "", "", 110, 96, 0, 0, 128, 16, 50}, "TMUs and ROPs are at most the unified shaders"},
        Misfit{{1, "", "", "", 110, 96, 0, 0, 16, 128, 50}, "TMUs and ROPs are at most the unified shaders"},
        Misfit{{1, "", "", "", 90, 0, 3, 0, 4, 2, 0}, "a pre-unified chip has pixel units"},
        Misfit{{1, "", "", "", 90, 0, 3, 4, 12, 2, 0}, "TMUs are at most two per pixel unit"},
        Misfit{{1, "", "", "", 90, 0, 3, 4, 4, 8, 0}, "ROPs are at most the pixel units"},
        Misfit{{1, "", "", "", 110, 384, 0, 0, 32, 16, 501}, "TDP is none or 1-500 W"},
        Misfit{{1, "", "", "", 110, 384, 0, 0, 32, 16, -5}, "TDP is none or 1-500 W"},
        Misfit{{1, "", "", "", 110, 384, 0, 0, -2, 16, 50}, "TMUs and ROPs are counts"},
        Misfit{{1, "", "", "", 1100, 384, 0, 0, 32, 16, 50},
               "DirectX level is none or a version from 7.0 to 12.x times ten"},
        // TDP and DirectX level are checked on rows without unit counts too.
        Misfit{{1, "", "", "", 0, 0, 0, 0, 0, 0, 650}, "TDP is none or 1-500 W"}));

struct FixedRow {
    int vendor;
    GpuDbEntry row;                                     // short name not compared
};

class GpuDbFixedRows : public ::testing::TestWithParam<FixedRow> {};

TEST_P(GpuDbFixedRows, KeepEveryColumn) {
    const FixedRow& c = GetParam();
    const GpuDbTable* table = gpuDbTableForVendor(c.vendor);
    ASSERT_NE(table, nullptr);
    // gpuDbFind returns the first row with the id, so only that row is compared if an id appears
    // twice.
    const int index = gpuDbFind(*table, c.row.deviceId);
    ASSERT_GE(index, 0) << std::hex << c.row.deviceId;
    const GpuDbEntry& row = table->rows[index];
    EXPECT_STREQ(row.codename, c.row.codename);
    EXPECT_STREQ(row.fullName, c.row.fullName);
    // Column numbers in the failure message: 0 DirectX level, 1 unified shaders, 2 vertex, 3
    // pixel, 4 TMUs, 5 ROPs, 6 TDP.
    const int want[] = {c.row.directXLevel, c.row.unifiedShaders, c.row.vertexUnits, c.row.pixelUnits,
                        c.row.tmus, c.row.rops, c.row.tdpWatts};
    const int have[] = {row.directXLevel, row.unifiedShaders, row.vertexUnits, row.pixelUnits,
                        row.tmus, row.rops, row.tdpWatts};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(have[column], want[column]) << row.fullName << ", number column " << column;
}

// The GM204M rows pin all-zero figures, which the getters answer as 0, and the Intel GMA row pins
// -1 TMUs and ROPs as none. The Tahiti XT and Cedar rows hold the table names that
// amdTahitiBoardName and amdFixedNameBySubsystem stand beside.
INSTANTIATE_TEST_SUITE_P(
    Rows, GpuDbFixedRows,
    ::testing::Values(
        FixedRow{0x10DE, {0x0090, "G70", "", "NVIDIA GeForce 7800 GTX", 90, 0, 8, 24, 24, 16, 81}},
        FixedRow{0x10DE, {0x0191, "G80", "", "NVIDIA GeForce 8800 GTX", 100, 128, 0, 0, 64, 24, 145}},
        FixedRow{0x10DE, {0x0400, "G84", "", "NVIDIA GeForce 8600 GTS", 100, 32, 0, 0, 16, 8, 71}},
        FixedRow{0x10DE, {0x1004, "GK110", "", "NVIDIA GeForce GTX 780", 110, 2304, 0, 0, 192, 48, 250}},
        FixedRow{0x10DE, {0x13C0, "GM204", "", "NVIDIA GeForce GTX 980", 110, 2048, 0, 0, 128, 64, 165}},
        FixedRow{0x10DE, {0x13C2, "GM204", "", "NVIDIA GeForce GTX 970", 110, 1664, 0, 0, 104, 64, 145}},
        FixedRow{0x10DE, {0x13D7, "GM204M", "", "NVIDIA GeForce GTX 980M", 110, 0, 0, 0, 0, 0, 0}},
        FixedRow{0x10DE, {0x13D8, "GM204M", "", "NVIDIA GeForce GTX 970M", 110, 0, 0, 0, 0, 0, 0}},
        FixedRow{0x1002, {0x9440, "RV770", "", "ATI Radeon HD 4870", 100, 800, 0, 0, 40, 16, 157}},
        FixedRow{0x1002, {0x68F9, "Cedar", "", "ATI Radeon HD 5450", 110, 80, 0, 0, 8, 4, 19}},
        FixedRow{0x1002,
                 {0x6798, "Tahiti XT", "", "AMD Radeon HD 7970/R9 280X/FirePro D700", 110, 2048, 0, 0, 128, 32, 250}},
        FixedRow{0x5333, {0x9042, "Chrome 440/430", "", "S3 Graphics Chrome 430/440 Series", 100, 64, 0, 0, 16, 4, 0}},
        FixedRow{0x5333, {0x9043, "Chrome 430 GS", "", "S3 Graphics Chrome 430 GS", 100, 64, 0, 0, 16, 4, 0}},
        FixedRow{0x8086, {0x2A42, "GMA 4500MDH", "", "Intel GMA 4500MHD", 100, 10, 0, 0, -1, -1, 0}},
        FixedRow{0x8086, {0x0412, "Haswell(GT2)", "", "Intel HD Graphics 4600 (D)", 110, 20, 0, 0, 4, 2, 84}},
        FixedRow{0x8086,
                 {0x0D22, "Haswell(GT3)", "", "Intel Iris Pro Graphics 5200 (D)", 110, 40, 0, 0, 8, 4, 84}}));

}  // namespace

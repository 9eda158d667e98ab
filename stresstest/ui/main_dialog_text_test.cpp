/*
 * Checks the main dialog's text functions against fixed expected strings. namedRecord builds an
 * initialised record with a name, a vendor and a non-brand subsystem vendor, and each test then
 * sets only the fields its case needs. nameLine wraps the name formatter with a full-size buffer.
 * The table-driven tests build a fresh record for each case, so fields from one case never carry
 * into the next.
 */
#include "main_dialog_text.h"

#include "gpu_sensor_records.h"
#include "readings_shown_whole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

GpuSensorRecord namedRecord(const char* name, int vendor = kNvidiaPciVendorId)
{
    GpuSensorRecord record;
    // Initialising first gives every unset reading its start value; the readings test relies on
    // this for a power of 0.0.
    initGpuSensorRecord(&record);
    snprintf(record.name, sizeof(record.name), "%s", name);
    record.name_length = static_cast<int>(strlen(record.name));
    record.vendor_id = vendor;
    // A subsystem vendor other than the brand's, so the plain name path runs unless a test
    // overrides it.
    record.subsys_vendor_id = 0x1462;
    return record;
}

std::string nameLine(const GpuSensorRecord& record, bool* named = nullptr)
{
    char line[kGpuLineLength + 1];
    const bool result = formatGpuNameLine(record, line, sizeof(line));
    if (named)
        *named = result;
    return line;
}

TEST(GpuNameLine, WithoutRecordsShowsThePrimaryAdapterAndItsIds)
{
    char line[kGpuLineLength + 1];
    formatAdapterNameLine("Wine Adapter", 0, 0, line, sizeof(line));
    EXPECT_STREQ(line, " Wine Adapter (0000-0000)");
    // Ids print as four upper-case hex digits, zero-padded: 0x13c0 shows as 13C0 and 0 as 0000.
    formatAdapterNameLine("GeForce GTX 980", 0x10DE, 0x13c0, line, sizeof(line));
    EXPECT_STREQ(line, " GeForce GTX 980 (10DE-13C0)");
}

TEST(GpuNameLine, BrandBoardsAndOthers)
{
    // Starting at true proves the empty-name call writes false rather than leaving the flag
    // untouched.
    bool named = true;
    EXPECT_EQ(nameLine(namedRecord(""), &named), " N/A");
    EXPECT_FALSE(named);
    EXPECT_EQ(nameLine(namedRecord("GeForce GTX 980"), &named), " GeForce GTX 980");
    EXPECT_TRUE(named);

    GpuSensorRecord brand = namedRecord("NVIDIA GeForce GTX 680");
    brand.subsys_vendor_id = BRAND_PCI_VENDOR_ID;
    EXPECT_EQ(nameLine(brand), " KOVA  GeForce GTX 680");
    GpuSensorRecord brand_amd = namedRecord("Radeon HD 7970", kAmdPciVendorId);
    brand_amd.subsys_vendor_id = BRAND_PCI_VENDOR_ID;
    EXPECT_EQ(nameLine(brand_amd), " KOVA Radeon HD 7970");

    // A 255-character name must come back cut to kGpuLineLength characters by the line's size cap.
    GpuSensorRecord long_name = namedRecord(std::string(255, 'x').c_str());
    EXPECT_EQ(nameLine(long_name).size(), kGpuLineLength);
}

TEST(GpuTemperatureLine, AddsPowerForBoostGpusAndFanWhenTurning)
{
    struct Case {
        bool boost;
        float power, fan;
        const char* expected;
    };
    const Case cases[] = {
        {false, 0, 0, " GPU TEMP:85\xB0" "C, LOAD:97%"},
        {false, 0, 40.7f, " GPU TEMP:85\xB0" "C, LOAD:97%, FAN:40%"},
        {true, 85.0f, 0, " GPU TEMP:85\xB0" "C, LOAD:97%, POWER:85.0 % TDP"},
        {true, 101.0f, 65.0f, " GPU TEMP:85\xB0" "C, LOAD:97%, POWER:101.0 % TDP, FAN:65%"},
    };
    for (const Case& c : cases) {
        GpuSensorRecord record = namedRecord("GPU");
        // Fractions are dropped in the output: 85.9 shows as 85, 97.2 as 97 and a fan of 40.7 as
        // 40.
        record.gpu_temperature = 85.9f;
        record.gpu_load = 97.2f;
        record.boost_gpu = c.boost;
        record.power_percent_tdp = c.power;
        record.fan_speed_percent = c.fan;
        char line[kGpuLineLength + 1];
        formatGpuTemperatureLine(record, line, sizeof(line));
        EXPECT_STREQ(line, c.expected);
    }
}

TEST(GpuClockLine, ByVendorAndClockChoice)
{
    struct Case {
        int vendor;
        bool boost, display_true;
        float true_core, true_volts;
        const char* expected;
    };
    // Rows cover a boost NVIDIA GPU using true readings whatever the flag, true readings chosen
    // when asked for and above zero, the P-state fallback when they are zero or not asked for, AMD
    // always using P-state values, and any other vendor showing "N/A".
    const Case cases[] = {
        {kNvidiaPciVendorId, true, false, 1215.9f, 1.187f, " CORE:1215MHz, MEM:3505MHz, VDDC:1.187V"},
        {kNvidiaPciVendorId, false, true, 700.0f, 1.05f, " P2 - CORE:700MHz, MEM:3505MHz, VDDC:1.050V"},
        {kNvidiaPciVendorId, false, true, 0.0f, 0.0f, " P2 - CORE:772MHz, MEM:2004MHz, VDDC:1.000V"},
        {kNvidiaPciVendorId, false, false, 700.0f, 1.05f, " P2 - CORE:772MHz, MEM:2004MHz, VDDC:1.000V"},
        {kAmdPciVendorId, false, true, 700.0f, 1.05f, " CORE:772MHz, MEM:2004MHz, VDDC:1.000V"},
        {0x8086, false, true, 700.0f, 1.05f, "N/A"},
    };
    for (const Case& c : cases) {
        GpuSensorRecord record = namedRecord("GPU", c.vendor);
        record.boost_gpu = c.boost;
        record.pstate = 2;
        record.true_core_clock = c.true_core;
        record.true_memory_clock = 3505.0f;
        record.true_voltage = c.true_volts;
        record.pstate_core_clock = 772.0f;
        record.pstate_memory_clock = 2004.0f;
        record.pstate_voltage = 1.0f;
        char line[kGpuLineLength + 1];
        formatGpuClockLine(record, c.display_true, line, sizeof(line));
        EXPECT_STREQ(line, c.expected);
    }
}

// Readings past the int range show held to it, in both GPU lines.
TEST(GpuLines, ReadingsOutsideTheIntRangeShowHeldToIt)
{
    // Each row pairs a reading with the text it must show; all readings are set to that one value
    // so both lines can be checked against it.
    for (const ReadingShownWhole& row : kReadingsShownWhole) {
        SCOPED_TRACE(row.name);
        const std::string whole = row.whole;
        GpuSensorRecord record = namedRecord("GPU");
        record.gpu_temperature = record.gpu_load = record.fan_speed_percent = row.value;
        record.boost_gpu = true;
        record.true_core_clock = record.true_memory_clock = row.value;
        record.true_voltage = 1.0f;
        char line[kGpuLineLength + 1];
        formatGpuTemperatureLine(record, line, sizeof(line));
        // Power was never set, so 0.0 is expected; the fan part appears only for positive values,
        // matching the formatter's check.
        EXPECT_EQ(std::string(line), " GPU TEMP:" + whole + "\xB0" "C, LOAD:" + whole + "%, POWER:0.0 % TDP" +
                                         (row.value > 0 ? ", FAN:" + whole + "%" : ""));
        formatGpuClockLine(record, true, line, sizeof(line));
        EXPECT_EQ(std::string(line), " CORE:" + whole + "MHz, MEM:" + whole + "MHz, VDDC:1.000V");
    }
}

TEST(TestChoice, MapsTheThreeScenesAndKeepsTheKindOtherwise)
{
    // The kind is the scene's place in the list, whatever `current` was.
    EXPECT_EQ(testKindOfChoice("Furry KOVA", 3), 1);
    EXPECT_EQ(testKindOfChoice("Tessy KOVA", 1), 2);
    EXPECT_EQ(testKindOfChoice("Furry-Tessy Donut", 1), 3);
    // The CPU burner and unknown or extended texts keep the current kind.
    EXPECT_EQ(testKindOfChoice("CPU burner", 2), 2);
    EXPECT_EQ(testKindOfChoice("", 3), 3);
    EXPECT_EQ(testKindOfChoice("Furry KOVA 2", 3), 3);
}

TEST(ControlColourTable, RowsOfTheDialog)
{
    const ControlColours vantix = controlColours(1022);
    EXPECT_TRUE(vantix.opaque);
    EXPECT_EQ(vantix.background, RGB(245, 75, 0));
    EXPECT_EQ(vantix.brush, ColourBrush_Black);
    EXPECT_EQ(controlColours(1055).text, RGB(200, 200, 200));
    EXPECT_EQ(controlColours(1055).brush, ColourBrush_Skin);
    EXPECT_EQ(controlColours(1053).text, RGB(255, 255, 255));
    EXPECT_EQ(controlColours(1099).brush, ColourBrush_Skin);
    EXPECT_EQ(controlColours(1051).text, RGB(250, 250, 250));
    EXPECT_EQ(controlColours(1051).brush, ColourBrush_Black);
    // Ids outside the table get the default: not opaque, black brush.
    EXPECT_FALSE(controlColours(1000).opaque);
    EXPECT_EQ(controlColours(0).brush, ColourBrush_Black);
}

} // namespace

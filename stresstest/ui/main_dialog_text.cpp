/*
 * Builds the text of the dialog's three GPU lines from one GpuSensorRecord, maps a choice-list
 * text to a test kind, and looks up a control's colours by its id. Each line formatter first
 * clamps the caller's buffer size with lineSize, so no line exceeds kGpuLineLength characters
 * whatever buffer is passed. The temperature line then grows through append, which writes after
 * the text already there. None of the functions keeps state between calls.
 */
#include "main_dialog_text.h"

#include "gpu_sensor_records.h"
#include "whole_reading.h"

#include <cstdio>
#include <cstring>

namespace {

// Choice texts are compared on this many characters at most.
constexpr size_t kChoiceCompareLength = 63;

// Appends printf output to `out` without passing `size`.
template <typename... Args>
void append(char* out, size_t size, const char* format, Args... args)
{
    // Requires `out` to be terminated within `size`; new text goes after it, and nothing is
    // written when no byte beyond the terminator is free, e.g. size 128 with 127 already used.
    const size_t used = strlen(out);
    if (used + 1 < size)
        snprintf(out + used, size - used, format, args...);
}

size_t lineSize(size_t size)
{
    // Caps the usable size at 128 bytes, so a 512-byte buffer still gets at most 127 characters,
    // while a 64-byte one keeps 64.
    return size < kGpuLineLength + 1 ? size : kGpuLineLength + 1;
}

} // namespace

void formatAdapterNameLine(const char* name, int vendor_id, int device_id, char* out, size_t size)
{
    snprintf(out, lineSize(size), " %s (%.4X-%.4X)", name ? name : "", vendor_id, device_id);
}

bool formatGpuNameLine(const GpuSensorRecord& record, char* out, size_t size)
{
    size = lineSize(size);
    // An empty name yields " N/A" and false, so callers can tell a missing name from a real one.
    if (record.name[0] == '\0') {
        snprintf(out, size, " N/A");
        return false;
    }
    if (record.subsys_vendor_id == BRAND_PCI_VENDOR_ID) {
        char branded[kGpuLineLength + 1];
        formatBrandedGpuName(record.name, branded, sizeof(branded));
        snprintf(out, size, " %s", branded);
    } else {
        snprintf(out, size, " %s", record.name);
    }
    return true;
}

void formatGpuTemperatureLine(const GpuSensorRecord& record, char* out, size_t size)
{
    size = lineSize(size);
    snprintf(out, size, " GPU TEMP:%d\xB0" "C, LOAD:%d%%", whole_reading(record.gpu_temperature),
             whole_reading(record.gpu_load));
    // Power shows only for boost GPUs, and fan speed only when above zero, so a stopped or unread
    // fan adds nothing.
    if (record.boost_gpu)
        append(out, size, ", POWER:%.1f %% TDP", record.power_percent_tdp);
    if (record.fan_speed_percent > 0.0f)
        append(out, size, ", FAN:%d%%", whole_reading(record.fan_speed_percent));
}

void formatGpuClockLine(const GpuSensorRecord& record, bool display_true_clock_speeds, char* out,
                        size_t size)
{
    size = lineSize(size);
    if (record.vendor_id == kNvidiaPciVendorId && record.boost_gpu) {
        snprintf(out, size, " CORE:%dMHz, MEM:%dMHz, VDDC:%.3fV", whole_reading(record.true_core_clock),
                 whole_reading(record.true_memory_clock), record.true_voltage);
    } else if (record.vendor_id == kNvidiaPciVendorId) {
        // Each true reading is used only when asked for and above zero, with clocks and voltage
        // chosen separately; the memory clock follows the core clock's choice.
        const bool true_clocks = display_true_clock_speeds && record.true_core_clock > 0.0f;
        const bool true_voltage = display_true_clock_speeds && record.true_voltage > 0.0f;
        snprintf(out, size, " P%d - CORE:%dMHz, MEM:%dMHz, VDDC:%.3fV", record.pstate,
                 whole_reading(true_clocks ? record.true_core_clock : record.pstate_core_clock),
                 whole_reading(true_clocks ? record.true_memory_clock : record.pstate_memory_clock),
                 true_voltage ? record.true_voltage : record.pstate_voltage);
    } else if (record.vendor_id == kAmdPciVendorId) {
        snprintf(out, size, " CORE:%dMHz, MEM:%dMHz, VDDC:%.3fV", whole_reading(record.pstate_core_clock),
                 whole_reading(record.pstate_memory_clock), record.pstate_voltage);
    } else {
        snprintf(out, size, "N/A");
    }
}

int testKindOfChoice(const char* text, int current)
{
    // Only the first kBenchmarkChoiceCount entries are tried, so "CPU burner" keeps `current`; the
    // kind is the entry's index plus one.
    for (int kind = 1; kind <= kBenchmarkChoiceCount; ++kind) {
        if (strncmp(text, kStressTestChoices[kind - 1], kChoiceCompareLength) == 0)
            return kind;
    }
    return current;
}

ControlColours controlColours(int control_id)
{
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF grey = RGB(200, 200, 200);
    const COLORREF near_white = RGB(250, 250, 250);
    switch (control_id) {
    case 1022: case 1023: case 1035: case 1046: case 1092:
        return {white, true, RGB(245, 75, 0), ColourBrush_Black};
    case 1055: case 1026: case 1003: case 1005: case 1008: case 1096:
    case 1027: case 1045: case 1075: case 1093:
        return {grey, false, 0, ColourBrush_Skin};
    case 1053: case 1054:
        return {white, false, 0, ColourBrush_Skin};
    case 1099:
        return {near_white, false, 0, ColourBrush_Skin};
    case 1051:
        return {near_white, false, 0, ColourBrush_Black};
    default:
        // Unlisted ids get white text on a transparent background with the black brush.
        return {white, false, 0, ColourBrush_Black};
    }
}

// What the main dialog shows, as pure functions over plain values: the three
// GPU lines, the test kinds of the choice lists and the control colours.
#pragma once

#include <windows.h>

#include <cstddef>

struct GpuSensorRecord;

// Longest text of a GPU line, without its terminator.
constexpr size_t kGpuLineLength = 127;

// Name line without GPU records: " %s (%.4X-%.4X)" of the primary adapter.
void formatAdapterNameLine(const char* name, int vendor_id, int device_id, char* out, size_t size);
// Name line of a record: " N/A" (false) when the name is empty, " KOVA ..."
// for the brand's boards, else " %s".
bool formatGpuNameLine(const GpuSensorRecord& record, char* out, size_t size);
// " GPU TEMP:%d°C, LOAD:%d%%", the power of a boost GPU and the fan speed.
void formatGpuTemperatureLine(const GpuSensorRecord& record, char* out, size_t size);
// Clocks and voltage by vendor; "N/A" for vendors other than NVIDIA and AMD.
void formatGpuClockLine(const GpuSensorRecord& record, bool display_true_clock_speeds, char* out,
                        size_t size);

// The stress-test and benchmark choices, in list order.
constexpr const char* kStressTestChoices[] = {"Furry KOVA", "Tessy KOVA", "Furry-Tessy Donut",
                                              "CPU burner"};
constexpr int kBenchmarkChoiceCount = 3;   // the first three
constexpr const char* kCpuBurnerChoice = "CPU burner";

// The test kind (1 fur, 2 tessellation, 3 tessellated fur) of a choice text,
// or `current` for any other text.
int testKindOfChoice(const char* text, int current);

// Which brush a control-colour message answers with.
enum ColourBrush {
    ColourBrush_Black,   // g_black_brush
    ColourBrush_Skin,    // the skin's brush
};

struct ControlColours {
    COLORREF text;
    bool opaque;          // background painted with `background`
    COLORREF background;
    ColourBrush brush;
};

ControlColours controlColours(int control_id);

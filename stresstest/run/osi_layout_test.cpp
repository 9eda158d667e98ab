/*
 * Checks layoutOnScreenInfo by its output alone. Each test fills a cAppState with a few GPU
 * records, runs the layout, and then compares the written lines as (y, text) pairs or reads the
 * panel and colours from the OsiLayout. The Layout helper holds the state and layout for one run,
 * so tests change cAppState fields after constructing it and before calling run. The cases cover
 * no GPU, a GPU at zero degrees, a boost GPU with every optional line, the choice of clocks and
 * throttling, the fixed throttling colour, readings beyond the int range, and more GPUs than the
 * table can hold.
 */
#include "osi_layout.h"

#include "app_state.h"
#include "gpu_sensor_records.h"
#include "readings_shown_whole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<int, std::string>> Lines;   // y, text

// A non-boost GPU with both P-state and measured clocks set, so each test decides which show; a
// limit_power of -1 leaves out the policies line.
GpuSensorRecord plainGpu(float temperature)
{
    GpuSensorRecord gpu = {};
    strcpy(gpu.name, "KOVA R9 Test");
    gpu.gpu_temperature = temperature;
    gpu.pstate_core_clock = 900.0f;
    gpu.pstate_memory_clock = 1250.0f;
    gpu.true_core_clock = 875.6f;
    gpu.true_memory_clock = 1249.9f;
    gpu.gpu_load = 97.8f;
    gpu.pstate_voltage = 1.1f;
    gpu.limit_power = -1;
    return gpu;
}

GpuSensorRecord boostGpu()
{
    // Adds every reading that brings an extra line: a fan speed above 0 adds the fan text, and a
    // limit_power of 0 or more adds the policies line.
    GpuSensorRecord gpu = plainGpu(71.5f);
    gpu.boost_gpu = true;
    gpu.true_voltage = 1.175f;
    gpu.power_percent_tdp = 88.25f;
    gpu.fan_speed_percent = 45.0f;
    gpu.fan_speed_rpm = 2100.0f;
    gpu.limit_power = 1;
    gpu.limit_temperature = 0;
    gpu.limit_voltage = 1;
    gpu.limit_overvoltage = 0;
    return gpu;
}

struct Layout {
    cAppState app;
    OsiLayout layout = {};

    explicit Layout(std::vector<GpuSensorRecord> gpus)
    {
        strcpy(app.osi_renderer_name, "llvmpipe");
        strcpy(app.elapsed_time_text, "00:01:02");
        app.fps = 42;
        app.scanner_enabled = false;
        app.tone_down_delay_ms = 0;
        app.gpu_count = static_cast<unsigned int>(gpus.size());
        app.gpu_records = new GpuSensorRecord[gpus.size() + 1];
        for (size_t i = 0; i < gpus.size(); ++i)
            app.gpu_records[i] = gpus[i];
    }

    Lines run(const ArtifactCounts& counts = {0, 0, 0})
    {
        // The panel is sized from gpu_count, the count the layout is given as the library's.
        layoutOnScreenInfo(app, counts, static_cast<int>(app.gpu_count), &layout);
        Lines lines;
        for (int i = 0; i < layout.line_count; ++i)
            lines.emplace_back(layout.lines[i].y, layout.lines[i].text);
        return lines;
    }
};

const std::pair<int, std::string> kRenderer = {10, "OpenGL renderer: llvmpipe"};
const std::pair<int, std::string> kTime = {30, "Time: 00:01:02 - FPS: 42"};

// With no GPU, the first footer line lands at 45 + 5 = 50, and the panel's bottom is 0 * 100 + 50.
TEST(OnScreenInfoLayout, NoGpuGivesTheShortPanelAndTheNextLineAt50)
{
    Layout l({});
    l.app.scanner_enabled = true;
    const Lines expected = {kRenderer, kTime, {50, "Artifacts - cur:1 - max:2 - total:3"}};
    EXPECT_EQ(expected, l.run({1, 2, 3}));
    EXPECT_EQ(5, l.layout.panel.left);
    EXPECT_EQ(600, l.layout.panel.right);
    EXPECT_EQ(5, l.layout.panel.top);
    EXPECT_EQ(50, l.layout.panel.bottom);
}

// The silent GPU still adds its 5-pixel gap, so the footer starts at 55. The panel grows by 100
// regardless, to 150.
TEST(OnScreenInfoLayout, GpuAtZeroDegreesPrintsNothingButMovesTheRestDown)
{
    Layout l({plainGpu(0.0f)});
    l.app.scanner_enabled = true;
    const Lines expected = {kRenderer, kTime, {55, "Artifacts - cur:0 - max:0 - total:0"}};
    EXPECT_EQ(expected, l.run());
    EXPECT_EQ(150, l.layout.panel.bottom);
}

TEST(OnScreenInfoLayout, BoostGpuWithEveryOptionalLine)
{
    Layout l({boostGpu()});
    l.app.scanner_enabled = true;
    l.app.tone_down_delay_ms = 3;
    l.app.gpu_load_limiter = true;
    l.app.display_gpu_load_limiter_delay = true;
    l.app.gpu_load_limiter_delay_us = 250;
    l.app.temperature_alert = true;
    l.app.artifacts_alert = true;
    // The GPU block runs from 50 in steps of 15, leaving y at 125, so the footer lines sit at 130
    // and every 20 after. The expected texts show readings cut to whole numbers (875.6 as 875),
    // and 88.25 printed with %.1f as 88.2.
    const Lines expected = {
        kRenderer,
        kTime,
        {50, "GPU0: KOVA R9 Test"},
        {65, " - CORE:875MHz, MEM:1249MHz, GPU LOAD:97%"},
        {80, " - VDDC: 1.175V, GPU POWER: 88.2 % TDP"},
        {95, " - GPU: 71\xB0" "C, Fan speed: 45% (2100RPM)"},
        {110, " - Limiting policies - power:1, temp:0, voltage:1, OV:0"},
        {130, "Artifacts - cur:0 - max:4 - total:9"},
        {150, "Rendering delay: 3 ms"},
        {170, "GPU load limiter delay: 250 us"},
        {190, "*** ALERT: GPU temperature out of range ***"},
        {210, "*** ALERT: # artifacts out of range ***"},
    };
    EXPECT_EQ(expected, l.run({0, 4, 9}));
}

TEST(OnScreenInfoLayout, ClocksVoltageAndThrottlingOfOtherGpus)
{
    struct Case {
        bool true_clocks;
        bool limiter;
        float true_core;
        float throttling;
        Lines gpu_lines;
    };
    // First case: the setting is off, so P-state clocks show, and the limiter is off, so the 10
    // MHz throttling stays hidden. Second case: measured clocks, and the limiter shows -24MHz,
    // which pushes the voltage and temperature lines down 15. Third case: with no measured clock
    // the P-state clocks show, and a delta of exactly 2 is not over the threshold.
    const Case cases[] = {
        {false, false, 875.6f, 10.0f,
         {{50, "GPU0: KOVA R9 Test"},
          {65, " - CORE:900MHz, MEM:1250MHz, GPU LOAD:97%"},
          {80, " - VDDC: 1.100V"},
          {95, " - GPU: 60\xB0" "C"}}},
        {true, true, 875.6f, 24.4f,
         {{50, "GPU0: KOVA R9 Test"},
          {65, " - CORE:875MHz, MEM:1249MHz, GPU LOAD:97%"},
          {80, " - *** GPU throttling detected: -24MHz ***"},
          {95, " - VDDC: 1.100V"},
          {110, " - GPU: 60\xB0" "C"}}},
        // No measured clock: the P-state's clocks, whatever the setting.
        {true, true, 0.0f, 2.0f,
         {{50, "GPU0: KOVA R9 Test"},
          {65, " - CORE:900MHz, MEM:1250MHz, GPU LOAD:97%"},
          {80, " - VDDC: 1.100V"},
          {95, " - GPU: 60\xB0" "C"}}},
    };
    for (const Case& c : cases) {
        GpuSensorRecord gpu = plainGpu(60.0f);
        gpu.true_core_clock = c.true_core;
        gpu.throttling_delta = c.throttling;
        Layout l({gpu});
        l.app.display_true_clock_speeds = c.true_clocks;
        l.app.gpu_load_limiter = c.limiter;
        Lines expected = {kRenderer, kTime};
        expected.insert(expected.end(), c.gpu_lines.begin(), c.gpu_lines.end());
        EXPECT_EQ(expected, l.run()) << c.true_clocks << c.limiter << c.throttling;
    }
}

TEST(OnScreenInfoLayout, ThrottlingLineIsMagentaWhateverTheTextColour)
{
    GpuSensorRecord gpu = plainGpu(60.0f);
    gpu.throttling_delta = 30.0f;
    Layout l({gpu});
    l.app.gpu_load_limiter = true;
    l.app.osi_color_red = 0.2f;
    l.app.osi_color_green = 0.9f;
    l.app.osi_color_blue = 0.3f;
    l.app.osi_color_alpha = 0.5f;
    l.run();
    // Every line takes the app's colour except the throttling line, which keeps its fixed magenta.
    for (int i = 0; i < l.layout.line_count; ++i) {
        const OsiLine& line = l.layout.lines[i];
        const bool throttling = strstr(line.text, "throttling") != nullptr;
        EXPECT_FLOAT_EQ(throttling ? 1.0f : 0.2f, line.color.red) << line.text;
        EXPECT_FLOAT_EQ(throttling ? 0.0f : 0.9f, line.color.green) << line.text;
        EXPECT_FLOAT_EQ(throttling ? 1.0f : 0.3f, line.color.blue) << line.text;
        EXPECT_FLOAT_EQ(throttling ? 1.0f : 0.5f, line.color.alpha) << line.text;
    }
    // The panel's colours do not follow the app's colour; the alpha still falls from 1 at the left
    // to 0 at the right.
    EXPECT_FLOAT_EQ(0.0f, l.layout.panel.right_color.alpha);
    EXPECT_FLOAT_EQ(1.0f, l.layout.panel.left_color.alpha);
}

// Readings past the int range show held to it; a GPU at 0 degrees or below
// shows no lines, so such a row keeps a temperature of 60.
TEST(OnScreenInfoLayout, ReadingsOutsideTheIntRangeShowHeldToIt)
{
    // Each row pairs a reading with the whole-number text it must show.
    for (const ReadingShownWhole& row : kReadingsShownWhole) {
        SCOPED_TRACE(row.name);
        const std::string whole = row.whole;
        // For a reading of zero or below, the temperature stays at 60 so the GPU block still
        // appears.
        const std::string degrees = row.value > 0.0f ? whole : "60";
        GpuSensorRecord boost = boostGpu();
        boost.gpu_temperature = row.value > 0.0f ? row.value : 60.0f;
        // The chained assignment gives the same reading to the core and memory clocks, the load
        // and the fan RPM.
        boost.true_core_clock = boost.true_memory_clock = boost.gpu_load = boost.fan_speed_rpm = row.value;
        GpuSensorRecord throttled = plainGpu(60.0f);
        throttled.throttling_delta = row.value;
        // The second, non-boost GPU carries the throttling reading, because only a non-boost GPU
        // can show that line.
        Layout l({boost, throttled});
        l.app.gpu_load_limiter = true;
        std::vector<std::string> texts;
        for (const auto& line : l.run())
            texts.push_back(line.second);
        const auto shows = [&](const std::string& text) {
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        };
        EXPECT_TRUE(shows(" - CORE:" + whole + "MHz, MEM:" + whole + "MHz, GPU LOAD:" + whole + "%"));
        EXPECT_TRUE(shows(" - GPU: " + degrees + "\xB0" "C, Fan speed: 45% (" + whole + "RPM)"));
        // The throttling line must appear exactly when the reading is over 2.
        EXPECT_EQ(shows(" - *** GPU throttling detected: -" + whole + "MHz ***"), row.value > 2.0f);
    }
}

TEST(OnScreenInfoLayout, ManyGpusStayWithinTheLineTable)
{
    // 40 GPUs, more than kOsiMaxGpus, so both the line cap and the panel clamp come into play: the
    // bottom is 16 * 100 + 50 = 1650.
    std::vector<GpuSensorRecord> gpus(40, boostGpu());
    Layout l(gpus);
    l.app.scanner_enabled = true;
    layoutOnScreenInfo(l.app, {0, 0, 0}, 40, &l.layout);
    EXPECT_LE(l.layout.line_count, kOsiMaxLines);
    EXPECT_EQ(kOsiMaxGpus * 100 + 50, l.layout.panel.bottom);
}

} // namespace

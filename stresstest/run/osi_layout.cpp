/*
 * Builds the on-screen information from the run state in cAppState and the scanner's artifact
 * counts, as a fixed table of lines plus one panel rectangle, without drawing anything. A
 * LineWriter fills the table in order and quietly stops at kOsiMaxLines. The renderer and time
 * lines sit at fixed rows, then each GPU adds a block whose height depends on which readings it
 * has, then the optional footer lines follow. The panel's height comes from the caller's GPU
 * count, not from the lines actually written.
 */
#include "osi_layout.h"

#include "app_state.h"
#include "gpu_sensor_records.h"
#include "whole_reading.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kTextX = 10;
constexpr OsiColor kThrottlingColor = {1.0f, 0.0f, 1.0f, 1.0f};   // magenta, whatever the settings
constexpr OsiColor kPanelLeftColor = {0.1f, 0.05f, 0.05f, 1.0f};
constexpr OsiColor kPanelRightColor = {0.1f, 0.1f, 0.0f, 0.0f};   // fades out to the right

// Appends lines to one layout, and resets its line_count when constructed, so each layout pass
// needs a fresh writer.
class LineWriter {
public:
    LineWriter(OsiLayout* layout, const OsiColor& color) : m_layout(layout), m_color(color)
    {
        m_layout->line_count = 0;
    }

    // The format attribute lets the compiler check the arguments against the string; 4 and 5 count
    // the implicit this. Lines past the table's end are dropped, text longer than 287 characters
    // is cut by vsnprintf, and an encoding error leaves the text empty.
    void add(int y, const OsiColor& color, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 4, 5)))
    {
        if (m_layout->line_count >= kOsiMaxLines)
            return;
        OsiLine& line = m_layout->lines[m_layout->line_count++];
        va_list args;
        va_start(args, format);
        if (vsnprintf(line.text, sizeof(line.text), format, args) < 0)
            line.text[0] = '\0';
        va_end(args);
        line.x = kTextX;
        line.y = y;
        line.color = color;
    }

    const OsiColor& color() const { return m_color; }

private:
    OsiLayout* m_layout;
    OsiColor m_color;
};

bool useTrueClocks(const cAppState& app, const GpuSensorRecord& gpu)
{
    // Measured clocks show only when the setting is on and a measurement exists; a true_core_clock
    // of zero or less falls back to the P-state clocks.
    return app.display_true_clock_speeds && gpu.true_core_clock > 0.0f;
}

float shownVoltage(const cAppState& app, const GpuSensorRecord& gpu)
{
    // The voltage is checked on its own. With the setting on and true_voltage at 0, the P-state
    // voltage still shows.
    if (app.display_true_clock_speeds && gpu.true_voltage > 0.0f)
        return gpu.true_voltage;
    return gpu.pstate_voltage;
}

// Lines of one GPU, starting at `y`; returns the y after them.
int layoutGpu(const cAppState& app, const GpuSensorRecord& gpu, int index, int y, LineWriter& out)
{
    const OsiColor& color = out.color();
    out.add(y, color, "GPU%d: %s", index, gpu.name);
    y += 15;
    // A boost GPU always shows measured clocks, voltage and power whatever
    // display_true_clock_speeds says, and never shows the throttling line.
    if (gpu.boost_gpu) {
        out.add(y, color, " - CORE:%dMHz, MEM:%dMHz, GPU LOAD:%d%%", whole_reading(gpu.true_core_clock),
                whole_reading(gpu.true_memory_clock), whole_reading(gpu.gpu_load));
        y += 15;
        out.add(y, color, " - VDDC: %.3fV, GPU POWER: %.1f %% TDP", gpu.true_voltage, gpu.power_percent_tdp);
        y += 15;
    } else {
        const bool true_clocks = useTrueClocks(app, gpu);
        out.add(y, color, " - CORE:%dMHz, MEM:%dMHz, GPU LOAD:%d%%",
                whole_reading(true_clocks ? gpu.true_core_clock : gpu.pstate_core_clock),
                whole_reading(true_clocks ? gpu.true_memory_clock : gpu.pstate_memory_clock),
                whole_reading(gpu.gpu_load));
        y += 15;
        // Only a delta over 2 MHz shows: 24.4 prints -24MHz, and exactly 2.0 prints nothing.
        if (app.gpu_load_limiter && gpu.throttling_delta > 2.0f) {
            out.add(y, kThrottlingColor, " - *** GPU throttling detected: -%dMHz ***",
                    whole_reading(gpu.throttling_delta));
            y += 15;
        }
        const float voltage = shownVoltage(app, gpu);
        // A voltage of zero or less leaves the VDDC line out.
        if (voltage > 0.0f) {
            out.add(y, color, " - VDDC: %.3fV", voltage);
            y += 15;
        }
    }
    if (gpu.fan_speed_percent > 0.0f)
        out.add(y, color, " - GPU: %d\xB0" "C, Fan speed: %d%% (%dRPM)", whole_reading(gpu.gpu_temperature),
                whole_reading(gpu.fan_speed_percent), whole_reading(gpu.fan_speed_rpm));
    else
        out.add(y, color, " - GPU: %d\xB0" "C", whole_reading(gpu.gpu_temperature));
    y += 15;
    // A negative limit_power leaves the policies line out.
    if (gpu.limit_power >= 0) {
        out.add(y, color, " - Limiting policies - power:%d, temp:%d, voltage:%d, OV:%d", gpu.limit_power,
                gpu.limit_temperature, gpu.limit_voltage, gpu.limit_overvoltage);
        y += 15;
    }
    return y;
}

// Optional lines below the GPUs, each 20 pixels apart.
void layoutFooter(const cAppState& app, const ArtifactCounts& counts, int y, LineWriter& out)
{
    const OsiColor& color = out.color();
    // Each footer line sits 5 pixels below the running y, and each line moves y on by 20.
    if (app.scanner_enabled) {
        out.add(y + 5, color, "Artifacts - cur:%d - max:%d - total:%d", counts.current, counts.maximum, counts.total);
        y += 20;
    }
    if (app.tone_down_delay_ms != 0) {
        out.add(y + 5, color, "Rendering delay: %d ms", app.tone_down_delay_ms);
        y += 20;
    }
    if (app.gpu_load_limiter && app.display_gpu_load_limiter_delay) {
        out.add(y + 5, color, "GPU load limiter delay: %d us", app.gpu_load_limiter_delay_us);
        y += 20;
    }
    if (app.temperature_alert) {
        out.add(y + 5, color, "*** ALERT: GPU temperature out of range ***");
        y += 20;
    }
    if (app.artifacts_alert)
        out.add(y + 5, color, "*** ALERT: # artifacts out of range ***");
}

} // namespace

void layoutOnScreenInfo(const cAppState& app, const ArtifactCounts& counts, int gpu_count_for_panel,
                        OsiLayout* layout)
{
    // Holds the count to 0..kOsiMaxGpus. The panel is 50 pixels tall with no GPU and each GPU adds
    // 100, so 2 GPUs give bottom 250 and 40 give 1650.
    const int panel_gpus = gpu_count_for_panel < 0 ? 0 : (gpu_count_for_panel > kOsiMaxGpus ? kOsiMaxGpus
                                                                                             : gpu_count_for_panel);
    layout->panel = {5, 5, 600, panel_gpus * 100 + 50, kPanelLeftColor, kPanelRightColor};

    const OsiColor color = {app.osi_color_red, app.osi_color_green, app.osi_color_blue, app.osi_color_alpha};
    LineWriter out(layout, color);
    out.add(10, color, "OpenGL renderer: %s", app.osi_renderer_name);
    out.add(30, color, "Time: %s - FPS: %d", app.elapsed_time_text, app.fps);

    int y = 45;
    // A null record array counts as no GPU whatever gpu_count says, and at most kOsiMaxGpus GPUs
    // are laid out.
    const unsigned int gpus = app.gpu_records ? app.gpu_count : 0;
    for (unsigned int i = 0; i < gpus && i < static_cast<unsigned int>(kOsiMaxGpus); ++i) {
        // Every GPU slot moves y down by 5, even one that prints nothing. With no GPU the footer
        // starts at 45 + 5 = 50; with one GPU at 0 degrees it starts at 55.
        y += 5;
        const GpuSensorRecord& gpu = app.gpu_records[i];
        // A temperature of zero or less hides the GPU's whole block.
        if (gpu.gpu_temperature > 0.0f)
            y = layoutGpu(app, gpu, static_cast<int>(i), y, out);
    }
    layoutFooter(app, counts, y, out);
}

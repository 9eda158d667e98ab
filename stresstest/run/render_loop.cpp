/*
 * Runs the render thread's frame loop, one frame at a time. prepareRenderLoop fills
 * RenderLoopLocals and the starting flags, and it must run before the first iteration.
 * runFrameLoop then calls runFrameIteration until a stop is requested or an iteration returns
 * false with the reason in a LoopEnd. Each iteration advances the host clock, renders and counts a
 * frame, and runs perSecondStep each time a full second of timer units has gathered; that step
 * refreshes the texts, the alarm and the limits. A benchmark leaves its warm-up by asking for a
 * counter restart and is scored once its set duration is reached in whole seconds.
 */
#include "render_loop.h"

#include "resources/resource.h"

#include "app_identity.h"
#include "app_state.h"
#include "extras/score_texts.h"
#include "gpu_sensor_records.h"
#include "whole_reading.h"

#include <cstdio>

namespace {

// Size of the formatted text buffers; snprintf cuts longer texts short instead of writing past the
// end.
constexpr int kTextSize = 512;
// Frame time used while no test runs and the clock is not read.
constexpr uint64_t kIdleFrameUnits = 16000;
// The bar steps only when strictly more than this has passed since its last step, so 10 ms frames
// step it at 110, 220, … 990 ms.
constexpr uint64_t kActivityStepMs = 100;

// Timer units per whole second; tests hand in a cAppState they built, so the
// unit follows its flag rather than a global.
uint64_t unitsPerSecond(const cAppState& app)
{
    return app.microsecond_timer ? 1000000u : 1000u;
}

uint64_t benchmarkDurationUnits(const cAppState& app)
{
    // A zero or negative duration gives 0 units; with the microsecond timer 60000 ms becomes
    // 60,000,000 units.
    const uint64_t ms = app.benchmark_duration_ms > 0 ? static_cast<uint64_t>(app.benchmark_duration_ms) : 0;
    return app.microsecond_timer ? ms * 1000u : ms;
}

// NOTE: compared in whole timer units: elapsed x 0.001 lands a hair above the
// limit at the limit itself (5000 x 0.001 > 5), which ended runs one second early.
bool pastSeconds(const cAppState& app, const RenderLoopLocals& locals, int seconds)
{
    // A negative limit never passes, and the product is formed in 64 bits. With a 5 s limit, 5000
    // ms is not past but 5010 ms is.
    return seconds >= 0 && app.elapsed_time > static_cast<uint64_t>(seconds) * locals.units_per_second;
}

void showZeroScore(cAppState& app)
{
    setScoreTexts(app, "0", "(0 FPS)");
}

// Limit end: the run state a finished test leaves behind.
void endRun(cAppState& app)
{
    app.benchmark_mode = false;
    app.test_running = false;
}

// Restarting the host clock and zeroing last_time together makes the next clock reading the first
// frame's whole dt. The dialog and score resets are skipped once a stop is requested, but the
// elapsed text is reset regardless.
void restartCounters(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host, bool benchmark)
{
    host.restartClock();
    app.frames_this_second = 0;
    app.second_time = 0;
    app.benchmark_frames = 0;
    app.elapsed_time = 0;
    app.last_time = 0;
    // Recomputed from the current duration, so the measuring phase counts from its own restart and
    // not from the warm-up.
    locals.duration_units = benchmarkDurationUnits(app);
    // NOTE: the warm-up's seconds must not count towards the measuring
    // phase: a benchmark shorter than its warm-up would end after one frame.
    locals.benchmark_done = false;
    if (!app.stop_requested) {
        host.setActivityBar(0);
        host.setDialogText(IDC_TEST_TIME, "00:00:00");
        showZeroScore(app);
    }
    snprintf(app.elapsed_time_text, sizeof(app.elapsed_time_text), "00:00:00");
    app.restart_counters = false;
    if (benchmark && app.benchmark_measuring && !app.stop_requested) {
        char title[kTextSize];
        snprintf(title, sizeof(title), "%s - Benchmarking...", kProgramName);
        host.setWindowTitle(title);
    }
}

// With no test running, the clock is not read, elapsed_time stays put and a fixed frame time is
// returned. Otherwise second_time collects each dt until perSecondStep zeroes it.
uint64_t advanceClock(cAppState& app, cRenderLoopHost& host)
{
    if (!app.test_running)
        return kIdleFrameUnits;
    const uint64_t reading = host.readClock();
    const uint64_t dt = reading - app.last_time;
    app.elapsed_time = reading;
    app.second_time += dt;
    app.last_time = reading;
    return dt;
}

void stepActivityBar(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host)
{
    // Converts microsecond readings to ms so the 100 ms step works with either timer.
    const uint64_t ms = app.microsecond_timer ? app.elapsed_time / 1000u : app.elapsed_time;
    if (!app.stop_requested && ms - locals.last_progress_ms > kActivityStepMs) {
        locals.last_progress_ms = ms;
        host.stepActivityBar();
    }
}

// Always passes three ints; formats with fewer conversions ignore the extra ones.
void logf(cRenderLoopHost& host, const char* format, int a, int b = 0, int c = 0)
{
    char text[kTextSize];
    snprintf(text, sizeof(text), format, a, b, c);
    host.log(text);
}

// NOTE: "no artifacts" is decided on the total: a scan that found none at the
// very end must not hide what earlier scans found.
void scanTimeEnd(cAppState& app, cRenderLoopHost& host)
{
    // Read once, so the close and both message forms use the same snapshot of counts.
    const ArtifactCounts counts = host.artifactCounts();
    host.postClose();
    char text[kTextSize];
    if (counts.total != 0) {
        snprintf(text, sizeof(text),
                 "Artifacts scanning session over (duration: %d sec).\n\r\n\r"
                 "Artifacts: %d - Max: %d - Total: %d",
                 app.max_scan_time, counts.current, counts.maximum, counts.total);
    } else {
        snprintf(text, sizeof(text),
                 "Artifacts scanning session over (duration: %d sec).\n\r\n\rNo artifacts found.",
                 app.max_scan_time);
    }
    host.showInformation(text);
    endRun(app);
}

struct GpuPeaks {
    float temperature;   // degrees C
    float load;          // percent
};

// Takes the maximum of each field on its own, so the two peaks can come from different GPUs. For
// example, {60.9, 30.7} and {75.2, 10.0} give 75.2 °C and 30.7 %, shown as 75 and 30. Peaks start
// at 0, so readings below zero show as 0, and null records give zeros.
GpuPeaks gpuPeaks(const cAppState& app)
{
    GpuPeaks peaks = {0.0f, 0.0f};
    if (!app.gpu_records)
        return peaks;
    for (unsigned int i = 0; i < app.gpu_count; ++i) {
        const GpuSensorRecord& record = app.gpu_records[i];
        if (record.gpu_temperature > peaks.temperature)
            peaks.temperature = record.gpu_temperature;
        if (record.gpu_load > peaks.load)
            peaks.load = record.gpu_load;
    }
    return peaks;
}

void showSecondTexts(cAppState& app, cRenderLoopHost& host, bool benchmark, const GpuPeaks& peaks)
{
    char text[kTextSize];
    const int temperature = whole_reading(peaks.temperature);
    const int load = whole_reading(peaks.load);
    if (benchmark) {
        snprintf(text, sizeof(text), "%d", app.fps);
        // The FPS control is set even after a stop request; only the title below is held back.
        host.setDialogText(IDC_BENCHMARK_FPS, text);
        if (!app.benchmark_measuring)
            snprintf(text, sizeof(text), "%s - Benchmark - Warming up...", kProgramName);
        else
            snprintf(text, sizeof(text), "%s - %dFPS - GPU:%d\xB0" "C,%d%% - %s", kProgramName, app.fps,
                     temperature, load, app.elapsed_time_text);
    } else if (app.scanner_enabled) {
        snprintf(text, sizeof(text), "%s - %dFPS - GPU:%d\xB0" "C,%d%% - %d artifact(s) - %s", kProgramName,
                 app.fps, temperature, load, host.artifactCounts().total, app.elapsed_time_text);
    } else {
        snprintf(text, sizeof(text), "%s - %dFPS - GPU:%d\xB0" "C,%d%% - %s", kProgramName, app.fps,
                 temperature, load, app.elapsed_time_text);
    }
    if (!app.stop_requested)
        host.setWindowTitle(text);
}

void stopAlarm(cAppState& app, cRenderLoopHost& host)
{
    if (app.alarm_playing) {
        host.stopAlarm();
        app.alarm_playing = false;
    }
}

// Runs once a second. A disabled alarm silences a playing one and skips both checks.
void soundAlarm(cAppState& app, cRenderLoopHost& host)
{
    if (!app.enable_alarm) {
        stopAlarm(app, host);
        return;
    }
    const int total = host.artifactCounts().total;
    // Artifacts sound the alarm only while the max-artifacts limit is off, because with the limit
    // on, checkLimits ends the run instead.
    const bool artifacts = !app.enable_stress_test_max_artifacts && app.stress_test_max_artifacts_value > 0 &&
                           total > app.stress_test_max_artifacts_value;
    app.artifacts_alert = artifacts;
    // The temperature check runs only without temperature protection. The first GPU at or above
    // the threshold plays the alarm and returns, leaving artifacts_alert as just set.
    if (!app.gpu_temp_protection && app.gpu_records && app.gpu_count > 0) {
        app.temperature_alert = false;
        for (unsigned int i = 0; i < app.gpu_count; ++i) {
            if (app.gpu_records[i].gpu_temperature >= app.gpu_temp_threshold) {
                app.temperature_alert = true;
                host.playAlarm();
                return;
            }
        }
    }
    if (artifacts)
        host.playAlarm();
    else
        stopAlarm(app, host);
}

// True when a limit ended the run.
bool checkLimits(cAppState& app, const RenderLoopLocals& locals, cRenderLoopHost& host)
{
    // The duration limit is checked first. Each limit logs, posts a close and clears the run
    // flags. With 250 ms frames and 5 s, the check at 5 s fails and the run ends at 6 s.
    if (app.enable_stress_test_max_duration && app.stress_test_max_duration_value_sec > 0 &&
        pastSeconds(app, locals, app.stress_test_max_duration_value_sec)) {
        logf(host, "Stress test stopped - Max duration reached: %d sec.", app.stress_test_max_duration_value_sec);
        host.postClose();
        endRun(app);
        return true;
    }
    const int total = host.artifactCounts().total;
    // Strictly greater: with a limit of 1, a total of 2 ends the run.
    if (app.enable_stress_test_max_artifacts && app.stress_test_max_artifacts_value > 0 &&
        total > app.stress_test_max_artifacts_value) {
        logf(host, "Stress test stopped - Max artifacts threshold reached: %d", total);
        host.postClose();
        endRun(app);
        return true;
    }
    return false;
}

// The dialog always gets all three counts. The log gets a line only when the latest scan found
// artifacts, so {0, 4, 4} updates the dialog silently.
void showArtifactCounts(cRenderLoopHost& host)
{
    const ArtifactCounts counts = host.artifactCounts();
    char text[32];
    snprintf(text, sizeof(text), "%d", counts.current);
    host.setDialogText(IDC_ARTIFACTS_CURRENT, text);
    snprintf(text, sizeof(text), "%d", counts.maximum);
    host.setDialogText(IDC_ARTIFACTS_MAX, text);
    snprintf(text, sizeof(text), "%d", counts.total);
    host.setDialogText(IDC_ARTIFACTS_TOTAL, text);
    if (counts.current != 0)
        logf(host, "Artifacts: %d - Max: %d - Total: %d", counts.current, counts.maximum, counts.total);
}

// True when the run ended.
bool perSecondStep(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host, bool benchmark)
{
    // Zeroing second_time instead of subtracting one second drops any remainder past the second.
    app.fps = app.frames_this_second;
    app.frames_this_second = 0;
    app.second_time = 0;

    // Whole seconds only; 4296 s formats as "01:11:36".
    const uint64_t seconds = app.elapsed_time / locals.units_per_second;
    formatElapsedTime(seconds, app.elapsed_time_text, sizeof(app.elapsed_time_text));
    if (!app.stop_requested)
        host.setDialogText(IDC_TEST_TIME, app.elapsed_time_text);

    // Done at the first whole second whose units reach the duration. A 1500 ms run ends at 2 s and
    // a 2500 ms run at 3 s.
    if (benchmark && seconds * locals.units_per_second >= locals.duration_units)
        locals.benchmark_done = true;

    // Order matters. Titles and the alarm reflect this second before the limits may end the run,
    // and only a limit makes this step return true.
    showSecondTexts(app, host, benchmark, gpuPeaks(app));
    soundAlarm(app, host);
    if (checkLimits(app, locals, host))
        return true;
    // After a stop request the artifact controls are left as they were.
    if (app.stop_requested)
        return false;
    if (!benchmark)
        showArtifactCounts(host);
    return false;
}

// The benchmark's frame rate over the whole seconds of its set duration; a
// run of one second or less reports none, and its score lines go without it.
int benchmarkFrameRate(const cAppState& app, const RenderLoopLocals& locals)
{
    // Whole seconds of the set duration, not of the time run: 2500 ms gives 2, so 300 frames give
    // 150 FPS, and 60000 ms with 12345 frames gives 205.
    const uint64_t seconds = locals.duration_units / locals.units_per_second;
    if (seconds <= 1 || app.benchmark_frames <= 0)
        return 0;
    return static_cast<int>(static_cast<uint64_t>(app.benchmark_frames) / seconds);
}

void scoreBenchmark(cAppState& app, const RenderLoopLocals& locals, cRenderLoopHost& host)
{
    // Rounded down to a multiple of ten: 12345 frames score 12340.
    const int score = (app.benchmark_frames / 10) * 10;
    const int frame_rate = benchmarkFrameRate(app, locals);
    char text[kTextSize];
    char fps_text[32];
    snprintf(text, sizeof(text), "%d", score);
    snprintf(fps_text, sizeof(fps_text), "(%d FPS)", frame_rate);
    setScoreTexts(app, text, fps_text);

    // The box appears when the 3D display does not show the score itself, or when one is asked for
    // anyway.
    const bool box = !host.scoreShownIn3D() || app.display_score_in_msgbox;
    if (frame_rate > 0) {
        snprintf(text, sizeof(text), "Benchmark score: %d points, %dFPS (duration: %d ms, resolution: %dx%d)", score,
                 frame_rate, app.benchmark_duration_ms, app.width, app.height);
        host.log(text);
        if (box) {
            snprintf(text, sizeof(text), "Benchmark score: %d points, %dFPS\r\n- Duration: %d ms\r\n- Resolution: %dx%d",
                     score, frame_rate, app.benchmark_duration_ms, app.width, app.height);
            host.showInformation(text);
        }
    } else {
        snprintf(text, sizeof(text), "Benchmark score: %d points (duration: %d ms, resolution: %dx%d)", score,
                 app.benchmark_duration_ms, app.width, app.height);
        host.log(text);
        if (box) {
            snprintf(text, sizeof(text), "Benchmark score: %d points\r\n- Duration: %d ms\r\n- Resolution: %dx%d", score,
                     app.benchmark_duration_ms, app.width, app.height);
            host.showInformation(text);
        }
    }
    host.postClose();
    // The run ends with stop_requested false as well as the run flags cleared.
    app.stop_requested = false;
    endRun(app);
}

} // namespace

// Hours do not wrap at 24 and widen as needed: 360059 s gives "100:00:59". %.2d pads each field to
// at least two digits.
void formatElapsedTime(uint64_t seconds, char* text, int size)
{
    snprintf(text, static_cast<size_t>(size), "%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
             static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
}

void prepareRenderLoop(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host)
{
    app.frames_this_second = 0;
    app.second_time = 0;
    app.benchmark_frames = 0;
    app.temperature_alert = false;
    app.artifacts_alert = false;
    locals.units_per_second = unitsPerSecond(app);
    // Converts timer units to seconds for the dt handed to frame().
    app.seconds_per_tick = app.microsecond_timer ? 0.000001 : 0.001;
    locals.duration_units = benchmarkDurationUnits(app);
    locals.benchmark_done = false;

    // VSync is off while a test runs; runFrameIteration re-syncs it whenever test_running changes.
    app.vsync_disabled = app.test_running;
    host.setVSync(!app.vsync_disabled);

    char text[kTextSize] = "";
    if (app.dc_fc)
        snprintf(text, sizeof(text), "dcd:%d - fc:%d - fcd:%d", 0, 0, 0);
    host.setDialogText(kCounterDebugControl, text);

    app.benchmark_measuring = false;
    app.elapsed_time = 0;
    locals.last_progress_ms = 0;
    // Post-processing is on for FXAA, or for a benchmark whose test_kind is 2.
    app.post_processing = app.fxaa || (app.benchmark_mode && app.test_kind == 2);
}

bool runFrameIteration(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host, LoopEnd* end)
{
    const bool benchmark = app.benchmark_mode;
    if (app.vsync_disabled != app.test_running) {
        app.vsync_disabled = app.test_running;
        host.setVSync(!app.vsync_disabled);
    }
    // The elapsed time checked here is from the previous frame, so a 3 s warm-up of 100 ms frames
    // draws 31 frames (the 31st reaches 3100 ms). The restart in this same iteration keeps those
    // frames out of benchmark_frames.
    if (benchmark && !app.benchmark_measuring && pastSeconds(app, locals, static_cast<int>(app.benchmark_warmup_sec))) {
        app.benchmark_measuring = true;
        app.restart_counters = true;
    }
    if (app.restart_counters)
        restartCounters(app, locals, host, benchmark);

    host.applySceneRequests();
    const uint64_t dt = advanceClock(app, host);
    stepActivityBar(app, locals, host);
    host.frame(static_cast<double>(dt) * app.seconds_per_tick);

    if (app.screenshot_requested) {
        // Cleared first: a screenshot that finds no frame asks again.
        app.screenshot_requested = false;
        host.takeScreenshot();
    }
    // Checked every frame, not only once a second, and before the frame is counted. A 5 s scan of
    // 10 ms frames ends at 5010 ms.
    if (app.max_scan_time > 0 && pastSeconds(app, locals, app.max_scan_time)) {
        scanTimeEnd(app, host);
        *end = LoopEnd_ScanTime;
        return false;
    }
    // Frames count only while a test runs, so idle frames never reach fps or the score.
    if (app.test_running) {
        app.frames_this_second += 1;
        app.benchmark_frames += 1;
    }
    if (app.second_time >= locals.units_per_second && app.test_running &&
        perSecondStep(app, locals, host, benchmark)) {
        *end = LoopEnd_Limit;
        return false;
    }
    // benchmark_done is set only by perSecondStep, so the score comes in the same iteration as the
    // second that reached the duration.
    if (benchmark && app.benchmark_measuring && locals.benchmark_done) {
        scoreBenchmark(app, locals, host);
        *end = LoopEnd_Score;
        return false;
    }
    // NOTE: one wait for the whole delay: Windows rounds every sleep up to
    // whole timer ticks (15.6 ms), so slices would each add most of a tick.
    // The wait ends on a stop, so a delay of days cannot hold the stop up.
    host.waitRenderingDelay(app.tone_down_delay_ms > 0 ? app.tone_down_delay_ms : 0);
    return true;
}

// stop_requested is checked only between iterations, so a stop raised during a frame lets that
// iteration finish, including its delay wait.
LoopEnd runFrameLoop(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host)
{
    LoopEnd end = LoopEnd_StopRequested;
    while (!app.stop_requested) {
        if (!runFrameIteration(app, locals, host, &end))
            return end;
    }
    return LoopEnd_StopRequested;
}

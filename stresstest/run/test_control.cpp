#include "test_control.h"

#include "app_log.h"
#include "app_state.h"
#include "gpu_sensor_records.h"
#include "render_loop.h"
#include "render_stop.h"
#include "render_thread.h"
#include "message_boxes.h"
#include "resources/resource.h"
#include "extras/alarm.h"
#include "scene_names.h"
#include "test_fit.h"
#include "test_fit_platform.h"
#include "test_window.h"

#include <commctrl.h>

#include <climits>

namespace {

// A start control older dialogs had; enabling it does nothing today.
constexpr int kUnusedStartControl = 1050;

unsigned megabytes(uint64_t bytes)
{
    const uint64_t mb = bytes / (1024 * 1024);
    return mb > UINT_MAX ? UINT_MAX : static_cast<unsigned>(mb);
}

// NOTE: checked before the window is made: a window the GL cannot draw
// ends the process inside the driver before any scene can refuse it.
bool sizeFitsThisMachine()
{
    uint64_t available = UINT64_MAX;
    if (!g_test_fit_platform.availableAddressSpace(&available))
        available = UINT64_MAX;
    const int max_viewport = g_test_fit_platform.maxViewportSide();
    switch (judgeTestFit(g_app.width, g_app.height, max_viewport, available)) {
    case TestFit_Fits:
        return true;
    case TestFit_PastViewport:
        writeLog("Test window %dx%d: a side is larger than the largest viewport (%d).", g_app.width, g_app.height,
                 max_viewport);
        break;
    case TestFit_PastAddressSpace:
        writeLog("Test window %dx%d: the test needs %u MB of address space, %u MB are left.", g_app.width,
                 g_app.height, megabytes(testAddressSpaceNeed(g_app.width, g_app.height)), megabytes(available));
        break;
    }
    showError(kFrameBuffersRefused, sceneNameOfTestKind(g_app.test_kind), g_app.width, g_app.height);
    return false;
}

bool startTest(bool benchmark)
{
    if (g_app.test_window)
        return false;
    // NOTE: the render loop clears the time only once its scene is set up;
    // a test refused before that must not log the last test's duration.
    g_app.elapsed_time = 0;
    if (!sizeFitsThisMachine() || !createTestWindow(TestWindowActions{stopStressTest, requestScannerEnabled}))
        return false;
    if (g_app.main_dialog) {
        SendDlgItemMessageA(g_app.main_dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
        SendDlgItemMessageA(g_app.main_dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 10));
    }
    g_app.benchmark_mode = benchmark;
    // NOTE: a run that ended by itself (a limit, the score) may leave a stop
    // request behind, and the thread's own "not done" comes only once it
    // runs: both are settled here, so that the new loop runs and a stop
    // issued right after the start waits for the thread.
    clearRenderStop();
    g_app.render_thread_done = false;
    g_app.render_thread = CreateThread(nullptr, 0, renderThread, nullptr, 0, nullptr);
    if (!g_app.render_thread) {
        g_app.render_thread_done = true;
        return false;
    }
    return true;
}

void logGpuTemperatures()
{
    if (!g_app.gpu_records)
        return;
    for (unsigned int i = 0; i < g_app.gpu_count; ++i) {
        const GpuSensorRecord& gpu = g_app.gpu_records[i];
        if (gpu.name[0] != '\0')
            writeLog("- GPU %d:  %s", static_cast<int>(i) + 1, gpu.name);
        writeLog("  - Temperatures: GPU=%.3f\xB0" "C, PCB=%.3f\xB0" "C", gpu.gpu_temperature, gpu.pcb_temperature);
    }
}

void logTestEnd()
{
    writeLog("Stress test stopped.");
    const uint64_t units_per_second = g_app.microsecond_timer ? 1000000u : 1000u;
    char duration[32];
    formatElapsedTime(g_app.elapsed_time / units_per_second, duration, sizeof(duration));
    writeLog("Stress test duration: %s", duration);
    logGpuTemperatures();
}

} // namespace

bool startStressTest()
{
    return startTest(false);
}

bool startBenchmark()
{
    return startTest(true);
}

bool stopStressTest()
{
    if (g_app.test_window)
        destroyTestWindow();
    g_app.test_running = false;
    if (g_app.alarm_playing && g_app.alarm_window) {
        stopAlarmSound();
        g_app.alarm_playing = false;
    }
    resetLiveSceneScannerCounters();
    const int controls[] = {IDC_SETTINGS, IDC_START_STRESS_TEST, IDC_START_BENCHMARK, kUnusedStartControl,
                            IDC_RESET_ALL};
    enableDialogControls(controls, 5);
    logTestEnd();
    return true;
}

bool autoStartScan()
{
    if (!g_app.auto_start_scan)
        return false;
    // NOTE: cleared first, so that it starts once whatever runs inside a
    // refusal box's modal loop. A test the user started, or whose start
    // waits in its box, is left alone: a second start would open a second
    // box or fail, and its stop would end the user's test.
    g_app.auto_start_scan = false;
    if (g_app.test_running || g_app.test_window)
        return false;
    if (g_app.main_dialog) {
        EnableWindow(GetDlgItem(g_app.main_dialog, IDC_START_STRESS_TEST), FALSE);
        EnableWindow(GetDlgItem(g_app.main_dialog, IDC_START_BENCHMARK), FALSE);
    }
    g_app.scanner_enabled = true;
    g_app.test_running = true;
    g_app.benchmark_mode = false;
    g_app.restart_counters = true;
    const bool started = startStressTest();
    if (started) {
        BringWindowToTop(g_app.test_window);
        SetForegroundWindow(g_app.test_window);
    } else {
        stopStressTest();
    }
    return started;
}

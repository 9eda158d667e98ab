// Stand-ins for the parts of the program built after its frame: enough to
// start, run a main dialog that can be closed, and exit cleanly.
#include "app_state.h"
#include "gpu_sensor_records.h"
#include "main_dialog.h"
#include "app_log.h"
#include "resources/resource.h"
#include "test_control.h"
#include "test_window.h"

#include <commctrl.h>

// Reports that no GPU was found and leaves the count at 0, so no records are ever built.
bool detectGpus()
{
    g_app.gpu_count = 0;
    return false;
}

// delete[] on a null array does nothing, so this can run whether or not records exist.
bool freeGpuRecords()
{
    g_app.gpu_count = 0;
    delete[] g_app.gpu_records;
    g_app.gpu_records = nullptr;
    return true;
}

// Does no polling: it only sleeps one interval at a time until the stop flag is set.
DWORD WINAPI gpuMonitoringThread(LPVOID)
{
    while (!g_app.monitor_stop_requested)
        Sleep(static_cast<DWORD>(g_app.hardware_polling_interval));
    return 0;
}

namespace {

// The timer that runs the automatic scan once the dialog is up.
constexpr UINT_PTR kAutoStartTimer = 2;

// The start commands of the main dialog, reduced to the fur scene.
void startFromDialog(HWND dialog, bool benchmark)
{
    // Disables these buttons so that no second start or settings change is possible while the test
    // runs.
    const int controls[] = {IDC_SETTINGS, IDC_START_STRESS_TEST, IDC_START_BENCHMARK, IDC_RESET_ALL};
    for (int control : controls)
        EnableWindow(GetDlgItem(dialog, control), FALSE);
    g_app.test_kind = 1;
    // The scanner runs only in a stress test, and only when its box is checked.
    g_app.scanner_enabled = !benchmark && IsDlgButtonChecked(dialog, IDC_ENABLE_SCANNER) == BST_CHECKED;
    if (!benchmark)
        resetLiveSceneScannerCounters();
    g_app.test_running = true;
    g_app.benchmark_mode = benchmark;
    g_app.restart_counters = true;
    g_app.benchmark_measuring = false;
    g_app.gpu_load_limiter_delay_us = 0;
    if (benchmark)
        writeLog("Starting benchmark (duration: %dms)...", g_app.benchmark_duration_ms);
    else
        writeLog("Starting stress test...");
    // If the start fails, stopStressTest undoes the state set above.
    if (!(benchmark ? startBenchmark() : startStressTest()))
        stopStressTest();
}

void closeMainDialog(HWND dialog, INT_PTR result)
{
    // The timer is stopped first, so the automatic start cannot fire on a dialog that is closing.
    KillTimer(dialog, kAutoStartTimer);
    destroyTestWindow();
    EndDialog(dialog, result);
    g_app.main_dialog = nullptr;
}

} // namespace

INT_PTR CALLBACK mainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        g_app.main_dialog = dialog;
        if (g_app.auto_start_scan)
            g_app.scanner_enabled = true;
        CheckDlgButton(dialog, IDC_ENABLE_SCANNER, g_app.scanner_enabled ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        // The first tick comes one GPU sensor sampling interval after the dialog opens.
        SetTimer(dialog, kAutoStartTimer, static_cast<UINT>(g_app.gpu_sensors_sampling_interval_ms), nullptr);
        return TRUE;
    case WM_TIMER:
        if (wparam == kAutoStartTimer && g_app.auto_start_scan) {
            // Killed before the scan starts, so the automatic scan runs only once.
            KillTimer(dialog, kAutoStartTimer);
            autoStartScan();
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_START_STRESS_TEST:
        case IDC_START_BENCHMARK:
            startFromDialog(dialog, LOWORD(wparam) == IDC_START_BENCHMARK);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            closeMainDialog(dialog, LOWORD(wparam));
            return TRUE;
        default:
            // Any other command is left to the default dialog processing.
            return FALSE;
        }
    case WM_CLOSE:
        closeMainDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}


/*
 * Sets the program's settings back to their "Reset All" values in two layers.
 * resetAllSettingValues only writes fields of the cAppState it is given. resetAllSettings applies
 * it to g_app and then brings the dialog's texts, progress bar, scanner check box and resolution
 * combo into line with the new values. selectResolutionItem picks the combo item whose text is the
 * new size in "WxH" form. The order matters: the values are written before the dialog is updated,
 * because the combo is chosen from g_app.width and g_app.height.
 */
#include "reset_all.h"

#include "app_state.h"
#include "extras/score_texts.h"
#include "probix.h"
#include "resources/resource.h"
#include "scenes/fur_layers.h"
#include "test_control.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

void resetAllSettingValues(cAppState& app, int primary_device_id)
{
    app.display_true_clock_speeds = true;
    app.dlgbox_pos_x = -1;
    app.dlgbox_pos_y = -1;

    // Set through setScoreTexts rather than field by field; the test reads them back as score_text
    // "0" and score_fps_text "(0 FPS)".
    setScoreTexts(app, "0", "(0 FPS)");

    app.scanner_polling_interval = 1000.0f;
    app.gpu_temp_threshold = 100.0f;
    app.max_scan_time = 7200;
    app.frames_this_second = 0;
    app.second_time = 0;
    app.last_time = 0;
    app.elapsed_time = 0;
    app.benchmark_frames = 0;
    app.enable_osi = true;
    app.threaded_artifact_scanning = false;
    app.quick_artifact_scanning = false;
    app.tone_down_delay_ms = 0;
    // The ceiling follows the adapter: id 0x1088 (kLowLoadCeilingDeviceId) gives 75, and any other
    // id, such as 0x13C2, gives 90.
    app.max_gpu_load = primary_device_id == kLowLoadCeilingDeviceId ? 75.0f : 90.0f;
    app.gpu_load_limiter_delay_us = 500;
    app.gpu_load_limiter = false;
    app.gpu_load_limiter_available = true;

    app.heavy_power_draw = false;
    // Copied from default_benchmark_duration_ms on the same state rather than from a constant
    // here.
    app.benchmark_duration_ms = app.default_benchmark_duration_ms;
    app.fullscreen = false;
    app.enable_alarm = false;
    app.scanner_enabled = true;

    app.enable_stress_test_max_artifacts = false;
    app.stress_test_max_artifacts_value = 1;
    app.enable_stress_test_max_duration = false;
    app.stress_test_max_duration_value_sec = 900;
    // NOTE: an alarm already sounding keeps playing; only the flags clear.
    app.alarm_playing = false;
    app.temperature_alert = false;
    app.artifacts_alert = false;

    app.width = 512;
    app.height = 512;

    app.osi_color_red = 1.0f;
    app.osi_color_green = 1.0f;
    app.osi_color_blue = 1.0f;
}

void resetAllSettings(HWND dialog)
{
    // The device id comes from the Probix singleton, so the GPU load ceiling matches the primary
    // adapter.
    resetAllSettingValues(g_app, Probix::getInstance()->getPrimaryDeviceId());

    SetDlgItemTextA(dialog, IDC_TEST_TIME, "00:00:00");
    // The four counters read "0", while the test time gets its own "00:00:00" text above.
    const int zero_texts[] = {IDC_ARTIFACTS_CURRENT, IDC_ARTIFACTS_MAX, IDC_ARTIFACTS_TOTAL,
                              IDC_BENCHMARK_FPS};
    for (const int id : zero_texts)
        SetDlgItemTextA(dialog, id, "0");
    resetLiveSceneScannerCounters();
    SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
    setFurDensityPreset();
    CheckDlgButton(dialog, IDC_ENABLE_SCANNER, BST_CHECKED);
    // Must follow the reset of g_app, whose width and height are now 512 x 512, so "512x512" is
    // looked for.
    selectResolutionItem(dialog, g_app.width, g_app.height);
}

void selectResolutionItem(HWND dialog, int width, int height)
{
    HWND combo = GetDlgItem(dialog, IDC_RESOLUTION);
    if (!combo)
        return;
    char wanted[64];
    // For example, 512 and 512 give "512x512".
    snprintf(wanted, sizeof(wanted), "%dx%d", width, height);
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // NOTE: CB_GETLBTEXT takes no buffer size; longer items are skipped
        // rather than copied.
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // A failed length query (negative) or an item of 64 or more characters is passed over. For
        // example, a 200-character item never reaches the 64-byte buffer.
        if (length < 0 || length >= static_cast<LRESULT>(sizeof(wanted)))
            continue;
        char item[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        // Bounded at 63, the longest text that both buffers hold with their terminator.
        if (strncmp(item, wanted, 63) == 0) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    // With no match, for example "800x600" absent, index 0 is selected.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

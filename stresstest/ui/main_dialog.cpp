#include "main_dialog.h"

#include "about_dialog.h"
#include "app_identity.h"
#include "app_log.h"
#include "app_state.h"
#include "cpu_burner/cpu_burner_dialog.h"
#include "extras/alarm.h"
#include "extras/monitor_launcher.h"
#include "extras/score3d.h"
#include "extras/score_texts.h"
#include "gpu_monitor_thread.h"
#include "gpu_sensor_facade.h"
#include "gpu_sensor_records.h"
#include "main_dialog_text.h"
#include "message_boxes.h"
#include "program_folder.h"
#include "reset_all.h"
#include "resources/main_dialog_ids.h"
#include "resources/resource.h"
#include "scenes/fur_layers.h"
#include "screen_platform.h"
#include "screen_position.h"
#include "settings/settings_dialog.h"
#include "skin/control_colour.h"
#include "skin/main_dialog_skin.h"
#include "test_control.h"
#include "test_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

namespace {

// [SECTION] Constants

enum MainDialogTimer {
    MainDialogTimer_AutoStart = 2,   // the "/scan" start
    MainDialogTimer_Sensors = 180,   // GPU lines and temperature protection
    MainDialogTimer_Score3D = 200,   // 3D score display
};

constexpr UINT kScore3DPeriodMs = 20;
constexpr float kScore3DStepSeconds = 0.02f;

constexpr const char* kHomePageUrl = "https://www.kova-tools.example/";
constexpr int kChoiceTextSize = 128;
constexpr int kSkinButtonPressOffset = 2;

// NOTE: 1050 is not in template 129; disabling it does nothing.
constexpr int kStartDisabledControls[] = {IDC_SETTINGS, IDC_START_STRESS_TEST,
                                          IDC_START_BENCHMARK, IDC_RESET_SETTINGS, 1050};
constexpr int kBenchmarkDisabledControls[] = {IDC_SETTINGS, IDC_START_STRESS_TEST,
                                              IDC_START_BENCHMARK, IDC_RESET_SETTINGS};
// The two start buttons, all that the "/scan" start and a machine without
// drivers disable. NOTE: the "/scan" start leaves the settings and "Reset
// All" open: the scan period reaches the running scene, the rest waits for
// the next test, and the fur a reset rebuilds is freed only once the scene
// lets go of it.
constexpr int kStartButtons[] = {IDC_START_STRESS_TEST, IDC_START_BENCHMARK};

// [SECTION] Small helpers

void setText(HWND dialog, int control, const char* text)
{
    SetDlgItemTextA(dialog, control, text);
}

void enableControl(HWND dialog, int control, bool enabled)
{
    HWND window = GetDlgItem(dialog, control);
    if (window)
        EnableWindow(window, enabled ? TRUE : FALSE);
}

template <size_t N>
void disableControls(HWND dialog, const int (&controls)[N])
{
    for (const int control : controls)
        enableControl(dialog, control, false);
}

void selectedChoiceText(HWND dialog, int control, char* text, int size)
{
    text[0] = '\0';
    GetDlgItemTextA(dialog, control, text, size);
}

bool cpuBurnerChosen(HWND dialog)
{
    char text[kChoiceTextSize];
    selectedChoiceText(dialog, IDC_STRESS_TEST_CHOICE, text, sizeof(text));
    return strcmp(text, kCpuBurnerChoice) == 0;
}

HBRUSH skinBrush()
{
    return g_skin_brush ? g_skin_brush : g_black_brush;
}

void showGpuLines(HWND dialog)
{
    showGpuTemperatures(g_app.selected_gpu, dialog);
    showGpuClocks(g_app.selected_gpu, dialog);
    showGpuName(g_app.selected_gpu, dialog);
}

bool haveRecords()
{
    GpuSensorRecord unused;
    return copyGpuRecord(0, &unused);
}

// A line of the record of GPU `gpu` (formatted by `format` into a buffer
// of kGpuLineLength + 1): empty without records, unchanged without that GPU.
bool showSensorLine(int gpu, HWND dialog, int control,
                    void (*format)(const GpuSensorRecord& record, char* line))
{
    if (!haveRecords()) {
        setText(dialog, control, "");
        return false;
    }
    GpuSensorRecord record;
    if (gpu < 0 || !copyGpuRecord(static_cast<unsigned>(gpu), &record))
        return false;
    char line[kGpuLineLength + 1];
    format(record, line);
    setText(dialog, control, line);
    return true;
}

// [SECTION] Initialisation

void fillChoice(HWND dialog, int control, const char* const* items, int count, int reserve_items,
                int reserve_bytes)
{
    SendDlgItemMessageA(dialog, control, CB_INITSTORAGE, reserve_items, reserve_bytes);
    for (int i = 0; i < count; ++i)
        SendDlgItemMessageA(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
    SendDlgItemMessageA(dialog, control, CB_SETCURSEL, 0, 0);
}

void fillChoices(HWND dialog)
{
    const int stress_count = static_cast<int>(sizeof(kStressTestChoices) / sizeof(kStressTestChoices[0]));
    fillChoice(dialog, IDC_STRESS_TEST_CHOICE, kStressTestChoices, stress_count, 10, 10 * 100);
    fillChoice(dialog, IDC_BENCHMARK_CHOICE, kStressTestChoices, kBenchmarkChoiceCount, 10, 10 * 100);
    SendDlgItemMessageA(dialog, IDC_GPU_CHOICE, CB_INITSTORAGE, 20, 20 * 200);
    for (unsigned i = 1; i <= g_app.gpu_count; ++i) {
        char item[32];
        snprintf(item, sizeof(item), "GPU%u", i);
        SendDlgItemMessageA(dialog, IDC_GPU_CHOICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendDlgItemMessageA(dialog, IDC_GPU_CHOICE, CB_SETCURSEL, 0, 0);
}

// Whether the dialog at (x, y) would show a piece the user can see and
// take hold of on some monitor; the piece grows with the skin. Without an
// answer from the screens the position is taken as it is.
bool positionShowsDialog(HWND dialog, int x, int y)
{
    RECT areas[kMaxMonitors];
    const int count = g_screen_platform.monitorWorkAreas(areas, kMaxMonitors);
    RECT rect;
    if (count <= 0 || !GetWindowRect(dialog, &rect))
        return true;
    const int piece_long = static_cast<int>(kShownPieceLong * g_skin_scale);
    const int piece_short = static_cast<int>(kShownPieceShort * g_skin_scale);
    return windowShowsAPieceOnOneWorkArea(x, y, rect.right - rect.left, rect.bottom - rect.top, piece_long,
                                          piece_short, areas, count);
}

void placeDialog(HWND dialog)
{
    const int x = g_app.dlgbox_pos_x;
    const int y = g_app.dlgbox_pos_y;
    if (x < 0 && y < 0)
        return;
    // NOTE: the close stores where the dialog was, so a position on no
    // screen (a monitor since unplugged), or one that leaves only a sliver
    // or a see-through corner on it, would hide the dialog at every start;
    // it opens at its default place instead and is stored from there.
    if (positionShowsDialog(dialog, x, y))
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        writeLog("The saved position of the main dialog (%d, %d) shows too little of it on any screen: the "
                 "dialog opens at its default place.",
                 x, y);
    char title[64];
    snprintf(title, sizeof(title), "%s %d.%d.%d", kProgramName, kVersionMajor, kVersionMinor,
             kVersionBuild);
    SetWindowTextA(dialog, title);
}

void setCloseButtonBitmap(HWND dialog)
{
    HANDLE bitmap = LoadImageA(g_app.hinstance, MAKEINTRESOURCEA(IDB_CLOSE_BUTTON), IMAGE_BITMAP,
                               0, 0, LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS);
    HWND button = GetDlgItem(dialog, IDC_CLOSE);
    // NOTE: without its picture the button keeps its "X" text.
    if (!bitmap || !button)
        return;
    SetWindowLongA(button, GWL_STYLE, GetWindowLongA(button, GWL_STYLE) | BS_BITMAP);
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

void releaseCloseButtonBitmap(HWND dialog)
{
    const HGDIOBJ bitmap = reinterpret_cast<HGDIOBJ>(
        SendDlgItemMessageA(dialog, IDC_CLOSE, BM_GETIMAGE, IMAGE_BITMAP, 0));
    if (bitmap)
        DeleteObject(bitmap);
}

void setupProgressBar(HWND dialog)
{
    SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETSTEP, 10, 0);
    SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
    SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETBARCOLOR, 0, RGB(255, 255, 255));
    SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETBKCOLOR, 0, RGB(0, 0, 0));
}

void buildSkin(HWND dialog)
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    g_skin_scale = skinScaleForDpi(dpi);
    if (!applyMainDialogSkin(dialog))
        writeLog("The main dialog's skin could not be loaded: the plain dialog is shown.");
}

void onInitDialog(HWND dialog)
{
    HICON icon = LoadIconA(g_app.hinstance, MAKEINTRESOURCEA(IDI_PROGRAM));
    if (icon)
        SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    g_app.main_dialog = dialog;
    setText(dialog, IDC_GPU_NAME, "");
    setText(dialog, IDC_GPU_CLOCKS, "");
    setText(dialog, IDC_GPU_SENSORS, "");

    buildSkin(dialog);
    setCloseButtonBitmap(dialog);
    placeDialog(dialog);

    char version[32];
    snprintf(version, sizeof(version), "v%d.%d.%d", kVersionMajor, kVersionMinor, kVersionBuild);
    setText(dialog, IDC_VERSION, version);
    setText(dialog, IDC_TEST_TIME, "00:00:00");
    setText(dialog, IDC_ARTIFACTS_CURRENT, "0");
    setText(dialog, IDC_ARTIFACTS_MAX, "0");
    setText(dialog, IDC_ARTIFACTS_TOTAL, "0");

    setFurDensityPreset();
    if (!g_app.drivers_detected)
        disableControls(dialog, kStartButtons);

    fillChoices(dialog);
    g_app.selected_gpu = 0;
    showGpuLines(dialog);

    if (g_app.auto_start_scan)
        g_app.scanner_enabled = true;
    CheckDlgButton(dialog, IDC_ENABLE_SCANNER, g_app.scanner_enabled ? BST_CHECKED : BST_UNCHECKED);

    setText(dialog, IDC_START_STRESS_TEST, "Start GPU\r\nstress test");
    setText(dialog, IDC_START_BENCHMARK, "Start benchmark");
    setText(dialog, IDC_SETTINGS, "Settings");
    setScoreTexts(g_app, "0", "(0 FPS)");

    setupProgressBar(dialog);

    SetTimer(dialog, MainDialogTimer_Sensors,
             static_cast<UINT>(monitoringPeriodMs(g_app.hardware_polling_interval)), nullptr);
    SetTimer(dialog, MainDialogTimer_AutoStart,
             static_cast<UINT>(monitoringPeriodMs(g_app.gpu_sensors_sampling_interval_ms)), nullptr);
    SetTimer(dialog, MainDialogTimer_Score3D, kScore3DPeriodMs, nullptr);
}

// [SECTION] Commands

void prepareRun(bool benchmark)
{
    g_app.test_running = true;
    g_app.benchmark_mode = benchmark;
    g_app.restart_counters = true;
    g_app.benchmark_measuring = false;
    g_app.gpu_load_limiter_delay_us = 0;
}

// Gives the 3D score its first frame before a test window makes it rest;
// false when no start may follow. NOTE: its set-up may show an error box,
// whose modal loop runs the dialog's timers and commands: the dialog may be
// closed there, or a test started ("/scan", or a start pressed meanwhile),
// which a second start would stop.
bool score3DReadyForTest(HWND dialog)
{
    const HWND test_window = g_app.test_window;
    score3DFirstFrameBeforeTest(dialog, MainDialogTimer_Score3D);
    return g_app.main_dialog == dialog && g_app.test_window == test_window;
}

void startStressTestCommand(HWND dialog)
{
    if (cpuBurnerChosen(dialog)) {
        openCpuBurnerDialog();
        return;
    }
    if (!score3DReadyForTest(dialog))
        return;
    readStressTestChoice(dialog);
    disableControls(dialog, kStartDisabledControls);
    resetLiveSceneScannerCounters();
    prepareRun(false);
    writeLog("Starting stress test...");
    if (!startStressTest())
        stopStressTest();
}

void startBenchmarkCommand(HWND dialog)
{
    if (!score3DReadyForTest(dialog))
        return;
    readBenchmarkChoice(dialog);
    disableControls(dialog, kBenchmarkDisabledControls);
    prepareRun(true);
    writeLog("Starting benchmark (duration: %dms)...", g_app.benchmark_duration_ms);
    if (!startBenchmark())
        stopStressTest();
}

void resetArtifactCounters(HWND dialog)
{
    writeLog("Reseting artifacts counter...");
    resetLiveSceneScannerCounters();
    setText(dialog, IDC_ARTIFACTS_CURRENT, "0");
    setText(dialog, IDC_ARTIFACTS_MAX, "0");
}

void openLogFile(HWND dialog)
{
    char path[kAppDirSize + 16];
    snprintf(path, sizeof(path), "%slog.txt", g_app_dir);
    ShellExecuteA(dialog, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

void scannerSwitchClicked(HWND dialog)
{
    g_app.scanner_enabled = IsDlgButtonChecked(dialog, IDC_ENABLE_SCANNER) == BST_CHECKED;
    if (g_app.scanner_enabled)
        requestScannerReferenceReset();
}

void gpuChoiceChanged(HWND dialog)
{
    const LRESULT index = SendDlgItemMessageA(dialog, IDC_GPU_CHOICE, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    g_app.selected_gpu = static_cast<int>(index);
    showGpuTemperatures(g_app.selected_gpu, dialog);
    showGpuClocks(g_app.selected_gpu, dialog);
    showGpuName(g_app.selected_gpu, dialog);
}

void closeMainDialog(HWND dialog)
{
    if (!g_app.main_dialog)
        return;
    RECT rect;
    if (GetWindowRect(dialog, &rect)) {
        g_app.dlgbox_pos_x = rect.left;
        g_app.dlgbox_pos_y = rect.top;
    }
    KillTimer(dialog, MainDialogTimer_Sensors);
    KillTimer(dialog, MainDialogTimer_AutoStart);
    KillTimer(dialog, MainDialogTimer_Score3D);
    readBenchmarkChoice(dialog);
    readStressTestChoice(dialog);
    destroyTestWindow();
    // NOTE: destroyed with a quit message rather than ended with EndDialog:
    // the dialog may be closed from inside another modal loop on this
    // thread (the CPU burner's dialog has no owner, so the main dialog stays
    // usable over it), which EndDialog would not end. The quit message ends
    // every loop down to WinMain, which shows no message box after it.
    DestroyWindow(dialog);
    g_app.main_dialog = nullptr;
    PostQuitMessage(0);
}

void onCommand(HWND dialog, int id, int notification)
{
    switch (id) {
    case IDC_START_STRESS_TEST:
        startStressTestCommand(dialog);
        break;
    case IDC_START_BENCHMARK:
        startBenchmarkCommand(dialog);
        break;
    case IDC_RESET_ARTIFACTS:
        resetArtifactCounters(dialog);
        break;
    case IDC_SCREENSHOT:
        requestScreenshot();
        break;
    case IDC_VANTIX:
        if (!launchMonitoringUtility())
            showError("Unable to start Vantix!");
        break;
    case IDC_RESET_SETTINGS:
        resetAllSettings(dialog);
        break;
    case IDC_LOG_FILE:
        openLogFile(dialog);
        break;
    case IDC_SETTINGS:
        runSettingsDialog(dialog);
        break;
    case IDC_CLOSE:
        closeMainDialog(dialog);
        break;
    case IDM_ABOUT:
        DialogBoxParamA(g_app.hinstance, MAKEINTRESOURCEA(IDD_ABOUT), dialog, aboutDlgProc, 0);
        break;
    case IDC_HOME_PAGE:
        ShellExecuteA(dialog, "open", kHomePageUrl, nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case IDC_ENABLE_SCANNER:
        if (notification == BN_CLICKED)
            scannerSwitchClicked(dialog);
        break;
    case IDC_GPU_CHOICE:
        if (notification == CBN_SELCHANGE)
            gpuChoiceChanged(dialog);
        break;
    default:
        break;
    }
}

// [SECTION] Timers

void autoStartTick(HWND dialog)
{
    if (!g_app.auto_start_scan)
        return;
    // NOTE: stopped before the start: a refused start shows its box, whose
    // modal loop runs this timer too, and each tick would start again.
    KillTimer(dialog, MainDialogTimer_AutoStart);
    // NOTE: a test started meanwhile is left alone by the start itself.
    score3DFirstFrameBeforeTest(dialog, MainDialogTimer_Score3D);
    if (g_app.main_dialog == dialog)
        autoStartScan();
}

void onTimer(HWND dialog, UINT_PTR timer)
{
    switch (timer) {
    case MainDialogTimer_AutoStart:
        autoStartTick(dialog);
        break;
    case MainDialogTimer_Sensors:
        showGpuLines(dialog);
        applyTemperatureProtection(dialog);
        break;
    case MainDialogTimer_Score3D:
        score3DTimerTick(dialog, MainDialogTimer_Score3D, kScore3DStepSeconds);
        break;
    default:
        break;
    }
}

// [SECTION] Drawing

INT_PTR onControlColour(HDC dc, HWND control)
{
    const ControlColours colours = controlColours(GetDlgCtrlID(control));
    HBRUSH brush = colours.brush == ColourBrush_Skin ? skinBrush() : g_black_brush;
    if (brush == g_skin_brush && brush)
        alignBrushWithParent(dc, control);
    return answerControlColour(dc, colours.text, colours.opaque, colours.background, brush);
}

const ButtonSkin* findButtonSkin(HWND control)
{
    for (const ButtonSkin& skin : g_app.button_skins) {
        if (skin.control == control && skin.bitmap)
            return &skin;
    }
    return nullptr;
}

void blitBitmap(HDC target, HBITMAP bitmap)
{
    BITMAP info;
    if (!GetObjectA(bitmap, sizeof(info), &info))
        return;
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

bool onDrawItem(const DRAWITEMSTRUCT& item)
{
    const ButtonSkin* skin = findButtonSkin(item.hwndItem);
    if (!skin)
        return false;
    const int offset = (item.itemState & ODS_SELECTED) ? kSkinButtonPressOffset : 0;
    SetWindowPos(item.hwndItem, nullptr, skin->x + offset, skin->y + offset, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    blitBitmap(item.hDC, skin->bitmap);
    return true;
}

bool onPaint(HWND dialog)
{
    if (!g_app.skin_bitmap)
        return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    blitBitmap(dc, g_app.skin_bitmap);
    EndPaint(dialog, &paint);
    return true;
}

bool onLeftButtonDown(HWND dialog)
{
    if (!g_app.skin_bitmap)
        return false;
    // NOTE: moves the borderless skinned window as if its caption were held.
    ReleaseCapture();
    SendMessageA(dialog, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return true;
}

} // namespace

// [SECTION] GPU lines

bool showGpuName(int gpu, HWND dialog)
{
    char line[kGpuLineLength + 1];
    GpuSensorRecord record;
    if (!haveRecords()) {
        const GpuSensorFacade& f = g_gpu_sensor_facade;
        formatAdapterNameLine(f.getMainGPUName(), f.getPrimaryVendorId(), f.getPrimaryDeviceId(),
                              line, sizeof(line));
        setText(dialog, IDC_GPU_NAME, line);
        return true;
    }
    if (gpu < 0 || !copyGpuRecord(static_cast<unsigned>(gpu), &record))
        return false;
    const bool named = formatGpuNameLine(record, line, sizeof(line));
    setText(dialog, IDC_GPU_NAME, line);
    return named;
}

bool showGpuTemperatures(int gpu, HWND dialog)
{
    return showSensorLine(gpu, dialog, IDC_GPU_SENSORS, [](const GpuSensorRecord& record, char* line) {
        formatGpuTemperatureLine(record, line, kGpuLineLength + 1);
    });
}

bool showGpuClocks(int gpu, HWND dialog)
{
    return showSensorLine(gpu, dialog, IDC_GPU_CLOCKS, [](const GpuSensorRecord& record, char* line) {
        formatGpuClockLine(record, g_app.display_true_clock_speeds, line, kGpuLineLength + 1);
    });
}

// [SECTION] Choices and protection

void readStressTestChoice(HWND dialog)
{
    g_app.scanner_enabled = IsDlgButtonChecked(dialog, IDC_ENABLE_SCANNER) == BST_CHECKED;
    char text[kChoiceTextSize];
    selectedChoiceText(dialog, IDC_STRESS_TEST_CHOICE, text, sizeof(text));
    g_app.test_kind = testKindOfChoice(text, g_app.test_kind);
}

void readBenchmarkChoice(HWND dialog)
{
    g_app.scanner_enabled = false;
    char text[kChoiceTextSize];
    selectedChoiceText(dialog, IDC_BENCHMARK_CHOICE, text, sizeof(text));
    g_app.test_kind = testKindOfChoice(text, g_app.test_kind);
}

bool applyTemperatureProtection(HWND dialog)
{
    // NOTE: a start whose refusal box is open has set test_running but has
    // no test to stop: stopping it there re-enabled the start buttons under
    // the box and logged a second stop when the start returned.
    if (!g_app.gpu_temp_protection || !g_app.test_running || !g_app.test_window)
        return false;
    if (firstGpuAtOrAboveTemperature(g_app.gpu_temp_threshold) < 0)
        return false;
    stopStressTest();
    showWarning(dialog, "The graphics card has exceeded GPU temperature threshold, stress test has "
                        "stopped.");
    return true;
}

// [SECTION] Dialog procedure

INT_PTR CALLBACK mainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        onCommand(dialog, LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_TIMER:
        onTimer(dialog, static_cast<UINT_PTR>(wparam));
        return TRUE;
    case WM_CLOSE:
        closeMainDialog(dialog);
        return TRUE;
    case WM_SYSCOMMAND:
        // NOTE: default processing drops the system commands of a disabled
        // window, and a dialog this one owns (settings, with the power-draw
        // dialog or the image chooser over it; About) keeps it disabled: the
        // close of its title bar or of the taskbar would be lost.
        if ((wparam & 0xFFF0) != SC_CLOSE)
            return FALSE;
        closeMainDialog(dialog);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX:
        return onControlColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DRAWITEM:
        return onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)) ? TRUE : FALSE;
    case WM_PAINT:
        return onPaint(dialog) ? TRUE : FALSE;
    case WM_LBUTTONDOWN:
        return onLeftButtonDown(dialog) ? TRUE : FALSE;
    case WM_DESTROY:
        g_app.main_dialog = nullptr;
        releaseCloseButtonBitmap(dialog);
        return FALSE;
    case WM_NCDESTROY:
        // NOTE: the buttons and texts that draw with the skin are gone now.
        releaseMainDialogSkin();
        return FALSE;
    default:
        return handleAlarmWindowRequest(dialog, message) ? TRUE : FALSE;
    }
}

#include "main_dialog.h"

#include "app_state.h"
#include "cpu_burner/cpu_burner.h"
#include "cpu_burner/cpu_burner_dialog_ids.h"
#include "cpu_burner_test_support.h"
#include "extras/score3d.h"
#include "fake_gpu_machine.h"
#include "gpu_sensor_records.h"
#include "live_scene.h"
#include "program_folder.h"
#include "resources/main_dialog_ids.h"
#include "resources/settings_dialog_ids.h"
#include "score3d_frames.h"
#include "screen_platform.h"
#include "test_control.h"
#include "test_support.h"
#include "test_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string controlText(HWND dialog, int id)
{
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

std::string windowText(HWND window)
{
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Takes the quit message out of this thread's queue; true when there was one.
bool takeQuitMessage()
{
    MSG quit;
    return PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

bool enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

std::string comboItem(HWND dialog, int id, int index)
{
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

void command(HWND dialog, int id, int notification = BN_CLICKED)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notification),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void choose(HWND dialog, int id, int index)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0);
    command(dialog, id, CBN_SELCHANGE);
}

// A window size no process has the address space for: its start is refused
// with the frame buffers' box before any window is made.
constexpr int kRefusedSide = 99999999;
const char kRefusedSizeBox[] =
    "(KOVA_GPU_Furry_Test) Unable to allocate the frame buffers for 99999999x99999999. Test startup failed.";
// The period given to the timer under test, and how long the user leaves a
// box open: three of its periods, which the box's modal loop runs.
constexpr DWORD kTimerPeriodMs = 50;
constexpr DWORD kBoxOpenMs = 3 * kTimerPeriodMs;
// How long a timer's first tick may take to come on a slow (emulated) run.
constexpr DWORD kFirstTickLimitMs = 20000;

FakeGpu hotGpu(const char* name, int bus, float temperature)
{
    FakeGpu gpu;
    gpu.name = name;
    gpu.bus = bus;
    gpu.temperature = temperature;
    gpu.load = 97.0f;
    gpu.fan_percent = 40.0f;
    gpu.core_mhz = 700.0f;
    gpu.memory_mhz = 2004.0f;
    gpu.current_pstate = {0, 772.0f, 2004.0f, 1544.0f, 1.0f};
    return gpu;
}

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        if (!g_black_brush)
            g_black_brush = CreateSolidBrush(RGB(0, 0, 0));
        g_app.hinstance = GetModuleHandleA(nullptr);
        g_app.drivers_detected = true;
        g_app.dlgbox_pos_x = g_app.dlgbox_pos_y = -1;
        g_app.auto_start_scan = false;
        // NOTE: long periods keep the dialog's timers out of the tests.
        g_app.hardware_polling_interval = 60000;
        g_app.gpu_sensors_sampling_interval_ms = 60000;
        g_app.test_running = false;
        g_app.test_window = nullptr;
        g_app.fullscreen = false;
        g_app.width = g_app.height = 64;
        g_app.gpu_temp_protection = true;
        g_app.gpu_temp_threshold = 80.0f;
        g_app.scanner_enabled = true;
        g_app.display_true_clock_speeds = true;
        g_app_platform.messageBox = fakeMessageBox;
        g_shown_boxes.clear();
    }

    void TearDown() override
    {
        if (g_app.test_window)
            stopStressTest();
        if (m_dialog && IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        g_app.main_dialog = nullptr;
        g_app.test_running = false;
        // NOTE: a close's quit message would end the next test's modal loops.
        takeQuitMessage();
    }

    HWND open()
    {
        m_dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr,
                                      mainDlgProc, 0);
        EXPECT_NE(m_dialog, nullptr);
        return m_dialog;
    }

    void twoGpus(float first_temperature, float second_temperature)
    {
        g_fake_gpus.gpus = {hotGpu("GeForce GTX 580", 1, first_temperature),
                            hotGpu("GeForce GTX 980", 2, second_temperature)};
        detectGpus();
        pollGpuSensors();
    }

    FakeGpuFacadeGuard m_facade;
    PlatformGuard m_platform;
    LogCapture m_log;
    HWND m_dialog = nullptr;
};

TEST_F(MainDialogTest, OpensWithItsTextsChoicesAndGpuLines)
{
    twoGpus(65.0f, 70.0f);
    HWND dialog = open();
    EXPECT_EQ(g_app.main_dialog, dialog);
    EXPECT_EQ(windowText(dialog), "KOVA Torvane X");
    EXPECT_EQ(controlText(dialog, IDC_VERSION), "v2.3.4");
    EXPECT_EQ(controlText(dialog, IDC_TEST_TIME), "00:00:00");
    EXPECT_EQ(controlText(dialog, IDC_ARTIFACTS_MAX), "0");
    EXPECT_EQ(controlText(dialog, IDC_ARTIFACTS_CURRENT), "0");
    EXPECT_EQ(controlText(dialog, IDC_ARTIFACTS_TOTAL), "0");
    EXPECT_EQ(controlText(dialog, IDC_BENCHMARK_FPS), " 0");
    EXPECT_EQ(controlText(dialog, IDC_START_STRESS_TEST), "Start GPU\r\nstress test");
    EXPECT_EQ(controlText(dialog, IDC_START_BENCHMARK), "Start benchmark");

    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_STRESS_TEST_CHOICE, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(comboItem(dialog, IDC_STRESS_TEST_CHOICE, 3), "CPU burner");
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_BENCHMARK_CHOICE, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(comboItem(dialog, IDC_BENCHMARK_CHOICE, 2), "Furry-Tessy Donut");
    EXPECT_EQ(comboItem(dialog, IDC_GPU_CHOICE, 0), "GPU1");
    EXPECT_EQ(comboItem(dialog, IDC_GPU_CHOICE, 1), "GPU2");
    EXPECT_EQ(controlText(dialog, IDC_STRESS_TEST_CHOICE), "Furry KOVA");

    EXPECT_EQ(controlText(dialog, IDC_GPU_NAME), " GeForce GTX 580");
    EXPECT_EQ(controlText(dialog, IDC_GPU_SENSORS), " GPU TEMP:65\xB0" "C, LOAD:97%, FAN:40%");
    EXPECT_EQ(controlText(dialog, IDC_GPU_CLOCKS), " P0 - CORE:700MHz, MEM:2004MHz, VDDC:1.000V");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ENABLE_SCANNER), BST_CHECKED);

    choose(dialog, IDC_GPU_CHOICE, 1);
    EXPECT_EQ(g_app.selected_gpu, 1);
    EXPECT_EQ(controlText(dialog, IDC_GPU_NAME), " GeForce GTX 980");
    EXPECT_EQ(controlText(dialog, IDC_GPU_SENSORS), " GPU TEMP:70\xB0" "C, LOAD:97%, FAN:40%");
}

TEST_F(MainDialogTest, WithoutRecordsTheNameLineShowsThePrimaryAdapter)
{
    g_fake_gpus.main_gpu_name = "Wine Adapter";
    g_fake_gpus.primary_vendor = 0x10de;
    g_fake_gpus.primary_device = 0x5;
    HWND dialog = open();
    EXPECT_EQ(controlText(dialog, IDC_GPU_NAME), " Wine Adapter (10DE-0005)");
    EXPECT_EQ(controlText(dialog, IDC_GPU_SENSORS), "");
    EXPECT_EQ(controlText(dialog, IDC_GPU_CLOCKS), "");
}

TEST_F(MainDialogTest, AnIndexBeyondTheRecordsLeavesTheLines)
{
    twoGpus(65.0f, 70.0f);
    HWND dialog = open();
    EXPECT_FALSE(showGpuName(2, dialog));
    EXPECT_FALSE(showGpuTemperatures(5, dialog));
    EXPECT_EQ(controlText(dialog, IDC_GPU_NAME), " GeForce GTX 580");
}

TEST_F(MainDialogTest, AStoredPositionPlacesTheDialogAndShowsTheVersionTitle)
{
    g_app.dlgbox_pos_x = 37;
    g_app.dlgbox_pos_y = 0;
    HWND dialog = open();
    RECT rect;
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(rect.left, 37);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(windowText(dialog), "KOVA Torvane X 2.3.4");
}

// The monitors the main dialog is told of while alive, in place of the
// machine's.
class FakeScreens {
public:
    explicit FakeScreens(std::vector<RECT> work_areas) : m_saved(g_screen_platform)
    {
        s_work_areas = std::move(work_areas);
        g_screen_platform.monitorWorkAreas = workAreas;
    }
    ~FakeScreens() { g_screen_platform = m_saved; }

private:
    static int workAreas(RECT* areas, int capacity)
    {
        const int count = std::min(capacity, static_cast<int>(s_work_areas.size()));
        std::copy(s_work_areas.begin(), s_work_areas.begin() + count, areas);
        return count;
    }

    static std::vector<RECT> s_work_areas;
    ScreenPlatform m_saved;
};
std::vector<RECT> FakeScreens::s_work_areas;

// A position that shows nothing of the dialog on any monitor (one since
// unplugged, say), or only a sliver or its see-through corner, opens it
// where it opens without a position, with one log line; a position that
// shows a piece the user can see and take hold of, on either monitor, is
// taken as it is. The title is the version title either way.
TEST_F(MainDialogTest, ASavedPositionShowingTooLittleOpensTheDialogWhereItOpensWithoutOne)
{
    // A 1600 x 1200 monitor with a task bar, and a 1920 x 1080 one to its right.
    FakeScreens screens({{0, 0, 1600, 1160}, {1600, 0, 3520, 1040}});
    RECT unplaced;
    GetWindowRect(open(), &unplaced);
    DestroyWindow(m_dialog);

    const struct {
        const char* name;
        int x, y;
        bool taken;
    } cases[] = {
        {"partly on the first monitor", 1500, 1100, true},
        {"its header along the first monitor's task bar", 100, 1128, true},
        {"its see-through corner on the first monitor", 1597, 1157, false},
        {"a 1-pixel row above the first monitor's task bar", 100, 1159, false},
        {"a 10-pixel strip at the second monitor's right", 3510, 100, false},
        {"on the second monitor", 2000, 100, true},
        {"left of the first monitor", -1000, 100, false},
        {"below the second monitor", 2000, 1100, false},
        {"off every monitor", 5000, 5000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_app.dlgbox_pos_x = c.x;
        g_app.dlgbox_pos_y = c.y;
        const size_t lines_before = m_log.lines().size();
        HWND dialog = open();
        RECT rect;
        GetWindowRect(dialog, &rect);
        const POINT expected = c.taken ? POINT{c.x, c.y} : POINT{unplaced.left, unplaced.top};
        EXPECT_EQ(rect.left, expected.x);
        EXPECT_EQ(rect.top, expected.y);
        EXPECT_EQ(windowText(dialog), "KOVA Torvane X 2.3.4");
        const std::vector<std::string> lines = m_log.lines();
        const std::vector<std::string> added(lines.begin() + lines_before, lines.end());
        const std::string line = "The saved position of the main dialog (" + std::to_string(c.x) + ", " +
                                 std::to_string(c.y) +
                                 ") shows too little of it on any screen: the dialog opens at its default place.";
        EXPECT_EQ(std::count(added.begin(), added.end(), line), c.taken ? 0 : 1);
        DestroyWindow(dialog);
    }
}

TEST_F(MainDialogTest, NoDriversDisablesBothStarts)
{
    g_app.drivers_detected = false;
    HWND dialog = open();
    EXPECT_FALSE(enabled(dialog, IDC_START_STRESS_TEST));
    EXPECT_FALSE(enabled(dialog, IDC_START_BENCHMARK));
}

// A screenshot is asked only of a live scene: a request made while the test
// window has none (its set-up failed, or its run has ended) would be left
// standing and taken from the first frame of the next test.
TEST_F(MainDialogTest, TheScreenshotButtonAsksOnlyALiveScene)
{
    HWND dialog = open();
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_app.test_window = window;
    g_app.screenshot_requested = false;
    command(dialog, IDC_SCREENSHOT);
    EXPECT_FALSE(g_app.screenshot_requested) << "asked of a test window without a scene";

    setSceneLive(true);
    command(dialog, IDC_SCREENSHOT);
    setSceneLive(false);
    EXPECT_TRUE(g_app.screenshot_requested);

    g_app.screenshot_requested = false;
    g_app.test_window = nullptr;
    DestroyWindow(window);
}

TEST_F(MainDialogTest, StartingAStressTestLocksWhatTheSceneUses)
{
    HWND dialog = open();
    choose(dialog, IDC_STRESS_TEST_CHOICE, 1);
    command(dialog, IDC_START_STRESS_TEST);
    EXPECT_TRUE(g_app.test_running);
    EXPECT_FALSE(g_app.benchmark_mode);
    EXPECT_TRUE(g_app.restart_counters);
    EXPECT_EQ(g_app.test_kind, 2);
    EXPECT_TRUE(m_log.contains("Starting stress test..."));
    for (const int id : {IDC_START_STRESS_TEST, IDC_START_BENCHMARK, IDC_SETTINGS, IDC_RESET_SETTINGS})
        EXPECT_FALSE(enabled(dialog, id)) << id;

    stopStressTest();
    for (const int id : {IDC_START_STRESS_TEST, IDC_START_BENCHMARK, IDC_SETTINGS, IDC_RESET_SETTINGS})
        EXPECT_TRUE(enabled(dialog, id)) << id;
}

// The "/scan" start at the first tick of timer 2 locks only the two start
// buttons: the settings and "Reset All" stay open during that test, also
// past the sensor timer's ticks, and "Reset All" works while it runs. A start
// from the buttons locks the settings and "Reset All" too.
TEST_F(MainDialogTest, TheScanStartLeavesTheSettingsAndResetAllOpen)
{
    g_app.gpu_temp_protection = false;
    g_app.auto_start_scan = true;
    HWND dialog = open();
    SendMessageA(dialog, WM_TIMER, 2, 0);
    ASSERT_TRUE(g_app.test_running);
    EXPECT_FALSE(g_app.auto_start_scan);
    for (const int id : {IDC_START_STRESS_TEST, IDC_START_BENCHMARK})
        EXPECT_FALSE(enabled(dialog, id)) << id;
    SendMessageA(dialog, WM_TIMER, 180, 0);
    for (const int id : {IDC_SETTINGS, IDC_RESET_SETTINGS})
        EXPECT_TRUE(enabled(dialog, id)) << id;

    g_app.gpu_temp_threshold = 55.0f;
    g_app.tone_down_delay_ms = 30;
    SetDlgItemTextA(dialog, IDC_TEST_TIME, "00:00:07");
    command(dialog, IDC_RESET_SETTINGS);
    EXPECT_EQ(g_app.gpu_temp_threshold, 100.0f);
    EXPECT_EQ(g_app.tone_down_delay_ms, 0);
    EXPECT_EQ(controlText(dialog, IDC_TEST_TIME), "00:00:00");
    EXPECT_TRUE(g_app.test_running) << "the test runs on";
    EXPECT_NE(g_app.test_window, nullptr);

    stopStressTest();
    command(dialog, IDC_START_STRESS_TEST);
    ASSERT_TRUE(g_app.test_running);
    SendMessageA(dialog, WM_TIMER, 180, 0);
    for (const int id : {IDC_SETTINGS, IDC_RESET_SETTINGS})
        EXPECT_FALSE(enabled(dialog, id)) << id;
    stopStressTest();
    for (const int id : {IDC_SETTINGS, IDC_RESET_SETTINGS})
        EXPECT_TRUE(enabled(dialog, id)) << id;
}

// "/scan" with a start the machine refuses, its box left open for three
// periods of timer 2: the tick starts once, with one box, one refusal line
// and one stop, and the program runs on with its start buttons back.
TEST_F(MainDialogTest, ARefusedScanStartShowsOneBoxAndStopsOnce)
{
    const struct {
        const char* what;
        bool fullscreen;
        int width, height;
        const char* box;
    } cases[] = {
        {"size refused", false, kRefusedSide, kRefusedSide, kRefusedSizeBox},
        {"fullscreen mode refused", true, 999, 777, "Switch to 999x777 fullscreen mode failed."},
    };
    g_app_platform.messageBox = pumpingMessageBox;
    g_box_open_ms = kBoxOpenMs;
    g_app.gpu_sensors_sampling_interval_ms = kTimerPeriodMs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        g_shown_boxes.clear();
        g_app.auto_start_scan = true;
        g_app.fullscreen = c.fullscreen;
        g_app.width = c.width;
        g_app.height = c.height;
        g_app.test_kind = 1;
        HWND dialog = open();
        // The first tick, whose box is open for three periods, and two more.
        dispatchMessagesUntil([] { return !g_shown_boxes.empty(); }, kFirstTickLimitMs);
        dispatchMessagesFor(2 * kTimerPeriodMs);

        ASSERT_EQ(1u, g_shown_boxes.size()) << log.text();
        EXPECT_EQ(c.box, g_shown_boxes[0].text);
        EXPECT_EQ("KOVA Torvane ERROR", g_shown_boxes[0].title);
        EXPECT_EQ(1, log.countLines(std::string("KOVA Torvane X ERROR: ") + c.box)) << log.text();
        EXPECT_EQ(1, log.countLines("Stress test stopped.")) << log.text();
        EXPECT_FALSE(g_app.auto_start_scan);
        EXPECT_FALSE(g_app.test_running);
        EXPECT_EQ(nullptr, g_app.test_window);
        for (const int id : {IDC_START_STRESS_TEST, IDC_START_BENCHMARK})
            EXPECT_TRUE(enabled(dialog, id)) << id;
        DestroyWindow(dialog);
    }
    g_app.fullscreen = false;
}

// The user's Start refused, its box left open for three periods of a timer
// that its modal loop runs: "/scan"'s first tick, or the temperature
// protection with a hot GPU. Neither starts nor stops anything under the
// box: one box, one refusal line, one stop once the box is answered.
TEST_F(MainDialogTest, TimersUnderARefusedStartsBoxStartAndStopNothing)
{
    const struct {
        const char* what;
        bool scan;
        float temperature;
    } cases[] = {
        {"timer 2 of /scan", true, 60.0f},
        {"timer 180 with a GPU past the threshold", false, 90.0f},
    };
    g_app_platform.messageBox = pumpingMessageBox;
    g_box_open_ms = kBoxOpenMs;
    g_app.gpu_sensors_sampling_interval_ms = kTimerPeriodMs;
    g_app.hardware_polling_interval = static_cast<int>(kTimerPeriodMs);
    g_app.width = g_app.height = kRefusedSide;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        g_shown_boxes.clear();
        twoGpus(c.temperature, 70.0f);
        g_app.auto_start_scan = c.scan;
        HWND dialog = open();
        command(dialog, IDC_START_STRESS_TEST);   // returns when the box is answered
        dispatchMessagesFor(2 * kTimerPeriodMs);

        ASSERT_EQ(1u, g_shown_boxes.size()) << log.text();
        EXPECT_EQ(kRefusedSizeBox, g_shown_boxes[0].text);
        EXPECT_EQ(1, log.countLines(std::string("KOVA Torvane X ERROR: ") + kRefusedSizeBox)) << log.text();
        EXPECT_EQ(1, log.countLines("Stress test stopped.")) << log.text();
        EXPECT_FALSE(g_app.auto_start_scan);
        EXPECT_FALSE(g_app.test_running);
        for (const int id : {IDC_START_STRESS_TEST, IDC_START_BENCHMARK, IDC_SETTINGS})
            EXPECT_TRUE(enabled(dialog, id)) << id;
        DestroyWindow(dialog);
    }
}

// The user's test already runs when "/scan"'s first tick comes: the tick
// leaves it running.
TEST_F(MainDialogTest, TheScanTickLeavesTheUsersRunningTestAlone)
{
    g_app.gpu_temp_protection = false;
    g_app.auto_start_scan = true;
    g_app.gpu_sensors_sampling_interval_ms = kTimerPeriodMs;
    HWND dialog = open();
    command(dialog, IDC_START_STRESS_TEST);
    ASSERT_NE(nullptr, g_app.test_window);
    HWND test_window = g_app.test_window;
    dispatchMessagesUntil([] { return !g_app.auto_start_scan; }, kFirstTickLimitMs);
    dispatchMessagesFor(kTimerPeriodMs);

    EXPECT_FALSE(g_app.auto_start_scan);
    EXPECT_TRUE(g_app.test_running);
    EXPECT_EQ(test_window, g_app.test_window);
    EXPECT_FALSE(m_log.contains("Stress test stopped."));
    EXPECT_TRUE(g_shown_boxes.empty());
}

// What control 1104 shows while a refused start's box is open. The box's
// check runs once the box has been open for 25 periods of timer 200.
struct ScoreUnderBox {
    int different_row = -2;   // first row where GDI and the drawn frame differ
    int text_pixels = 0;      // of what GDI shows
    int pixels = 0;
};
ScoreUnderBox s_score_under_box;

int scoreCheckingBox(HWND owner, const char* text, const char* title, UINT flags)
{
    const int result = pumpingMessageBox(owner, text, title, flags);
    HWND control = g_app.main_dialog ? GetDlgItem(g_app.main_dialog, IDC_SCORE_3D) : nullptr;
    RECT client = {0, 0, 0, 0};
    if (!control || !GetClientRect(control, &client))
        return result;
    const int width = client.right, height = client.bottom;
    const std::vector<unsigned char> shown = shownControlFrame(control, width, height);
    s_score_under_box.different_row = firstDifferentRow(shown, drawnScoreFrame(width, height), width, height);
    s_score_under_box.text_pixels = scoreTextPixels(shown);
    s_score_under_box.pixels = width * height;
    return result;
}

// Start pressed before the 3D score's first tick, and refused: while its box
// is open the control shows the score as the display last drew it, not the
// control's own grey of a display never set up.
TEST_F(MainDialogTest, WhileARefusedStartsBoxIsOpenTheScoreShowsItsLastFrame)
{
    freeScore3D();
    g_score3d_available = true;
    s_score_under_box = ScoreUnderBox();
    g_app_platform.messageBox = scoreCheckingBox;
    g_box_open_ms = 25 * 20;
    g_app.width = g_app.height = kRefusedSide;
    HWND dialog = open();
    // NOTE: shown, as the program shows it: GDI keeps no pixels of a hidden
    // window.
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    command(dialog, IDC_START_STRESS_TEST);

    ASSERT_EQ(1u, g_shown_boxes.size());
    ASSERT_GT(s_score_under_box.pixels, 0);
    EXPECT_EQ(-1, s_score_under_box.different_row) << "the control shows another picture than the last frame";
    EXPECT_GT(s_score_under_box.text_pixels, 100) << "\"0\" above \"(0 FPS)\" is shown";
    EXPECT_LT(s_score_under_box.text_pixels, s_score_under_box.pixels / 2) << "the score's grey is shown";

    DestroyWindow(dialog);
    freeScore3D();
    g_score3d_available = true;
}

// A test started before the 3D score's first tick: a click is taken before
// any timer message, and "/scan" with a sampling period under the score's
// 20 ms ticks first. While the test window exists the display rests, and
// the control, also when it repaints, shows the score's first frame, not
// its own grey of a display never set up.
TEST_F(MainDialogTest, ATestStartedBeforeTheScoresFirstTickFindsTheScoreDrawn)
{
    const struct {
        const char* name;
        bool scan;
    } starts[] = {{"Start benchmark pressed at once", false}, {"\"/scan\" with a 1 ms sampling period", true}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        freeScore3D();
        g_score3d_available = true;
        g_app.auto_start_scan = start.scan;
        g_app.gpu_sensors_sampling_interval_ms = start.scan ? 1 : 60000;
        g_app.benchmark_duration_ms = 60000;
        HWND dialog = open();
        // NOTE: shown, as the program shows it: GDI keeps no pixels of a
        // hidden window.
        ShowWindow(dialog, SW_SHOWNOACTIVATE);
        if (start.scan)
            dispatchMessagesUntil([] { return g_app.test_window != nullptr; }, kFirstTickLimitMs);
        else
            command(dialog, IDC_START_BENCHMARK);
        ASSERT_NE(nullptr, g_app.test_window);
        dispatchMessagesFor(10 * 20);   // ten periods of the score's timer, resting

        HWND control = GetDlgItem(dialog, IDC_SCORE_3D);
        RECT client = {0, 0, 0, 0};
        ASSERT_TRUE(GetClientRect(control, &client));
        const int width = client.right, height = client.bottom;
        InvalidateRect(control, nullptr, TRUE);
        UpdateWindow(control);
        const std::vector<unsigned char> shown = shownControlFrame(control, width, height);
        EXPECT_EQ(-1, firstDifferentRow(shown, drawnScoreFrame(width, height), width, height))
            << "the control shows another picture than the score's frame";
        EXPECT_GT(scoreTextPixels(shown), 100) << "\"0\" above \"(0 FPS)\" is shown";
        EXPECT_LT(scoreTextPixels(shown), width * height / 2) << "the score's grey is shown";
        EXPECT_FALSE(m_log.contains("ERROR: unable to render the 3D score.")) << m_log.text();

        stopStressTest();
        DestroyWindow(dialog);
        freeScore3D();
        g_score3d_available = true;
    }
}

BOOL CALLBACK countTestWindow(HWND window, LPARAM lparam)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    *reinterpret_cast<int*>(lparam) += strcmp(name, kTestWindowClass) == 0;
    return TRUE;
}

int testWindowsOfThisThread()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countTestWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// What the user does while the 3D score's set-up error box is open: the
// box's modal loop takes the click, or the close, as the dialog's.
bool s_press_start_in_box = false;

int boxTheUserActsIn(HWND owner, const char* text, const char* title, UINT flags)
{
    const bool first = g_shown_boxes.empty();
    fakeMessageBox(owner, text, title, flags);
    HWND dialog = g_app.main_dialog;
    if (!first || !dialog)
        return IDOK;
    if (s_press_start_in_box)
        command(dialog, IDC_START_STRESS_TEST);
    else
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    return IDOK;
}

// A start that comes before the 3D score's first frame sets the score up
// first; here its font fails, and its error box stays open while the user
// presses Start, or closes the dialog. Answered, the box leaves what the
// user did: one test window with one start line and no stop, or nothing
// started at all, whichever start (Start, Start benchmark or "/scan"'s
// tick) opened it.
TEST_F(MainDialogTest, WhatTheUserDoesInTheScoresSetUpBoxIsWhatHappens)
{
    const struct {
        const char* name;
        void (*start)(HWND dialog);
    } starts[] = {
        {"Start", [](HWND dialog) { command(dialog, IDC_START_STRESS_TEST); }},
        {"Start benchmark", [](HWND dialog) { command(dialog, IDC_START_BENCHMARK); }},
        {"\"/scan\"'s tick",
         [](HWND dialog) {
             g_app.auto_start_scan = true;
             SendMessageA(dialog, WM_TIMER, 2, 0);
         }},
    };
    ScoreFontRefused font_refused;
    g_app_platform.messageBox = boxTheUserActsIn;
    g_app.gpu_temp_protection = false;
    g_app.benchmark_duration_ms = 60000;
    for (const auto& start : starts) {
        for (const bool press_start : {true, false}) {
            SCOPED_TRACE(std::string(start.name) + (press_start ? ", Start pressed in the box"
                                                                : ", the dialog closed in the box"));
            LogCapture log;
            g_shown_boxes.clear();
            freeScore3D();
            g_score3d_available = true;
            s_press_start_in_box = press_start;
            HWND dialog = open();
            start.start(dialog);

            ASSERT_EQ(1u, g_shown_boxes.size()) << log.text();
            EXPECT_EQ("ERROR: unable to create the 3D font the 3D score.", g_shown_boxes[0].text);
            std::vector<std::string> start_lines;
            for (const std::string& line : log.lines()) {
                if (line.rfind("Starting ", 0) == 0)
                    start_lines.push_back(line);
            }
            EXPECT_EQ(0, log.countLines("Stress test stopped.")) << log.text();
            if (press_start) {
                EXPECT_EQ(1, testWindowsOfThisThread());
                EXPECT_NE(nullptr, g_app.test_window);
                EXPECT_TRUE(g_app.test_running);
                EXPECT_EQ(std::vector<std::string>{"Starting stress test..."}, start_lines) << log.text();
            } else {
                EXPECT_EQ(nullptr, g_app.main_dialog);
                EXPECT_EQ(0, testWindowsOfThisThread());
                EXPECT_FALSE(g_app.test_running);
                EXPECT_TRUE(start_lines.empty()) << log.text();
            }

            if (g_app.test_window)
                stopStressTest();
            g_app.test_running = false;
            g_app.auto_start_scan = false;
            if (IsWindow(dialog))
                DestroyWindow(dialog);
            takeQuitMessage();
        }
    }
    freeScore3D();
    g_score3d_available = true;
}

TEST_F(MainDialogTest, ABenchmarkRunsWithoutTheScannerButKeepsTheCheckBox)
{
    g_app.benchmark_duration_ms = 60000;
    HWND dialog = open();
    choose(dialog, IDC_BENCHMARK_CHOICE, 2);
    command(dialog, IDC_START_BENCHMARK);
    EXPECT_TRUE(g_app.test_running);
    EXPECT_TRUE(g_app.benchmark_mode);
    EXPECT_FALSE(g_app.scanner_enabled);
    EXPECT_EQ(g_app.test_kind, 3);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ENABLE_SCANNER), BST_CHECKED);
    EXPECT_TRUE(m_log.contains("Starting benchmark (duration: 60000ms)..."));
}

// What the CPU burner dialog looked like while the main dialog's Start ran
// it: filled by a timer that fires inside its modal loop.
struct BurnerDialogSeen {
    HWND main_dialog = nullptr;
    std::string caption;
    int burner_windows = 0;   // top-level windows of this thread with that caption
};
BurnerDialogSeen s_burner_seen;

BOOL CALLBACK countBurnerWindow(HWND window, LPARAM)
{
    s_burner_seen.burner_windows += windowText(window) == s_burner_seen.caption;
    return TRUE;
}

void CALLBACK inspectAndCloseBurnerDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND burner = g_app.cpu_burner_dialog;
    if (!burner)
        return;
    KillTimer(nullptr, timer);
    s_burner_seen.caption = windowText(burner);
    // Start again while the burner dialog is open: nothing more opens.
    command(s_burner_seen.main_dialog, IDC_START_STRESS_TEST);
    EnumThreadWindows(GetCurrentThreadId(), countBurnerWindow, 0);
    PostMessageA(burner, WM_CLOSE, 0, 0);
}

TEST_F(MainDialogTest, TheCpuBurnerChoiceOpensTheBurnerDialogAndStartsNoTest)
{
    HWND dialog = open();
    choose(dialog, IDC_STRESS_TEST_CHOICE, 3);
    EXPECT_TRUE(enabled(dialog, IDC_START_STRESS_TEST));
    s_burner_seen = BurnerDialogSeen();
    s_burner_seen.main_dialog = dialog;
    SetTimer(nullptr, 0, 50, inspectAndCloseBurnerDialog);
    command(dialog, IDC_START_STRESS_TEST);   // returns when the burner dialog closes

    EXPECT_EQ(s_burner_seen.caption, "KOVA Torvane X - CPU burner 0.1.0");
    EXPECT_EQ(s_burner_seen.burner_windows, 1);
    EXPECT_EQ(g_app.cpu_burner_dialog.load(), nullptr);
    EXPECT_FALSE(g_app.test_running);
    EXPECT_FALSE(m_log.contains("Starting stress test..."));
    choose(dialog, IDC_STRESS_TEST_CHOICE, 0);
    EXPECT_TRUE(enabled(dialog, IDC_START_STRESS_TEST));
}

TEST_F(MainDialogTest, OverheatingStopsTheTestWithOneWarning)
{
    twoGpus(85.0f, 90.0f);
    HWND dialog = open();
    command(dialog, IDC_START_STRESS_TEST);
    ASSERT_TRUE(g_app.test_running);

    EXPECT_TRUE(applyTemperatureProtection(dialog));
    EXPECT_FALSE(applyTemperatureProtection(dialog));
    EXPECT_FALSE(g_app.test_running);
    ASSERT_EQ(g_shown_boxes.size(), 1u);
    EXPECT_EQ(g_shown_boxes[0].text,
              "The graphics card has exceeded GPU temperature threshold, stress test has stopped.");
    EXPECT_EQ(g_shown_boxes[0].owner, dialog);
    EXPECT_TRUE(g_shown_boxes[0].flags & MB_ICONWARNING);
    EXPECT_TRUE(enabled(dialog, IDC_START_STRESS_TEST));
}

TEST_F(MainDialogTest, ProtectionNeedsItsSwitchARunningTestAndAHotGpu)
{
    twoGpus(70.0f, 79.9f);
    HWND dialog = open();
    g_app.test_running = true;
    EXPECT_FALSE(applyTemperatureProtection(dialog));
    g_fake_gpus.gpus[1].temperature = 95.0f;
    pollGpuSensors();
    g_app.gpu_temp_protection = false;
    EXPECT_FALSE(applyTemperatureProtection(dialog));
    g_app.gpu_temp_protection = true;
    g_app.test_running = false;
    EXPECT_FALSE(applyTemperatureProtection(dialog));
    EXPECT_TRUE(g_shown_boxes.empty());
}

TEST_F(MainDialogTest, ClosingStoresThePositionAndTheChoices)
{
    HWND dialog = open();
    SetWindowPos(dialog, nullptr, 41, 23, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    choose(dialog, IDC_STRESS_TEST_CHOICE, 2);
    CheckDlgButton(dialog, IDC_ENABLE_SCANNER, BST_UNCHECKED);
    g_app.scanner_enabled = true;
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(takeQuitMessage()) << "the close ends the modal loop it runs in";
    EXPECT_EQ(g_app.main_dialog, nullptr);
    EXPECT_EQ(g_app.dlgbox_pos_x, 41);
    EXPECT_EQ(g_app.dlgbox_pos_y, 23);
    EXPECT_EQ(g_app.test_kind, 3);
    EXPECT_FALSE(g_app.scanner_enabled);
}

// The main dialog run as WinMain runs it, closed while the CPU burner's
// dialog is open over it (that dialog has no owner, so the main dialog stays
// usable, and runs a modal loop of its own), the burner started or not. A
// thread timer plays the user from inside whichever loop runs.
struct CloseOverBurner {
    UINT message;        // the close the main dialog gets
    WPARAM wparam;
    bool burner_started;
    const char* name;
};

struct CloseOverBurnerRun {
    const CloseOverBurner* row = nullptr;
    int step = 0;
    DWORD started_ms = 0;
    DWORD closed_ms = 0;
    HWND burner = nullptr;
    bool burner_outlived_the_close = false;
    bool gave_up = false;
};
CloseOverBurnerRun s_close_run;

constexpr DWORD kBurnerOutlivesAfterMs = 3000;
constexpr DWORD kCloseRunLimitMs = 20000;

// A played run that has not ended within kCloseRunLimitMs is given up: the
// quit message ends every modal loop. True on the tick that gives up.
bool giveUpLateRun(DWORD started_ms, bool* gave_up)
{
    if (*gave_up || GetTickCount() - started_ms <= kCloseRunLimitMs)
        return false;
    *gave_up = true;
    PostQuitMessage(0);
    return true;
}

// Runs the main dialog as WinMain does, `player` called every 20 ms from
// inside whichever modal loop runs, and takes the close's quit message.
void runMainDialogPlayedBy(TIMERPROC player)
{
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, player);
    ASSERT_NE(timer, 0u);
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDlgProc, 0);
    KillTimer(nullptr, timer);
    takeQuitMessage();
}

void CALLBACK playCloseOverBurner(HWND, UINT, UINT_PTR, DWORD)
{
    CloseOverBurnerRun& run = s_close_run;
    if (giveUpLateRun(run.started_ms, &run.gave_up))
        return;
    HWND main = g_app.main_dialog;
    switch (run.step) {
    case 0:   // pick the burner and press Start
        if (!main)
            return;
        choose(main, IDC_STRESS_TEST_CHOICE, 3);
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_START_STRESS_TEST, BN_CLICKED), 0);
        run.step = 1;
        return;
    case 1:   // the burner's dialog is up: maybe start it, then close the main dialog
        run.burner = g_app.cpu_burner_dialog;
        if (!run.burner || !main)
            return;
        if (run.row->burner_started) {
            SetDlgItemTextA(run.burner, IDC_CPU_BURNER_THREAD_COUNT, "1");
            SendMessageA(run.burner, WM_COMMAND, MAKEWPARAM(IDC_CPU_BURNER_START, BN_CLICKED), 0);
        }
        PostMessageA(main, run.row->message, run.row->wparam, 0);
        run.closed_ms = GetTickCount();
        run.step = 2;
        return;
    case 2:   // a burner dialog still up long after the close keeps the program alive
        if (!IsWindow(run.burner) || GetTickCount() - run.closed_ms < kBurnerOutlivesAfterMs)
            return;
        run.burner_outlived_the_close = true;
        PostMessageA(run.burner, WM_CLOSE, 0, 0);
        run.step = 3;
        return;
    default:
        return;
    }
}

TEST_F(MainDialogTest, ClosingOverTheBurnerDialogEndsEveryModalLoop)
{
    // NOTE: each close over each burner state is run end to end under Wine;
    // here each close and each state once, as every run costs Wine's wait
    // for the unmapping of two captioned windows.
    const CloseOverBurner rows[] = {
        {WM_SYSCOMMAND, SC_CLOSE, false, "close box, burner stopped"},
        {WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED), true, "X button, burner started"},
    };
    CpuBurnerGuard burner_guard;
    for (const CloseOverBurner& row : rows) {
        SCOPED_TRACE(row.name);
        s_close_run = CloseOverBurnerRun();
        s_close_run.row = &row;
        s_close_run.started_ms = GetTickCount();
        runMainDialogPlayedBy(playCloseOverBurner);

        ASSERT_FALSE(s_close_run.gave_up);
        ASSERT_EQ(s_close_run.step, s_close_run.burner_outlived_the_close ? 3 : 2);
        EXPECT_FALSE(s_close_run.burner_outlived_the_close)
            << "the burner's dialog stayed open after the main dialog's close";
        EXPECT_FALSE(IsWindow(s_close_run.burner));
        EXPECT_EQ(g_app.cpu_burner_dialog.load(), nullptr);
        EXPECT_EQ(g_app.main_dialog, nullptr);
        EXPECT_EQ(cpuBurnerPhase(), row.burner_started ? CpuBurnerPhase_Running : CpuBurnerPhase_Stopped);
        // WinMain's part once the loops have ended.
        stopCpuBurner();
        EXPECT_EQ(cpuBurnerWorkersBurning(), 0);
    }
}

// The main dialog run as WinMain runs it, closed by the title bar (the
// system command, which the taskbar's "Close window" sends too) while a
// dialog it owns is open over it and keeps it disabled: the settings
// dialog, or the power-draw dialog that the settings dialog opened. A
// thread timer plays the user from inside whichever modal loop runs.
struct CloseOverOwnedDialog {
    int settings_command;   // opens the dialog over the settings dialog; 0: none
    const char* top_title;  // the dialog on top when the close comes
};

struct CloseOverOwnedRun {
    const CloseOverOwnedDialog* row = nullptr;
    int step = 0;
    DWORD started_ms = 0;
    DWORD closed_ms = 0;
    HWND settings = nullptr;
    HWND top = nullptr;
    bool main_outlived_the_close = false;
    bool gave_up = false;
};
CloseOverOwnedRun s_owned_run;

constexpr DWORD kMainOutlivesAfterMs = 3000;

struct TitleSearch {
    const char* title;
    HWND found;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM lparam)
{
    TitleSearch& search = *reinterpret_cast<TitleSearch*>(lparam);
    if (windowText(window) != search.title)
        return TRUE;
    search.found = window;
    return FALSE;
}

// A top-level window of this thread with exactly that title.
HWND threadWindowTitled(const char* title)
{
    TitleSearch search = {title, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), matchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void CALLBACK playCloseOverOwnedDialog(HWND, UINT, UINT_PTR, DWORD)
{
    CloseOverOwnedRun& run = s_owned_run;
    if (giveUpLateRun(run.started_ms, &run.gave_up))
        return;
    HWND main = g_app.main_dialog;
    switch (run.step) {
    case 0:   // open the settings dialog
        if (!main)
            return;
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_SETTINGS, BN_CLICKED), 0);
        run.step = 1;
        return;
    case 1:   // open what goes over it
        run.settings = g_app.settings_dialog;
        if (!run.settings)
            return;
        if (run.row->settings_command)
            PostMessageA(run.settings, WM_COMMAND, MAKEWPARAM(run.row->settings_command, BN_CLICKED), 0);
        run.step = 2;
        return;
    case 2:   // once it is up, the title bar's close of the disabled main dialog
        run.top = threadWindowTitled(run.row->top_title);
        if (!run.top || !main)
            return;
        EXPECT_FALSE(IsWindowEnabled(main)) << "the main dialog is usable over its own dialog";
        PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        run.closed_ms = GetTickCount();
        run.step = 3;
        return;
    case 3:   // a main dialog still there long after the close: unwind by hand
        if (!main || GetTickCount() - run.closed_ms < kMainOutlivesAfterMs)
            return;
        run.main_outlived_the_close = true;
        if (run.top != run.settings)
            PostMessageA(run.top, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        PostMessageA(run.settings, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        PostMessageA(main, WM_CLOSE, 0, 0);
        run.step = 4;
        return;
    default:
        return;
    }
}

TEST_F(MainDialogTest, TheTitleBarCloseOverAnOwnedDialogEndsEveryModalLoop)
{
    // NOTE: the image chooser is run end to end under Wine; every run here
    // costs Wine's wait for the unmapping of each captioned window.
    const CloseOverOwnedDialog rows[] = {
        {0, "KOVA Torvane settings"},
        {IDC_SET_DELAY, "Power draw control"},
    };
    for (const CloseOverOwnedDialog& row : rows) {
        SCOPED_TRACE(row.top_title);
        s_owned_run = CloseOverOwnedRun();
        s_owned_run.row = &row;
        s_owned_run.started_ms = GetTickCount();
        runMainDialogPlayedBy(playCloseOverOwnedDialog);

        ASSERT_FALSE(s_owned_run.gave_up);
        EXPECT_FALSE(s_owned_run.main_outlived_the_close)
            << "the close left the program running behind the dialog";
        EXPECT_FALSE(IsWindow(s_owned_run.top));
        EXPECT_FALSE(IsWindow(s_owned_run.settings));
        EXPECT_EQ(g_app.settings_dialog, nullptr);
        EXPECT_EQ(g_app.main_dialog, nullptr);
    }
}

} // namespace

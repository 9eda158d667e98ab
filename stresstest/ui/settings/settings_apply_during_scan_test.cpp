// The settings applied while a "/scan" test runs: the render thread reads the
// screenshots folder for every screenshot while "Apply changes" replaces it.
#include "settings/settings_dialog.h"

#include "app_state.h"
#include "freed_memory_guard.h"
#include "main_dialog.h"
#include "program_folder.h"
#include "render_scene.h"
#include "resources/main_dialog_ids.h"
#include "resources/settings_dialog_ids.h"
#include "test_control.h"
#include "test_support.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

// A scene that draws nothing and takes no time, so the render thread asks
// for its screenshots as fast as it can.
void* createEmptyScene(int)
{
    return new int(0);
}
bool initEmptyScene(void*, HWND, int, int)
{
    return true;
}
void ignoreScene(void*) {}
void ignoreInterval(void*, float) {}
// Frames the render thread has had drawn: a scene is live once there is one.
std::atomic<int> g_frames{0};
void countFrame(void*, double)
{
    ++g_frames;
}
void ignoreSwitch(void*, bool) {}
ArtifactCounts noArtifacts(void*)
{
    return {0, 0, 0};
}
void destroyEmptyScene(void* scene)
{
    delete static_cast<int*>(scene);
}
const RenderSceneOps kEmptySceneOps = {createEmptyScene, initEmptyScene, ignoreScene, ignoreInterval,
                                       countFrame,       ignoreSwitch,   noArtifacts, ignoreScene,
                                       ignoreSwitch,     ignoreScene,    ignoreScene, destroyEmptyScene};

// The clock of the screenshots' names. On the render thread it also looks at
// the name of the screenshot before, which that thread wrote itself.
DWORD g_ui_thread = 0;
std::atomic<int> g_named_screenshots{0};
std::atomic<int> g_freed_folder_reads{0};
std::string g_freed_folder_name;   // render thread until the test has stopped it

void inspectingLocalTime(SYSTEMTIME* now)
{
    *now = makeTime(2026, 12, 15, 3, 4, 5);
    if (GetCurrentThreadId() == g_ui_thread || g_app.screenshot_file.empty())
        return;
    ++g_named_screenshots;
    if (g_app.screenshot_file.find(static_cast<char>(kFreedByte)) != std::string::npos) {
        ++g_freed_folder_reads;
        g_freed_folder_name = g_app.screenshot_file;
    }
}

// Folders long enough to live on the heap, a different length each time.
std::string folderNumber(int n)
{
    return "Z:\\kova_shots\\" + std::string(400 + (n % 9) * 50, static_cast<char>('a' + n % 26));
}

bool pumpUntil(const std::atomic<int>& count, int at_least, DWORD limit_ms)
{
    const DWORD start = GetTickCount();
    while (count.load() < at_least) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        if (GetTickCount() - start > limit_ms)
            return false;
        Sleep(1);
    }
    return true;
}

class SettingsDuringScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        if (!g_black_brush)
            g_black_brush = CreateSolidBrush(RGB(0, 0, 0));
        g_ui_thread = GetCurrentThreadId();
        g_app_platform.messageBox = fakeMessageBox;
        g_app_platform.getLocalTime = inspectingLocalTime;
        g_render_scene_ops = kEmptySceneOps;
        g_frames = 0;
        g_app.hinstance = GetModuleHandleA(nullptr);
        g_app.drivers_detected = true;
        g_app.auto_start_scan = true;
        // NOTE: long periods keep the sensor timer and the monitoring out.
        g_app.hardware_polling_interval = 60000;
        g_app.gpu_sensors_sampling_interval_ms = 60000;
        g_app.dlgbox_pos_x = g_app.dlgbox_pos_y = -1;
        g_app.width = g_app.height = 64;
        g_app.fullscreen = false;
        g_app.gpu_temp_protection = false;
        g_app.max_scan_time = 0;
        g_app.tone_down_delay_ms = 0;
        g_app.enable_alarm = false;
        g_app.screenshots_folder = folderNumber(0);
    }

    void TearDown() override
    {
        stopStressTest();
        disarmFreedMemoryGuard();
        if (m_settings && IsWindow(m_settings))
            DestroyWindow(m_settings);
        if (m_main && IsWindow(m_main))
            DestroyWindow(m_main);
        g_app.main_dialog = nullptr;
        g_app.auto_start_scan = false;
        g_app.screenshots_folder = "./";
        g_render_scene_ops = kProgramSceneOps;
    }

    HWND m_main = nullptr;
    HWND m_settings = nullptr;
    PlatformGuard m_platform;
    LogCapture m_log;
};

TEST_F(SettingsDuringScan, ApplyWhileScreenshotsAreTakenReadsNoFreedFolder)
{
    m_main = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDlgProc, 0);
    ASSERT_NE(m_main, nullptr);
    SendMessageA(m_main, WM_TIMER, 2, 0);
    ASSERT_TRUE(g_app.test_running);
    ASSERT_NE(g_app.test_window, nullptr);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(m_main, IDC_SETTINGS)));
    m_settings =
        CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), m_main, settingsDlgProc, 0);
    ASSERT_NE(m_settings, nullptr);

    // NOTE: a screenshot is asked only of a live scene.
    ASSERT_TRUE(pumpUntil(g_frames, 1, 10000)) << "the scene is drawn";
    SendMessageA(m_main, WM_COMMAND, MAKEWPARAM(IDC_SCREENSHOT, BN_CLICKED), 0);
    ASSERT_TRUE(pumpUntil(g_named_screenshots, 2, 10000)) << "the render thread takes screenshots";

    armFreedMemoryGuard();
    const int before = g_named_screenshots.load();
    constexpr int kApplies = 500;
    for (int i = 1; i <= kApplies && g_freed_folder_reads.load() == 0; ++i) {
        SetDlgItemTextA(m_settings, IDC_SET_SCREENSHOTS_FOLDER, folderNumber(i).c_str());
        applySettings(m_settings);
        SendMessageA(m_main, WM_COMMAND, MAKEWPARAM(IDC_SCREENSHOT, BN_CLICKED), 0);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    const int during = g_named_screenshots.load() - before;
    stopStressTest();
    disarmFreedMemoryGuard();

    EXPECT_EQ(0, g_freed_folder_reads.load()) << "a screenshot named from a freed folder: "
                                              << g_freed_folder_name.substr(0, 40);
    EXPECT_FALSE(m_log.contains("the screenshots folder name is too long")) << "a folder read past its end";
    EXPECT_GT(during, kApplies / 10) << "screenshots were taken while the settings were applied";
    EXPECT_TRUE(g_app.screenshots_folder == folderNumber(kApplies)) << "the last folder applied is kept";
}

} // namespace

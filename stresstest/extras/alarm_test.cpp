// The alarm: its decisions by sound-window state, the sound window made on
// the UI thread for a render thread, and a missing sound file.
#include "extras/alarm.h"
#include "extras/alarm_rules.h"

#include "app_state.h"
#include "extras_test_support.h"
#include "program_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <cstring>
#include <atomic>
#include <thread>

namespace {

TEST(AlarmRules, PlaysWhenIdleOrEndedAndLeavesAPlayingSoundAlone)
{
    const struct {
        bool have_window;
        bool playing;
        long mode;
        AlarmAction action;
    } cases[] = {
        {false, false, 0, AlarmAction_Create},
        {false, true, MCI_MODE_PLAY, AlarmAction_Create},   // the window went away
        {true, false, 0, AlarmAction_Play},
        {true, false, MCI_MODE_PLAY, AlarmAction_Play},
        {true, true, MCI_MODE_STOP, AlarmAction_Play},       // the sound ended: again
        {true, true, MCI_MODE_PLAY, AlarmAction_None},
        {true, true, MCI_MODE_NOT_READY, AlarmAction_None},
        {true, true, MCI_MODE_PAUSE, AlarmAction_None},
        {true, true, 0, AlarmAction_None},                   // the window did not answer
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action, nextAlarmAction(c.have_window, c.playing, c.mode))
            << c.have_window << c.playing << " " << c.mode;
}

// The program folder of a test, restored at the end.
class ProgramFolderGuard {
public:
    explicit ProgramFolderGuard(const std::string& folder)
    {
        memcpy(m_saved, g_app_dir, sizeof(m_saved));
        snprintf(g_app_dir, sizeof(g_app_dir), "%s", folder.c_str());
    }
    ~ProgramFolderGuard() { memcpy(g_app_dir, m_saved, sizeof(m_saved)); }

private:
    char m_saved[kAppDirSize];
};

void resetAlarm()
{
    if (g_app.alarm_window && IsWindow(g_app.alarm_window))
        DestroyWindow(g_app.alarm_window);
    g_app.alarm_window = nullptr;
    g_app.alarm_playing = false;
}

// Runs `work` on a thread of its own (as the render thread would) while this
// thread answers the messages sent to its windows.
template <class Work>
void onOtherThread(Work work)
{
    std::atomic<bool> done{false};
    std::thread other([&] {
        work();
        done = true;
    });
    while (!done) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sleep(1);
    }
    other.join();
}

// The main dialog's part: it answers the request for the sound window.
LRESULT CALLBACK alarmAnsweringDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (handleAlarmWindowRequest(window, message))
        return 0;
    return DefWindowProcA(window, message, wparam, lparam);
}

std::string buildProgramFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

TEST(Alarm, MissingSoundFileIsLoggedAndTriedAgainAtTheNextAlarm)
{
    ScratchFolder folder;
    ProgramFolderGuard program_folder(folder.path() + "\\");
    LogCapture log;
    resetAlarm();
    g_app.main_dialog = nullptr;

    EXPECT_FALSE(initAlarm(nullptr));
    EXPECT_EQ(nullptr, g_app.alarm_window);
    playAlarm();
    EXPECT_FALSE(g_app.alarm_playing);
    EXPECT_EQ(nullptr, g_app.alarm_window);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Alarm - Unable to initialize MCI...", lines[0]);
    EXPECT_EQ(lines[0], lines[1]);
}

// The build puts the sound at Sound/trvn_alarm.wav beside the programs.
TEST(Alarm, RenderThreadAlarmGetsASoundWindowOfTheUiThreadThatOutlivesIt)
{
    ProgramFolderGuard program_folder(buildProgramFolder());
    LogCapture log;
    resetAlarm();
    TestTopWindow dialog(64, 64);
    SetWindowLongPtrA(dialog.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(alarmAnsweringDialogProc));
    g_app.main_dialog = dialog.hwnd();

    onOtherThread([] { playAlarm(); });
    ASSERT_NE(nullptr, g_app.alarm_window) << log.text();
    EXPECT_TRUE(g_app.alarm_playing);
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(g_app.alarm_window, nullptr));
    EXPECT_EQ(dialog.hwnd(), GetParent(g_app.alarm_window));

    // The first render thread has ended; the next one plays through the same
    // window, and the sound (which has ended: no sound device here, or a
    // short sound) is started again.
    HWND window = g_app.alarm_window;
    onOtherThread([] {
        Sleep(200);
        playAlarm();
    });
    EXPECT_EQ(window, g_app.alarm_window);
    EXPECT_TRUE(g_app.alarm_playing);

    onOtherThread([] { stopAlarmSound(); });
    EXPECT_FALSE(g_app.alarm_playing);
    EXPECT_EQ("", log.text());
    resetAlarm();
    g_app.main_dialog = nullptr;
}

// Without a main dialog (a program that is closing) the sound window is made
// by the thread that sounds the alarm.
TEST(Alarm, WithoutADialogTheAlarmingThreadMakesTheWindow)
{
    ProgramFolderGuard program_folder(buildProgramFolder());
    LogCapture log;
    resetAlarm();
    g_app.main_dialog = nullptr;
    playAlarm();
    ASSERT_NE(nullptr, g_app.alarm_window) << log.text();
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(g_app.alarm_window, nullptr));
    EXPECT_TRUE(g_app.alarm_playing);
    stopAlarmSound();
    EXPECT_FALSE(g_app.alarm_playing);
    resetAlarm();
}

} // namespace

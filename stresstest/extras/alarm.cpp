#include "extras/alarm.h"

#include "app_log.h"
#include "app_state.h"
#include "extras/alarm_rules.h"
#include "program_folder.h"

#include <vfw.h>

#include <cstdio>

namespace {

// NOTE: every call into the sound window from another thread is bounded,
// so a UI thread that is busy cannot hold the render thread for long.
constexpr UINT kSendTimeoutMs = 2000;

UINT alarmWindowRequestMessage()
{
    static const UINT message = RegisterWindowMessageA("KOVA_Torvane_CreateAlarmWindow");
    return message;
}

bool sendToAlarmWindow(UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR* result)
{
    DWORD_PTR unused = 0;
    return SendMessageTimeoutA(g_app.alarm_window, message, wparam, lparam, SMTO_NORMAL, kSendTimeoutMs,
                               result ? result : &unused) != 0;
}

bool alarmWindowAlive()
{
    if (g_app.alarm_window && !IsWindow(g_app.alarm_window))
        g_app.alarm_window = nullptr;
    return g_app.alarm_window != nullptr;
}

// The sound window is made on the main dialog's thread when there is a
// dialog, else on this one.
void createAlarmWindow()
{
    HWND dialog = g_app.main_dialog;
    if (!dialog || GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId()) {
        initAlarm(dialog);
        return;
    }
    DWORD_PTR unused = 0;
    SendMessageTimeoutA(dialog, alarmWindowRequestMessage(), 0, 0, SMTO_NORMAL, kSendTimeoutMs, &unused);
}

long alarmMode()
{
    char mode[32] = "";
    DWORD_PTR result = 0;
    if (!sendToAlarmWindow(MCIWNDM_GETMODEA, sizeof(mode), reinterpret_cast<LPARAM>(mode), &result))
        return 0;
    return static_cast<long>(result);
}

} // namespace

bool initAlarm(HWND parent)
{
    char path[kAppDirSize + 32];
    snprintf(path, sizeof(path), "%sSound/trvn_alarm.wav", g_app_dir);
    // Never shown: a child of the dialog, or a hidden top-level window.
    const DWORD style = (parent ? WS_CHILD : 0u) | MCIWNDF_NOMENU | MCIWNDF_NOPLAYBAR | MCIWNDF_NOERRORDLG;
    HINSTANCE instance = g_app.hinstance ? g_app.hinstance : GetModuleHandleA(nullptr);
    HWND window = MCIWndCreateA(parent, instance, style, nullptr);
    // NOTE: the window is made empty and the file opened after, so that a
    // missing or unplayable file is seen here rather than at the first play.
    if (window && SendMessageA(window, MCIWNDM_OPENA, 0, reinterpret_cast<LPARAM>(path)) != 0) {
        DestroyWindow(window);
        window = nullptr;
    }
    g_app.alarm_window = window;
    if (!window) {
        writeLog("Alarm - Unable to initialize MCI...");
        return false;
    }
    return true;
}

void playAlarm()
{
    bool have_window = alarmWindowAlive();
    if (!have_window) {
        g_app.alarm_playing = false;
        createAlarmWindow();
        have_window = alarmWindowAlive();
        if (!have_window)
            return;
    }
    const long mode = g_app.alarm_playing ? alarmMode() : 0;
    if (nextAlarmAction(have_window, g_app.alarm_playing, mode) != AlarmAction_Play)
        return;
    // NOTE: a sound that has ended stays at its end; playing from there
    // would end again at once.
    sendToAlarmWindow(MCI_SEEK, 0, MCIWND_START, nullptr);
    sendToAlarmWindow(MCI_PLAY, 0, 0, nullptr);
    g_app.alarm_playing = true;
}

void stopAlarmSound()
{
    if (g_app.alarm_playing && alarmWindowAlive())
        sendToAlarmWindow(MCI_STOP, 0, 0, nullptr);
    g_app.alarm_playing = false;
}

bool handleAlarmWindowRequest(HWND dialog, UINT message)
{
    if (message != alarmWindowRequestMessage())
        return false;
    if (!alarmWindowAlive())
        initAlarm(dialog);
    return true;
}

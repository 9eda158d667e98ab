#include "modal_driver.h"

#include <cstring>
#include <utility>

namespace {

const char* g_drive_title = nullptr;
std::function<void(HWND)> g_drive;

BOOL CALLBACK matchTitle(HWND window, LPARAM found)
{
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    if (IsWindowVisible(window) && strcmp(title, g_drive_title) == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK driveTick(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), matchTitle, reinterpret_cast<LPARAM>(&window));
    if (!window)
        return;
    KillTimer(nullptr, timer);
    const std::function<void(HWND)> drive = std::move(g_drive);
    drive(window);
}

} // namespace

void driveWhenShown(const char* title, std::function<void(HWND)> drive)
{
    g_drive_title = title;
    g_drive = std::move(drive);
    SetTimer(nullptr, 0, 20, driveTick);
}

// What the main dialog asks of the screens before it takes a saved
// position: the work area of every monitor. Filled once with the Win32
// implementation; tests swap in fakes and restore it.
#pragma once

#include <windows.h>

// Monitors counted at most; a layout with more is judged on these.
constexpr int kMaxMonitors = 32;

struct ScreenPlatform {
    // Writes the work areas of up to `capacity` monitors in virtual-screen
    // coordinates; returns how many it wrote (0 when none could be read).
    int (*monitorWorkAreas)(RECT* areas, int capacity);
};

extern ScreenPlatform g_screen_platform;
extern const ScreenPlatform kWin32ScreenPlatform;

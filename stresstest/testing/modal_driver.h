// Tests of modal dialogs: a thread timer runs inside the modal loop and hands
// the dialog under test to a callback once it is shown.
#pragma once

#include <windows.h>

#include <functional>

// Calls `drive` with the window titled `title` once the current thread
// shows it, while a modal call made after this one runs.
void driveWhenShown(const char* title, std::function<void(HWND)> drive);

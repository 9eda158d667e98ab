#pragma once
// Dialog 117: program name, version and build, and the homepage link.

#include <windows.h>

// Runs the About dialog modally (no owner).
void runAboutDialog();

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

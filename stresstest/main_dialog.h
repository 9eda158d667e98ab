// The program's main window: dialog template 129, run modally by WinMain.
#pragma once

#include <windows.h>

INT_PTR CALLBACK mainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

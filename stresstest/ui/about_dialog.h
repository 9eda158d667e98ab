// The About box, dialog template 103.
#pragma once

#include <windows.h>

INT_PTR CALLBACK aboutDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

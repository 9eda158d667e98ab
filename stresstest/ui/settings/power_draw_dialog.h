// The power draw dialog, template 148: edits the extra rendering delay
// tone_down_delay_ms. Ends with 1 after OK (a refused value keeps the old
// delay and is named in a warning box) and with 2 on Cancel.
#pragma once

#include <windows.h>

INT_PTR CALLBACK powerDrawDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The dialogs' own colours: white text drawn transparently on black.
INT_PTR answerSettingsColour(HDC dc, HWND control);

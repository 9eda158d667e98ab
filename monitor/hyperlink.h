#pragma once
// A static control made into a link: underlined while the mouse is over
// it, a hand cursor, and clicks reported to the parent as commands.

#include <windows.h>

BOOL makeHyperlink(HWND control);
LRESULT CALLBACK hyperlinkProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK hyperlinkParentProc(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);

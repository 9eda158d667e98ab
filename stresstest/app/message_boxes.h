// The three message boxes through which every failure the user must see is
// shown; each also writes the text to the application log first.
#pragma once

#include <windows.h>

#include <cstdio>

constexpr size_t kMessageBoxTextSize = 4096;

void showInformation(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
// `owner` is the window the box belongs to (the main dialog).
void showWarning(HWND owner, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
void showError(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

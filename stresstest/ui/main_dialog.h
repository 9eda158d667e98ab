// The program's main window: dialog template 129, run modally by WinMain.
#pragma once

#include <windows.h>

INT_PTR CALLBACK mainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The three GPU lines of GPU `gpu` (controls 1055, 1053, 1054); false when
// there are records but no such GPU (the line is left as it was), or when
// there is nothing to show.
bool showGpuName(int gpu, HWND dialog);
bool showGpuTemperatures(int gpu, HWND dialog);
bool showGpuClocks(int gpu, HWND dialog);

// scanner_enabled and test_kind from the dialog's controls: the check box and
// the stress-test choice, or no scanner and the benchmark choice.
void readStressTestChoice(HWND dialog);
void readBenchmarkChoice(HWND dialog);

// Stops a running test when a GPU has reached the temperature threshold and
// the protection is on; true when it did.
bool applyTemperatureProtection(HWND dialog);

#pragma once
// Dialog 101: the GPU list, the chosen GPU's static details and its live
// values. The polling thread calls showSensors through g_monitor.dialog.

#include <windows.h>

#include "monitor_state.h"

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

bool fillGpuList(HWND dialog);
bool showGpu(int i, HWND dialog);
bool showStaticInfo(const MonitoredGpuSnapshot& gpu, HWND dialog);
bool showSensors(HWND dialog, const MonitoredGpuSnapshot& gpu);

// The GPU the dialog shows now; -1 for none.
int selectedGpuIndex();

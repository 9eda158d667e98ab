#pragma once
// Dialog 101: the GPU list, the chosen GPU's static details and its live
// values. After each poll the polling thread asks the dialog, through
// g_monitor.dialog, to show the live values of the GPU chosen then.

#include <windows.h>

#include "monitor_state.h"

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

bool fillGpuList(HWND dialog);
bool showGpu(int i, HWND dialog);
bool showStaticInfo(const MonitoredGpuSnapshot& gpu, HWND dialog);
bool showSensors(HWND dialog, const MonitoredGpuSnapshot& gpu);

// The GPU the dialog shows now; -1 for none.
int selectedGpuIndex();

// After a poll: the dialog shows the live values of the GPU chosen when it
// handles the request, on its own thread. Called from the polling thread.
void showPolledSensors(HWND dialog);

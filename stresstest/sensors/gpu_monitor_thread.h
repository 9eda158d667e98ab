// The GPU monitoring thread: polls the GPU sensor records and applies the
// load limiter every hardware_polling_interval milliseconds until
// g_app.monitor_stop_requested is set.
#pragma once

#include <windows.h>

DWORD WINAPI gpuMonitoringThread(LPVOID unused);

// The wait between two polls, at least 1 ms.
int monitoringPeriodMs(int hardware_polling_interval);

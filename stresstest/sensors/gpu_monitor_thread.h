// The GPU monitoring thread: polls the GPU sensor records and applies the
// load limiter every hardware_polling_interval milliseconds until
// g_app.monitor_stop_requested is set.
#pragma once

#include <windows.h>

DWORD WINAPI gpuMonitoringThread(LPVOID unused);

// Asks the thread of g_app.monitor_thread to stop, waits for it at most two
// polling periods, closes its handle and clears it. True when no monitoring
// thread runs any more; false when it is still inside a poll (a driver call
// that does not return), and then everything it reads must stay.
bool stopMonitoringThread();

// The wait between two polls, at least 1 ms.
int monitoringPeriodMs(int hardware_polling_interval);

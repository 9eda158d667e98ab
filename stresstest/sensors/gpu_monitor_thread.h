// The GPU monitoring thread: polls the GPU sensor records and applies the
// load limiter every hardware_polling_interval milliseconds until
// g_app.monitor_stop_requested is set; the stop also ends the wait between
// two polls.
#pragma once

#include <windows.h>

DWORD WINAPI gpuMonitoringThread(LPVOID unused);

// Asks the thread of g_app.monitor_thread to stop (a thread between two polls
// ends at once), waits for it at most monitorStopWaitMs, closes its handle
// and clears it. True when no monitoring thread runs any more; false when it
// is still inside a poll (a driver call that does not return), and then
// everything it reads must stay.
bool stopMonitoringThread();

// The wait between two polls, at least 1 ms whatever the options file holds:
// the stop waits two of them, so 0 would abandon a thread that is only
// waiting and a negative interval would wait weeks for a hung driver call.
int monitoringPeriodMs(int hardware_polling_interval);

// How long the stop waits for the thread: two polling periods, so that a
// thread stuck in a driver call is abandoned rather than holding up the
// exit, but never less than kMinMonitorStopWaitMs.
// NOTE: a thread woken from its wait still needs the scheduler to end; two
// periods of a few milliseconds are not enough on a busy or emulated
// machine, and a thread that was only waiting would be abandoned.
constexpr int kMinMonitorStopWaitMs = 500;
int monitorStopWaitMs(int hardware_polling_interval);

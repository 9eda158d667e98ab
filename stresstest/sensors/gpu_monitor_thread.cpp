#include "gpu_monitor_thread.h"

#include "app_platform.h"
#include "app_state.h"
#include "gpu_sensor_records.h"

#include <algorithm>
#include <climits>

namespace {

bool stopRequested()
{
    return __atomic_load_n(&g_app.monitor_stop_requested, __ATOMIC_ACQUIRE);
}

// Manual-reset: set by the stop, cleared as a thread starts, so the wait
// after a poll ends the moment a stop is asked for.
HANDLE monitorStopEvent()
{
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// One wait of the whole period after each poll, ended early by the stop.
void waitOnePeriod()
{
    const DWORD period = static_cast<DWORD>(monitoringPeriodMs(g_app.hardware_polling_interval));
    const HANDLE stop = monitorStopEvent();
    // NOTE: without the event the period is slept whole; a stop then waits
    // for it.
    if (!stop || g_app_platform.waitForSingleObject(stop, period) == WAIT_FAILED)
        Sleep(period);
}

} // namespace

int monitoringPeriodMs(int hardware_polling_interval)
{
    return hardware_polling_interval < 1 ? 1 : hardware_polling_interval;
}

int monitorStopWaitMs(int hardware_polling_interval)
{
    const int two_periods = 2 * std::min(monitoringPeriodMs(hardware_polling_interval), INT_MAX / 2);
    return std::max(two_periods, kMinMonitorStopWaitMs);
}

DWORD WINAPI gpuMonitoringThread(LPVOID)
{
    // NOTE: cleared before the flag is first tested: a stop asked for before
    // this line has set the flag already, so it is not lost.
    if (monitorStopEvent())
        ResetEvent(monitorStopEvent());
    while (!stopRequested()) {
        pollGpuSensors();
        checkGpuLoadLimiter();
        waitOnePeriod();
    }
    return 0;
}

bool stopMonitoringThread()
{
    if (!g_app.monitor_thread)
        return true;
    __atomic_store_n(&g_app.monitor_stop_requested, true, __ATOMIC_RELEASE);
    if (monitorStopEvent())
        SetEvent(monitorStopEvent());
    const DWORD wait_ms = static_cast<DWORD>(monitorStopWaitMs(g_app.hardware_polling_interval));
    const bool ended = WaitForSingleObject(g_app.monitor_thread, wait_ms) == WAIT_OBJECT_0;
    CloseHandle(g_app.monitor_thread);
    g_app.monitor_thread = nullptr;
    return ended;
}

#include "gpu_monitor_thread.h"

#include "app_state.h"
#include "gpu_sensor_records.h"
#include "stop_event.h"

#include <algorithm>
#include <climits>

namespace {

bool stopRequested()
{
    return __atomic_load_n(&g_app.monitor_stop_requested, __ATOMIC_ACQUIRE);
}

// Set by the stop, cleared as a thread starts.
cStopEvent& monitorStopEvent()
{
    static cStopEvent event;
    return event;
}

// One wait of the whole period after each poll, ended early by the stop.
void waitOnePeriod()
{
    monitorStopEvent().wait(static_cast<DWORD>(monitoringPeriodMs(g_app.hardware_polling_interval)));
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
    monitorStopEvent().reset();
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
    monitorStopEvent().set();
    const DWORD wait_ms = static_cast<DWORD>(monitorStopWaitMs(g_app.hardware_polling_interval));
    const bool ended = WaitForSingleObject(g_app.monitor_thread, wait_ms) == WAIT_OBJECT_0;
    CloseHandle(g_app.monitor_thread);
    g_app.monitor_thread = nullptr;
    return ended;
}

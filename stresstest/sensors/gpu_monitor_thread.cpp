#include "gpu_monitor_thread.h"

#include "app_platform.h"
#include "app_state.h"
#include "gpu_sensor_records.h"

namespace {

bool stopRequested()
{
    return __atomic_load_n(&g_app.monitor_stop_requested, __ATOMIC_ACQUIRE);
}

} // namespace

int monitoringPeriodMs(int hardware_polling_interval)
{
    return hardware_polling_interval < 1 ? 1 : hardware_polling_interval;
}

DWORD WINAPI gpuMonitoringThread(LPVOID)
{
    while (!stopRequested()) {
        pollGpuSensors();
        checkGpuLoadLimiter();
        // NOTE: one sleep for the whole period: the stop waits two periods
        // for it, so waking early to look at the flag would buy nothing.
        g_app_platform.sleep(static_cast<DWORD>(monitoringPeriodMs(g_app.hardware_polling_interval)));
    }
    return 0;
}

bool stopMonitoringThread()
{
    if (!g_app.monitor_thread)
        return true;
    __atomic_store_n(&g_app.monitor_stop_requested, true, __ATOMIC_RELEASE);
    // NOTE: a thread stuck in a driver call is abandoned after two periods
    // rather than holding up the exit.
    const DWORD wait_ms = 2 * static_cast<DWORD>(monitoringPeriodMs(g_app.hardware_polling_interval));
    const bool ended = WaitForSingleObject(g_app.monitor_thread, wait_ms) == WAIT_OBJECT_0;
    CloseHandle(g_app.monitor_thread);
    g_app.monitor_thread = nullptr;
    return ended;
}

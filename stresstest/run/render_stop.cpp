#include "render_stop.h"

#include "app_state.h"

#include <windows.h>

namespace {

// Manual-reset: set by the request, cleared only before the next run, so a
// wait that begins after the request returns at once.
HANDLE stopEvent()
{
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

} // namespace

void requestRenderStop()
{
    g_app.stop_requested = true;
    if (stopEvent())
        SetEvent(stopEvent());
}

void clearRenderStop()
{
    if (stopEvent())
        ResetEvent(stopEvent());
    g_app.stop_requested = false;
}

void waitUnlessRenderStop(int ms)
{
    if (ms <= 0) {
        Sleep(0);
        return;
    }
    if (g_app.stop_requested)
        return;
    // NOTE: without the event the delay is slept whole; a stop then waits
    // for it.
    if (!stopEvent() || WaitForSingleObject(stopEvent(), static_cast<DWORD>(ms)) == WAIT_FAILED)
        Sleep(static_cast<DWORD>(ms));
}

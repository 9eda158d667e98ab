#include "render_stop.h"

#include "app_state.h"
#include "stop_event.h"

namespace {

// Set by the request, cleared only before the next run.
cStopEvent& stopEvent()
{
    static cStopEvent event;
    return event;
}

} // namespace

void requestRenderStop()
{
    g_app.stop_requested = true;
    stopEvent().set();
}

void clearRenderStop()
{
    stopEvent().reset();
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
    stopEvent().wait(static_cast<DWORD>(ms));
}

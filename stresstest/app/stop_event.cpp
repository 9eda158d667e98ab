#include "stop_event.h"

#include "app_platform.h"

cStopEvent::cStopEvent() : m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

void cStopEvent::set()
{
    if (m_event)
        SetEvent(m_event);
}

void cStopEvent::reset()
{
    if (m_event)
        ResetEvent(m_event);
}

void cStopEvent::wait(DWORD ms) const
{
    if (!m_event || g_app_platform.waitForSingleObject(m_event, ms) == WAIT_FAILED)
        Sleep(ms);
}

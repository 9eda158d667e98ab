// A stop that a waiting thread hears at once: a manual-reset event that the
// stop sets and the next run clears, so a wait that begins after the stop
// returns at once. Used for the render thread's rendering delay and the
// monitoring thread's wait between two polls.
#pragma once

#include <windows.h>

class cStopEvent {
public:
    cStopEvent();
    cStopEvent(const cStopEvent&) = delete;
    cStopEvent& operator=(const cStopEvent&) = delete;

    void set();
    void reset();
    // Waits `ms` milliseconds, or less when the event is set meanwhile.
    // NOTE: without the event (it could not be made) the time is slept
    // whole; a stop then waits for it.
    void wait(DWORD ms) const;

private:
    HANDLE m_event;   // left to the process end: threads may wait on it until then
};

#include "frame_watchdog.h"

#include <cstdio>
#include <utility>

FrameWatchdog::FrameWatchdog(double limit_ms, std::string what)
    : m_limit_ms(static_cast<DWORD>(limit_ms)),
      m_what(std::move(what)),
      m_done(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_thread(nullptr) {
  if (m_done) m_thread = CreateThread(nullptr, 0, watch, this, 0, nullptr);
}

FrameWatchdog::~FrameWatchdog() {
  if (m_thread) {
    SetEvent(m_done);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  if (m_done) CloseHandle(m_done);
}

DWORD WINAPI FrameWatchdog::watch(void* self) {
  FrameWatchdog* watchdog = static_cast<FrameWatchdog*>(self);
  if (WaitForSingleObject(watchdog->m_done, watchdog->m_limit_ms) == WAIT_OBJECT_0) return 0;
  std::fprintf(stderr, "FAILED: %s did not end within %lu ms\n", watchdog->m_what.c_str(),
               static_cast<unsigned long>(watchdog->m_limit_ms));
  std::fflush(stderr);
  std::fflush(stdout);
  // NOTE: the drawing thread is inside the driver and cannot be stopped;
  // only ending the process stops it.
  TerminateProcess(GetCurrentProcess(), 3);
  return 0;
}

// A limit on one piece of drawing that no test can otherwise interrupt: a
// driver call that takes minutes cannot be left. Past the limit the watchdog
// prints what overran and ends the whole test program with exit code 3, so
// the run fails at once with a reason instead of at its time limit.
#pragma once

#include <windows.h>

#include <string>

class FrameWatchdog {
 public:
  FrameWatchdog(double limit_ms, std::string what);
  ~FrameWatchdog();  // the drawing ended in time
  FrameWatchdog(const FrameWatchdog&) = delete;
  FrameWatchdog& operator=(const FrameWatchdog&) = delete;

 private:
  static DWORD WINAPI watch(void* self);

  DWORD m_limit_ms;
  std::string m_what;
  HANDLE m_done;
  HANDLE m_thread;
};

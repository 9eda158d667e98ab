/*
 * Supplies the Win32 readings behind the framework clock seam: the performance counter, its
 * frequency and the millisecond tick count.
 */
#include "glframework/trelm_clock.h"

#include <windows.h>

namespace {

int64_t win32ReadCounter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

int64_t win32ReadFrequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return value.QuadPart;
}

uint32_t win32ReadTickCount() { return GetTickCount(); }

}  // namespace

const TrelmClock kTrelmWin32Clock = {win32ReadCounter, win32ReadFrequency, win32ReadTickCount};
// Starts equal to the constant, so a test can swap in scripted readings and restore it.
TrelmClock g_trelm_clock = {win32ReadCounter, win32ReadFrequency, win32ReadTickCount};

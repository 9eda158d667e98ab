// Clock readings of the framework timer, behind a seam so that tests can
// script the performance counter, its frequency and the tick count.
#pragma once

#include <cstdint>

struct TrelmClock {
  int64_t (*readCounter)();    // performance-counter value, counts
  int64_t (*readFrequency)();  // counts per second
  uint32_t (*readTickCount)(); // milliseconds since boot, wraps after 49.7 days
};

// NOTE: constant-initialised (plain function addresses), so it is valid before
// any prioritised static constructor, g_timer's included.
extern TrelmClock g_trelm_clock;

// The Win32 implementation, for tests that restore it.
extern const TrelmClock kTrelmWin32Clock;

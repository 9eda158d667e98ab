// High-resolution stopwatch on the performance counter, checked against the
// system tick count so that a counter leap never shows in the elapsed time.
#pragma once

#include <cstdint>

class cTimer {
 public:
  cTimer();
  ~cTimer() {}

  void start();

  // Milliseconds since start; every 200th call also re-reads the frequency.
  int getElapsedTimeMs();
  // The same reading without the 32-bit truncation (same call counting).
  int64_t getElapsedTimeMs64();
  // Microseconds since start; never re-reads the frequency.
  int64_t getElapsedTimeUs();

 private:
  int64_t correctedCounts();

  uint32_t m_start_tick;    // tick count taken by start, ms
  int64_t m_last_counts;    // counts since m_counter_base at the previous reading
  int64_t m_counter_base;   // counter value that counts as time zero
  int64_t m_frequency;      // counts per second
  int m_call_count;         // getElapsedTimeMs calls since the frequency was read, 0..199
};

// Counts scaled to a unit (1000 for ms, 1000000 for us), truncating toward
// zero, without forming counts * unit (which overflows 64 bits within an hour
// on a 3 GHz counter).
int64_t Trelm_ScaleCounts(int64_t counts, int64_t frequency, int64_t unit);

extern cTimer g_timer;

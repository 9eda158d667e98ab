#include "glframework/trelm_timer.h"

#include "glframework/trelm_clock.h"

namespace {

const int64_t kMaxDriftMs = 100;
const int kFrequencyRefreshCalls = 200;

}  // namespace

// NOTE: the program's static objects are built in a fixed order across
// translation units: the GPU-information state (200-299), the framework log
// (300), this timer (310), the application object (400), its log (500).
cTimer g_timer __attribute__((init_priority(310)));

int64_t Trelm_ScaleCounts(int64_t counts, int64_t frequency, int64_t unit) {
  if (frequency <= 0) return 0;
  // Quotient and remainder share the sign of counts, so the two truncated
  // parts add up to the truncation of the exact product.
  return counts / frequency * unit + counts % frequency * unit / frequency;
}

cTimer::cTimer() { start(); }

void cTimer::start() {
  m_frequency = g_trelm_clock.readFrequency();
  m_counter_base = g_trelm_clock.readCounter();
  m_start_tick = g_trelm_clock.readTickCount();
  m_last_counts = 0;
  m_call_count = 0;
}

int64_t cTimer::correctedCounts() {
  const int64_t now = g_trelm_clock.readCounter();
  int64_t counts = now - m_counter_base;
  const int64_t ms = Trelm_ScaleCounts(counts, m_frequency, 1000);
  // The tick count wraps at 2^32 ms; unsigned arithmetic keeps the
  // difference right across the wrap.
  const uint32_t expected_tick = m_start_tick + static_cast<uint32_t>(ms);
  const int32_t drift =
      static_cast<int32_t>(expected_tick - g_trelm_clock.readTickCount());
  if (drift < -kMaxDriftMs || drift > kMaxDriftMs) {
    int64_t adjust = static_cast<int64_t>(drift) * m_frequency / 1000;
    const int64_t since_last = counts - m_last_counts;
    // A forward correction never takes back more than was gained since the
    // previous reading, so readings never go backwards.
    if (adjust >= since_last) adjust = since_last;
    m_counter_base += adjust;
    counts -= adjust;
  }
  m_last_counts = counts;
  return counts;
}

int64_t cTimer::getElapsedTimeMs64() {
  if (++m_call_count >= kFrequencyRefreshCalls) {
    m_call_count = 0;
    m_frequency = g_trelm_clock.readFrequency();
  }
  return Trelm_ScaleCounts(correctedCounts(), m_frequency, 1000);
}

int cTimer::getElapsedTimeMs() { return static_cast<int>(getElapsedTimeMs64()); }

int64_t cTimer::getElapsedTimeUs() {
  return Trelm_ScaleCounts(correctedCounts(), m_frequency, 1000000);
}

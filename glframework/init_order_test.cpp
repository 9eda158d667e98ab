// The program's static objects are built in a fixed order across translation
// units. These observers run at priorities around the framework's own objects
// and record what was built before them.
#include <gtest/gtest.h>

#include "glframework/trelm_clock.h"
#include "glframework/trelm_log.h"
#include "glframework/trelm_timer.h"

namespace {

int g_frequency_reads = 0;
int64_t countingFrequency() {
  ++g_frequency_reads;
  return kTrelmWin32Clock.readFrequency();
}

struct Observation {
  bool log_built = false;
  int timer_frequency_reads = 0;
};

Observation g_before_log;
Observation g_between_log_and_timer;
Observation g_after_timer;

struct Observer {
  Observer(Observation* slot, bool watch_timer) {
    // g_trelm_log is zero before its constructor runs, which sets m_enabled.
    slot->log_built = g_trelm_log.m_enabled;
    slot->timer_frequency_reads = g_frequency_reads;
    if (watch_timer) {
      g_trelm_clock.readFrequency = countingFrequency;
    } else {
      g_trelm_clock = kTrelmWin32Clock;
    }
  }
};

Observer g_observer_250 __attribute__((init_priority(250))) {&g_before_log, false};
Observer g_observer_305 __attribute__((init_priority(305))) {&g_between_log_and_timer, true};
Observer g_observer_320 __attribute__((init_priority(320))) {&g_after_timer, false};

TEST(StaticInitialisation, LogThenTimerInPriorityOrder) {
  EXPECT_FALSE(g_before_log.log_built);
  EXPECT_TRUE(g_between_log_and_timer.log_built);
  EXPECT_EQ(g_between_log_and_timer.timer_frequency_reads, 0);
  // g_timer's constructor read the frequency between 305 and 320.
  EXPECT_EQ(g_after_timer.timer_frequency_reads, 1);
  EXPECT_GE(g_timer.getElapsedTimeMs(), 0);
}

}  // namespace

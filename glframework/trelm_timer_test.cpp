/*
 * Runs cTimer against a scripted clock: Script's static fields stand in for the counter, frequency
 * and tick count, and a ScriptedClock installs them in g_trelm_clock for its lifetime and puts
 * kTrelmWin32Clock back when it is destroyed. Each TimerCase lists clock positions relative to
 * start. The parameterised test moves the clocks to each position, reads the timer in the chosen
 * unit and compares the value, and sometimes also counts frequency reads. The clock must be built
 * before the cTimer, because the timer's constructor calls start and reads the clock at once.
 */
#include "glframework/trelm_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "glframework/trelm_clock.h"

namespace {

// A performance counter, frequency and tick count that the test moves by hand.
struct Script {
  static int64_t counter;
  static int64_t frequency;
  static uint32_t tick;
  static int frequency_reads;

  static int64_t readCounter() { return counter; }
  static int64_t readFrequency() {
    ++frequency_reads;
    return frequency;
  }
  static uint32_t readTickCount() { return tick; }
};
int64_t Script::counter;
int64_t Script::frequency;
uint32_t Script::tick;
int Script::frequency_reads;

class ScriptedClock {
 public:
  ScriptedClock(int64_t frequency) {
    Script::counter = kCounterStart;
    Script::frequency = frequency;
    Script::tick = kTickStart;
    // Zeroing here makes the timer's own start the first counted read, so after 199 millisecond
    // calls the count is 1 and the 200th call makes it 2.
    Script::frequency_reads = 0;
    g_trelm_clock = {Script::readCounter, Script::readFrequency, Script::readTickCount};
  }
  ~ScriptedClock() { g_trelm_clock = kTrelmWin32Clock; }

  // Positions both clocks relative to the instant of start.
  void set(int64_t counter_ms, int64_t tick_ms) {
    // Uses the scripted frequency, so this must follow the constructor; for example, 1000 ms at 10
    // MHz puts the counter 10,000,000 counts past kCounterStart.
    Script::counter = kCounterStart + counter_ms * Script::frequency / 1000;
    // The cast wraps past 2^32 as the real tick count does: the 400000000 ms of the wrap case
    // lands at 105,032,704.
    Script::tick = static_cast<uint32_t>(kTickStart + tick_ms);
  }

  static const int64_t kCounterStart = 1000000000000LL;
  static const uint32_t kTickStart = 4000000000u;  // wraps 3.5 days later
};

enum Unit { Ms, Ms64, Us };

struct Reading {
  int64_t counter_ms;  // counter position after start
  int64_t tick_ms;     // tick-count position after start
  Unit unit;
  int64_t expected;
  int repeat = 1;                    // readings taken at this position
  int expected_frequency_reads = -1; // after the readings; -1: not checked
};

struct TimerCase {
  const char* name;
  int64_t frequency;
  std::vector<Reading> readings;
};

const int64_t k10MHz = 10000000;
const int64_t k3GHz = 3000000000LL;

// In the leap case the 6010 ms reading sees a drift of 5000 ms, so 50,000,000 counts move into the
// base and 1010 ms is shown, and the next reading keeps that base and shows 1020. In the
// larger-leap case a drift of 300 ms asks for 3,000,000 counts, but only 2,000,000 were gained
// since 1000 ms, so the reading stays 1000; the microsecond reading after it sees a drift of
// exactly 100 and is left alone. At 3 GHz, two hours of counts times 1000000 would pass 2^63.
const TimerCase kTimerCases[] = {
    {"clocks that agree", k10MHz, {{0, 0, Ms, 0}, {0, 0, Us, 0}, {1000, 1000, Ms, 1000}}},
    {"counter leaps 5 s ahead",
     k10MHz,
     {{1000, 1000, Ms, 1000}, {6010, 1010, Ms, 1010}, {6020, 1020, Ms, 1020}}},
    {"counter leaps 5 s ahead, microseconds", k10MHz, {{6010, 1010, Us, 1010000}}},
    {"drift of +100 ms is tolerated", k10MHz, {{1100, 1000, Ms, 1100}}},
    {"drift of +101 ms is corrected", k10MHz, {{1101, 1000, Ms, 1000}}},
    {"drift of -100 ms is tolerated", k10MHz, {{900, 1000, Ms, 900}}},
    {"drift of -101 ms is corrected", k10MHz, {{899, 1000, Ms, 1000}}},
    {"leap larger than the gain since the previous reading",
     k10MHz,
     {{1000, 1000, Ms, 1000}, {1200, 900, Ms, 1000}, {1200, 900, Us, 1000000}}},
    {"tick count wrapping past 2^32", k10MHz, {{400000000, 400000000, Ms, 400000000}}},
    {"microseconds two hours in on a 3 GHz counter",
     k3GHz,
     {{7200000, 7200000, Us, 7200000000LL}}},
    {"milliseconds past 2^31 in 64 bits",
     k10MHz,
     {{2592000000LL, 2592000000LL, Ms64, 2592000000LL}}},
    {"the 200th millisecond call re-reads the frequency",
     k10MHz,
     {{5, 5, Ms, 5, 199, 1}, {6, 6, Ms, 6, 1, 2}, {7, 7, Ms, 7, 199, 2}, {8, 8, Ms, 8, 1, 3}}},
    {"microsecond calls never re-read the frequency", k10MHz, {{5, 5, Us, 5000, 400, 1}}},
};

class TimerScript : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerScript, ReadsTheScriptedTimes) {
  const TimerCase& c = GetParam();
  ScriptedClock clock(c.frequency);
  cTimer timer;
  for (const Reading& r : c.readings) {
    clock.set(r.counter_ms, r.tick_ms);
    // Repeated reads at one unchanged position are how the refresh case reaches its 199th and
    // 200th calls.
    for (int i = 0; i < r.repeat; ++i) {
      int64_t value = 0;
      switch (r.unit) {
        case Ms: value = timer.getElapsedTimeMs(); break;
        case Ms64: value = timer.getElapsedTimeMs64(); break;
        case Us: value = timer.getElapsedTimeUs(); break;
      }
      // ASSERT ends the case at the first wrong value, since later readings depend on the
      // corrections already made.
      ASSERT_EQ(value, r.expected) << "counter " << r.counter_ms << " ms, tick " << r.tick_ms
                                   << " ms, reading " << i;
    }
    if (r.expected_frequency_reads >= 0) {
      EXPECT_EQ(Script::frequency_reads, r.expected_frequency_reads);
    }
  }
}

// Test names may hold only letters, digits and underscores, so spaces and punctuation are dropped
// and the signs become words, which keeps the +100 and -100 ms cases apart.
INSTANTIATE_TEST_SUITE_P(Clocks, TimerScript, ::testing::ValuesIn(kTimerCases),
                         [](const ::testing::TestParamInfo<TimerCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (*p == '+') name += "plus";
                             if (*p == '-') name += "minus";
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(Timer, StartRestartsFromZero) {
  ScriptedClock clock(k10MHz);
  cTimer timer;
  clock.set(3000, 3000);
  EXPECT_EQ(timer.getElapsedTimeMs(), 3000);
  // start takes new bases from both clocks, so the positions of 3000 become zero.
  timer.start();
  clock.set(3250, 3250);
  EXPECT_EQ(timer.getElapsedTimeMs(), 250);
}

TEST(Timer, ScaleCountsTruncatesTowardZeroWithoutOverflow) {
  // INT64_MAX splits into 3074457345 whole seconds and 1854775807 leftover counts, giving
  // 3074457345000000 plus 618258 microseconds.
  EXPECT_EQ(Trelm_ScaleCounts(INT64_MAX, k3GHz, 1000000), 3074457345618258LL);
  // -15/10 is -1 with remainder -5, whose share truncates to 0, so the result is -1, not the floor
  // -2.
  EXPECT_EQ(Trelm_ScaleCounts(-15, 10, 1), -1);
  EXPECT_EQ(Trelm_ScaleCounts(15, 10, 1), 1);
  // A zero frequency yields 0 instead of dividing.
  EXPECT_EQ(Trelm_ScaleCounts(5, 0, 1000), 0);
}

}  // namespace

/*
 * Checks that concurrent bumps from four threads are neither lost nor misfiled, and that reset
 * clears both the per-id counts and the total.
 */
#include "sim_counters.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CallCountersTest, CountsPerIdAcrossThreadsAndResets) {
  simcommon::CallCounters counters;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&counters] {
      // Odd i bumps the first id and even i bumps 7, 500 of each per thread, so four threads give
      // 2000 apiece and 4000 in all.
      for (int i = 0; i < 1000; ++i) counters.bump(i % 2 ? 0xE3640A56u : 7u);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(2000u, counters.count(0xE3640A56u));
  EXPECT_EQ(2000u, counters.count(7u));
  EXPECT_EQ(0u, counters.count(8u));
  EXPECT_EQ(4000u, counters.total());
  counters.reset();
  EXPECT_EQ(0u, counters.total());
  EXPECT_EQ(0u, counters.count(7u));
}

}  // namespace

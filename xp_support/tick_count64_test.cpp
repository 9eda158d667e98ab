#include "tick_count64.h"

#include <gtest/gtest.h>

namespace {

struct Step {
  std::uint64_t last;
  std::uint32_t now;
  std::uint64_t expected;
};

class ExtendTickCount : public ::testing::TestWithParam<Step> {};

TEST_P(ExtendTickCount, StepsForwardAcrossWrapsAndNeverBack) {
  const Step& step = GetParam();
  EXPECT_EQ(extendTickCount(step.last, step.now), step.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ExtendTickCount,
    ::testing::Values(Step{1000, 1000, 1000},                                 // no time passed
                      Step{1000, 1500, 1500},                                 // forward
                      Step{0xFFFFFF00ull, 0x10, 0x100000010ull},              // the first wrap
                      Step{0x3FFFFFFF0ull, 0x5, 0x400000005ull},              // a later wrap
                      Step{0x200000100ull, 0x80, 0x200000100ull},             // a reading just behind
                      Step{0x100000000ull, 0xFFFFFFF0u, 0x100000000ull},      // behind, across a wrap
                      Step{1000, 1000 + 0x7FFFFFFFu, 1000 + 0x7FFFFFFFull})); // the longest step

// NOTE: the test program links the slot too, so the system's own call is
// looked up here by name.
ULONGLONG systemTick() {
  typedef ULONGLONG(WINAPI * Call)();
  Call call = reinterpret_cast<Call>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
  return call ? call() : 0;
}

TEST(TickCount64, AnswersAsTheSystemWhereItHasTheCall) {
  const ULONGLONG before = systemTick();
  ASSERT_NE(before, 0u) << "this system has GetTickCount64";
  const ULONGLONG ours = tickCount64();
  const ULONGLONG after = systemTick();
  EXPECT_GE(ours, before);
  EXPECT_LE(ours, after);
}

TEST(TickCount64, TheWrappedTickFollowsTheSystemTick) {
  const std::uint64_t start = wrappedTickCount64();
  const ULONGLONG system_start = systemTick();
  Sleep(200);
  const std::uint64_t elapsed = wrappedTickCount64() - start;
  const ULONGLONG system_elapsed = systemTick() - system_start;
  // The two readings of each pair are a few milliseconds apart at most.
  EXPECT_GE(elapsed + 50, system_elapsed);
  EXPECT_LE(elapsed, system_elapsed + 50);
  EXPECT_GE(elapsed, 100u) << "the wrapped tick moved with the sleep";
}

}  // namespace

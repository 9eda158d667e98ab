/*
 * Exercises the scenario reader: every scalar form and its fallbacks, sequences and timelines,
 * status lookup by name or hex id, rejection of malformed text, rereading a changed file, and id
 * parsing. Each test builds its own Scenario. Those loaded from text never look at the environment
 * variable; only the file test sets it, and it empties it again at the end.
 */
#include "sim_scenario.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using simcommon::Scenario;

const char* kEnv = "KOVA_SIM_COMMON_TEST_SCENARIO";

// Truncates first, so each write replaces the whole file and its size changes with the text.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct ScalarCase {
  const char* json;
  double expected;
};

class ScenarioScalarTest : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ScenarioScalarTest, ReadsEveryScalarForm) {
  Scenario s(kEnv);
  // Each case is wrapped as the value of "v", and -7 is the fallback that marks a rejected form.
  ASSERT_TRUE(s.loadText(std::string("{\"v\": ") + GetParam().json + "}"));
  EXPECT_DOUBLE_EQ(GetParam().expected, s.number(s.root(), "v", -7.0));
}

// "12abc" fails on its trailing text, an array is not a value node, and an empty sequence falls
// through to the fallback.
INSTANTIATE_TEST_SUITE_P(Forms, ScenarioScalarTest,
                         ::testing::Values(ScalarCase{"42", 42.0}, ScalarCase{"-3.5", -3.5},
                                           ScalarCase{"\"0x10DE\"", 4318.0},
                                           ScalarCase{"\"0xFFFFFFFF\"", 4294967295.0},
                                           ScalarCase{"\"12\"", 12.0}, ScalarCase{"true", 1.0},
                                           ScalarCase{"\"12abc\"", -7.0}, ScalarCase{"null", -7.0},
                                           ScalarCase{"[1, 2]", -7.0},
                                           ScalarCase{"{\"sequence\": []}", -7.0}));

TEST(ScenarioTest, SequenceAdvancesPerReadAndRepeatsItsLast) {
  Scenario s(kEnv);
  ASSERT_TRUE(s.loadText(R"({"t": {"sequence": [40, 60, 95]}, "u": {"sequence": [1, 2]}})"));
  EXPECT_EQ(40, s.integer(s.root(), "t", 0));
  // Reading "u" between reads of "t" shows positions are per node: "t" still continues with 60.
  EXPECT_EQ(1, s.integer(s.root(), "u", 0));  // each node keeps its own position
  EXPECT_EQ(60, s.integer(s.root(), "t", 0));
  EXPECT_EQ(95, s.integer(s.root(), "t", 0));
  EXPECT_EQ(95, s.integer(s.root(), "t", 0));
}

TEST(ScenarioTest, TimelineStepsOnElapsedTime) {
  Scenario s(kEnv);
  // The later points lie 100000000 ms (about a day) ahead, so during the test only the point at 0
  // is in force and "late" has none.
  ASSERT_TRUE(s.loadText(R"({"t": {"timeline": [[0, 40], [100000000, 95]]},
                              "late": {"timeline": [[100000000, 95]]}})"));
  EXPECT_EQ(40, s.integer(s.root(), "t", 0));
  EXPECT_EQ(-1, s.integer(s.root(), "late", -1));  // nothing in force yet
}

TEST(ScenarioTest, StatusByNameOrHexId) {
  Scenario s(kEnv);
  // The status for 0x1234 is found by its name, 0xE3640A56 by its hex key, and 0x5F608315 matches
  // neither and gets the fallback.
  ASSERT_TRUE(s.loadText(R"({"status": {"GetThermal": -5, "0xE3640A56": -9, "other": -1}})"));
  EXPECT_EQ(-5, s.status(0x1234, "GetThermal", 0));
  EXPECT_EQ(-9, s.status(0xE3640A56, "x", 0));
  EXPECT_EQ(0, s.status(0x5F608315, "y", 0));
}

TEST(ScenarioTest, MalformedTextLeavesNoScenario) {
  Scenario s(kEnv);
  EXPECT_FALSE(s.loadText("{\"gpus\": [1, "));
  EXPECT_FALSE(s.loaded());
  EXPECT_FALSE(s.loadText("[1, 2]"));
  EXPECT_FALSE(s.lastError().empty());
}

TEST(ScenarioTest, FileIsReadAgainWhenItChanges) {
  std::string path = "sim_common_test_scenario.json";
  writeFile(path, R"({"t": 40})");
  // _putenv changes the environment of this process only, which is where getenv in refresh looks.
  ASSERT_EQ(0, _putenv((std::string(kEnv) + "=" + path).c_str()));
  Scenario s(kEnv);
  ASSERT_TRUE(s.refresh());
  EXPECT_EQ(40, s.integer(s.root(), "t", 0));

  writeFile(path, R"({"t": 105})");  // another size, so seen even within one clock tick
  ASSERT_TRUE(s.refresh());
  EXPECT_EQ(105, s.integer(s.root(), "t", 0));

  writeFile(path, R"({"t": 1)");  // caught half-written: the last good one stays
  // The half-written text fails to parse, yet refresh still reports true because the earlier
  // scenario stays loaded.
  EXPECT_TRUE(s.refresh());
  EXPECT_EQ(105, s.integer(s.root(), "t", 0));

  std::remove(path.c_str());
  // A removed file makes the time-stamp read fail, and an empty variable means no scenario at all.
  // Both give false.
  EXPECT_FALSE(s.refresh());
  ASSERT_EQ(0, _putenv((std::string(kEnv) + "=").c_str()));
  EXPECT_FALSE(s.refresh());
}

TEST(ScenarioTest, ParseIdRejectsWhatIsNoId) {
  uint32_t id = 0;
  EXPECT_TRUE(simcommon::parseId(std::string("0xDA141340"), &id));
  EXPECT_EQ(0xDA141340u, id);
  EXPECT_FALSE(simcommon::parseId(std::string("0x1FFFFFFFF"), &id));
  EXPECT_FALSE(simcommon::parseId(std::string("-1"), &id));
  EXPECT_FALSE(simcommon::parseId(std::string("fan"), &id));
}

}  // namespace

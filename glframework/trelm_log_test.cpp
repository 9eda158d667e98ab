/*
 * Tests the framework log against a temporary file: the date, time and ID prefix, that verbose,
 * disabled and raw lines take no ID, that raw text is written unchanged, and that lines from many
 * threads stay whole with IDs in file order.
 */
#include "glframework/trelm_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "glframework/test_support.h"

namespace {

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(log.open(path.c_str())); }
  void TearDown() override {
    log.close();
    DeleteFileA(path.c_str());
  }
  std::vector<std::string> lines() const { return ReadLines(path); }

  std::string path = TempFilePath("log");
  cLog log;
};

// Month and day have no leading zero while time fields have two digits; group 1 is the ID and
// group 2 the message.
const std::regex kPrefixed(
    R"(^\d{4}/[1-9]\d?/[1-9]\d? @ \d\d:\d\d:\d\d, ID=(\d+) >> (.*)$)");

TEST_F(LogFile, PrefixCarriesDateTimeAndLineId) {
  log.log("value %d of %s", 42, "x");
  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(written[0], m, kPrefixed)) << written[0];
  EXPECT_EQ(m[1], "1");
  EXPECT_EQ(m[2], "value 42 of x");
}

TEST_F(LogFile, VerboseAndDisabledLinesTakeNoId) {
  log.log("first");
  log.logVerbose("hidden");
  log.m_enabled = false;
  log.log("dropped");
  log.logRaw("dropped raw");
  log.m_enabled = true;
  // Only "first" took an ID; the hidden verbose line and both disabled writes took none.
  EXPECT_EQ(log.m_line_id, 1);
  log.log("second");
  log.m_verbose = true;
  log.logVerbose("third");
  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 3u);
  std::smatch m;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::regex_match(written[i], m, kPrefixed)) << written[i];
    EXPECT_EQ(m[1], std::to_string(i + 1));
  }
  // After the loop m still holds the third line's match.
  EXPECT_EQ(std::string(m[2]), "third");
}

TEST_F(LogFile, RawTextIsWrittenUnchangedAndNullIsIgnored) {
  log.logRaw(nullptr);
  // A null text writes nothing, and the embedded newline splits the raw text into two file lines
  // without prefixes.
  log.logRaw("0(3) : error C0000: syntax error\n0(4) : error");
  EXPECT_EQ(log.m_line_id, 0);
  const std::vector<std::string> expected = {"0(3) : error C0000: syntax error", "0(4) : error"};
  EXPECT_EQ(lines(), expected);
}

TEST_F(LogFile, LinesFromEightThreadsStayWholeAndInIdOrder) {
  const int kThreads = 8;
  const int kLinesEach = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLinesEach; ++i) {
        log.log("thread %d line %d %s", t, i, "payload-payload-payload-payload-payload");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> written = lines();
  // 8 threads of 300 lines give 2400 lines; each must match the prefix whole and carry ID n+1 at
  // position n, and each thread's own line numbers must appear in order from 0 to 299.
  ASSERT_EQ(written.size(), static_cast<size_t>(kThreads * kLinesEach));
  const std::regex body(R"(thread (\d) line (\d+) payload-payload-payload-payload-payload)");
  std::vector<int> next_line(kThreads, 0);
  for (size_t n = 0; n < written.size(); ++n) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(written[n], m, kPrefixed)) << written[n];
    EXPECT_EQ(m[1], std::to_string(n + 1));
    const std::string text = m[2];
    std::smatch b;
    ASSERT_TRUE(std::regex_match(text, b, body)) << text;
    const int thread = std::stoi(b[1]);
    EXPECT_EQ(std::stoi(b[2]), next_line[thread]++);
  }
}

}  // namespace

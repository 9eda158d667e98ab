#include "hw_monitor_parse.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hw_monitor_block.h"

namespace {

std::vector<HwMonitorGpuValues> parse_ok(const std::vector<uint8_t>& image, uint32_t signature) {
  std::vector<HwMonitorGpuValues> gpus;
  EXPECT_EQ(HwMonitorParse_Ok, hw_monitor_parse(image.data(), image.size(), signature, &gpus));
  return gpus;
}

TEST(HwMonitorParse, SampleBlockFillsEveryValueOfEveryGpu) {
  for (uint32_t signature : {kThrustlineSignature, kKovatuneSignature}) {
    std::vector<HwMonitorGpuValues> gpus =
        parse_ok(hw_monitor_block_image(hw_monitor_sample_plan(signature, 2)), signature);
    ASSERT_EQ(2u, gpus.size());
    EXPECT_STREQ("Sim GPU 1", gpus[1].name);
    const float* v = gpus[1].values;
    EXPECT_EQ(61.0f, v[HwMonitorValue_TempCore]);
    EXPECT_EQ(71.0f, v[HwMonitorValue_TempMemory]);
    EXPECT_EQ(81.0f, v[HwMonitorValue_TempVrm]);
    EXPECT_EQ(91.0f, v[HwMonitorValue_TempLimit]);
    EXPECT_EQ(51.0f, v[HwMonitorValue_UsageCore]);
    EXPECT_EQ(31.0f, v[HwMonitorValue_UsageMemory]);
    EXPECT_EQ(1501.0f, v[HwMonitorValue_ClockCore]);
    EXPECT_EQ(7001.0f, v[HwMonitorValue_ClockMemory]);
    EXPECT_EQ(76.0f, v[HwMonitorValue_Power]);
    EXPECT_EQ(111.0f, v[HwMonitorValue_PowerLimit]);
    EXPECT_EQ(signature == kKovatuneSignature ? 51.0f : 0.0f, v[HwMonitorValue_OvervoltageLimit]);
    EXPECT_EQ(60.0f, gpus[0].values[HwMonitorValue_TempCore]);
  }
}

TEST(HwMonitorParse, EntriesOfUnknownGpusAreIgnored) {
  HwMonitorBlockPlan plan = hw_monitor_sample_plan(kThrustlineSignature, 1);
  plan.entries.push_back({"GPU usage", 99, 1});
  plan.entries.push_back({"GPU usage", 98, 0xFFFFFFFF});
  std::vector<HwMonitorGpuValues> gpus = parse_ok(hw_monitor_block_image(plan), kThrustlineSignature);
  ASSERT_EQ(1u, gpus.size());
  EXPECT_EQ(50.0f, gpus[0].values[HwMonitorValue_UsageCore]);
}

// A reading the tool stops giving keeps its last value while the GPU count
// stays; a block with another count starts from zeroed records.
TEST(HwMonitorParse, ValuesTheBlockNoLongerGivesStayWhileTheGpuCountStays) {
  std::vector<HwMonitorGpuValues> gpus =
      parse_ok(hw_monitor_block_image(hw_monitor_sample_plan(kKovatuneSignature, 1)), kKovatuneSignature);
  HwMonitorBlockPlan fewer = hw_monitor_sample_plan(kKovatuneSignature, 1);
  fewer.entries.resize(1);  // core temperature only
  fewer.entries[0].reading = 66;
  fewer.gpus[0] = "Renamed GPU";
  const std::vector<uint8_t> image = hw_monitor_block_image(fewer);
  ASSERT_EQ(HwMonitorParse_Ok, hw_monitor_parse(image.data(), image.size(), kKovatuneSignature, &gpus));
  ASSERT_EQ(1u, gpus.size());
  EXPECT_STREQ("Renamed GPU", gpus[0].name);
  EXPECT_EQ(66.0f, gpus[0].values[HwMonitorValue_TempCore]);
  EXPECT_EQ(50.0f, gpus[0].values[HwMonitorValue_UsageCore]);

  HwMonitorBlockPlan two = hw_monitor_sample_plan(kKovatuneSignature, 2);
  two.entries.resize(1);
  const std::vector<uint8_t> two_image = hw_monitor_block_image(two);
  ASSERT_EQ(HwMonitorParse_Ok, hw_monitor_parse(two_image.data(), two_image.size(), kKovatuneSignature, &gpus));
  ASSERT_EQ(2u, gpus.size());
  EXPECT_EQ(60.0f, gpus[0].values[HwMonitorValue_TempCore]);
  EXPECT_EQ(0.0f, gpus[0].values[HwMonitorValue_UsageCore]);
}

TEST(HwMonitorParse, LargerHeaderAndEntrySizesAreHonoured) {
  HwMonitorBlockPlan plan = hw_monitor_sample_plan(kThrustlineSignature, 3);
  plan.header_size = 64;
  plan.entry_size = 1400;
  plan.gpu_entry_size = 600;
  std::vector<HwMonitorGpuValues> gpus = parse_ok(hw_monitor_block_image(plan), kThrustlineSignature);
  ASSERT_EQ(3u, gpus.size());
  EXPECT_STREQ("Sim GPU 2", gpus[2].name);
  EXPECT_EQ(1502.0f, gpus[2].values[HwMonitorValue_ClockCore]);
}

// Every damaged block fails with its reason and leaves earlier records alone.
TEST(HwMonitorParse, HostileBlocksFailAndKeepTheRecords) {
  struct Case {
    const char* variant;
    HwMonitorParseResult expected;
  };
  const Case cases[] = {
      {"dead", HwMonitorParse_Closed},
      {"wrong_signature", HwMonitorParse_WrongSignature},
      {"old_version", HwMonitorParse_TooOld},
      {"header_beyond_view", HwMonitorParse_BadLayout},
      {"header_too_small", HwMonitorParse_BadLayout},
      {"gpu_count_max", HwMonitorParse_BadLayout},
      {"entry_count_max", HwMonitorParse_BadLayout},
      {"entry_table_wraps", HwMonitorParse_BadLayout},
      {"entry_too_small", HwMonitorParse_BadLayout},
      {"gpu_entry_too_small", HwMonitorParse_BadLayout},
      {"gpu_table_beyond_view", HwMonitorParse_BadLayout},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, 2));
    ASSERT_TRUE(hw_monitor_apply_variant(c.variant, &image)) << c.variant;
    std::vector<HwMonitorGpuValues> gpus(1);
    std::strcpy(gpus[0].name, "earlier");
    EXPECT_EQ(c.expected, hw_monitor_parse(image.data(), image.size(), kThrustlineSignature, &gpus))
        << c.variant;
    ASSERT_EQ(1u, gpus.size()) << c.variant;
    EXPECT_STREQ("earlier", gpus[0].name) << c.variant;
  }
}

TEST(HwMonitorParse, ViewShorterThanTheBlockSaysIsRejected) {
  std::vector<uint8_t> image = hw_monitor_block_image(hw_monitor_sample_plan(kKovatuneSignature, 2));
  std::vector<HwMonitorGpuValues> gpus;
  EXPECT_EQ(HwMonitorParse_BadLayout, hw_monitor_parse(image.data(), image.size() - 1, kKovatuneSignature, &gpus));
  EXPECT_EQ(HwMonitorParse_BadLayout, hw_monitor_parse(image.data(), 31, kKovatuneSignature, &gpus));
  EXPECT_EQ(HwMonitorParse_BadLayout, hw_monitor_parse(nullptr, 0, kKovatuneSignature, &gpus));
  EXPECT_TRUE(gpus.empty());
}

TEST(HwMonitorParse, TextsWithoutTerminatorStayInTheirFields) {
  std::vector<uint8_t> image = hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, 2));
  ASSERT_TRUE(hw_monitor_apply_variant("no_nul", &image));
  std::vector<HwMonitorGpuValues> gpus = parse_ok(image, kThrustlineSignature);
  ASSERT_EQ(2u, gpus.size());
  EXPECT_EQ(127u, std::strlen(gpus[1].name));
  EXPECT_EQ(std::string(127, 'B'), gpus[1].name);
  for (float v : gpus[0].values) EXPECT_EQ(0.0f, v);  // "AAA…" is no source of ours
}

TEST(HwMonitorParse, ToolVersionsAndSignatures) {
  std::vector<uint8_t> image = hw_monitor_block_image(hw_monitor_sample_plan(kKovatuneSignature, 1));
  std::vector<HwMonitorGpuValues> gpus;
  hw_monitor_put_u32(&image, kBlockVersionWord, 0x00010000);  // Kovatune's lowest
  EXPECT_EQ(HwMonitorParse_Ok, hw_monitor_parse(image.data(), image.size(), kKovatuneSignature, &gpus));
  EXPECT_EQ(HwMonitorParse_WrongSignature,
            hw_monitor_parse(image.data(), image.size(), kThrustlineSignature, &gpus));
  image = hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, 1));
  hw_monitor_put_u32(&image, kBlockVersionWord, 0x0001FFFF);  // below Thrustline's lowest
  EXPECT_EQ(HwMonitorParse_TooOld, hw_monitor_parse(image.data(), image.size(), kThrustlineSignature, &gpus));
  EXPECT_EQ(HwMonitorParse_UnknownTool, hw_monitor_parse(image.data(), image.size(), 0, &gpus));
}

TEST(HwMonitorParse, NoGpusIsAnEmptyResult) {
  std::vector<HwMonitorGpuValues> gpus(1);
  std::vector<uint8_t> image = hw_monitor_block_image(hw_monitor_sample_plan(kThrustlineSignature, 0));
  EXPECT_EQ(HwMonitorParse_Ok, hw_monitor_parse(image.data(), image.size(), kThrustlineSignature, &gpus));
  EXPECT_TRUE(gpus.empty());
}

}  // namespace

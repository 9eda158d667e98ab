// Test blocks in the overclocking tools' hardware-monitor layout, well formed
// or damaged on purpose, for the reader's tests, the publisher and the bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HwMonitorEntryPlan {
  std::string source;
  float reading;
  uint32_t gpu;
};

struct HwMonitorBlockPlan {
  uint32_t signature;
  uint32_t version;
  std::vector<std::string> gpus;
  std::vector<HwMonitorEntryPlan> entries;
  uint32_t header_size = 32;
  uint32_t entry_size = 1324;
  uint32_t gpu_entry_size = 1024;
};

// The block's bytes, laid out as the tools write it.
std::vector<uint8_t> hw_monitor_block_image(const HwMonitorBlockPlan& plan);

// A block of `gpu_count` GPUs named "Sim GPU <i>" with one reading of each
// kind both tools name alike: GPU i reads 60 + i degrees at its core, and
// every other reading is offset by i too (see the .cpp for the values).
HwMonitorBlockPlan hw_monitor_sample_plan(uint32_t signature, uint32_t gpu_count);

// Damages an image the named way ("valid" leaves it alone); false for an
// unknown name. The names are listed by hw_monitor_variant_names().
bool hw_monitor_apply_variant(const std::string& variant, std::vector<uint8_t>* image);
const std::vector<std::string>& hw_monitor_variant_names();

// Header word offsets, for tests that patch a block by hand.
const size_t kBlockSignatureWord = 0, kBlockVersionWord = 4, kBlockHeaderSizeWord = 8,
             kBlockEntryCountWord = 12, kBlockEntrySizeWord = 16, kBlockGpuCountWord = 24,
             kBlockGpuEntrySizeWord = 28;
void hw_monitor_put_u32(std::vector<uint8_t>* image, size_t offset, uint32_t value);

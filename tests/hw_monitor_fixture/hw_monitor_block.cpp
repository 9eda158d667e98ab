#include "hw_monitor_block.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

const size_t kReadingOffset = 1300, kGpuIndexOffset = 1316, kDeviceOffset = 520;
const size_t kSourceField = 260;

uint32_t get_u32(const std::vector<uint8_t>& image, size_t offset) {
  uint32_t v;
  std::memcpy(&v, image.data() + offset, 4);
  return v;
}

// Fills every source name and device text up to the end of its field with
// letters, leaving no terminator inside the field.
void remove_terminators(std::vector<uint8_t>* image) {
  const uint32_t h = get_u32(*image, kBlockHeaderSizeWord), e = get_u32(*image, kBlockEntryCountWord),
                 s = get_u32(*image, kBlockEntrySizeWord), g = get_u32(*image, kBlockGpuCountWord),
                 t = get_u32(*image, kBlockGpuEntrySizeWord);
  for (uint32_t k = 0; k < e; ++k) std::memset(image->data() + h + k * s, 'A', kSourceField);
  const size_t gpu_table = h + size_t(e) * s;
  for (uint32_t j = 0; j < g; ++j) {
    std::memset(image->data() + gpu_table + j * t + kDeviceOffset, 'B', t - kDeviceOffset);
  }
}

typedef std::function<void(std::vector<uint8_t>*)> Damage;

const std::vector<std::pair<std::string, Damage>>& variants() {
  static const std::vector<std::pair<std::string, Damage>> table = {
      {"valid", [](std::vector<uint8_t>*) {}},
      {"dead", [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockSignatureWord, 0xDEAD); }},
      {"wrong_signature",
       [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockSignatureWord, 0x12345678); }},
      {"old_version", [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockVersionWord, 0x00000001); }},
      {"header_beyond_view",
       [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockHeaderSizeWord, uint32_t(i->size() + 1)); }},
      {"header_too_small", [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockHeaderSizeWord, 8); }},
      {"gpu_count_max",
       [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockGpuCountWord, 0xFFFFFFFF); }},
      {"entry_count_max",
       [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockEntryCountWord, 0xFFFFFFFF); }},
      {"entry_table_wraps",
       [](std::vector<uint8_t>* i) {
         hw_monitor_put_u32(i, kBlockEntryCountWord, 0xFFFFFFFF);
         hw_monitor_put_u32(i, kBlockEntrySizeWord, 0xFFFFFFFF);
       }},
      {"entry_too_small", [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockEntrySizeWord, 1316); }},
      {"gpu_entry_too_small",
       [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockGpuEntrySizeWord, 520); }},
      {"gpu_table_beyond_view",
       [](std::vector<uint8_t>* i) { hw_monitor_put_u32(i, kBlockGpuEntrySizeWord, uint32_t(i->size())); }},
      {"no_nul", remove_terminators},
  };
  return table;
}

}  // namespace

void hw_monitor_put_u32(std::vector<uint8_t>* image, size_t offset, uint32_t value) {
  std::memcpy(image->data() + offset, &value, 4);
}

std::vector<uint8_t> hw_monitor_block_image(const HwMonitorBlockPlan& plan) {
  const size_t size = plan.header_size + plan.entries.size() * size_t(plan.entry_size) +
                      plan.gpus.size() * size_t(plan.gpu_entry_size);
  std::vector<uint8_t> image(size < 32 ? 32 : size, 0);
  hw_monitor_put_u32(&image, kBlockSignatureWord, plan.signature);
  hw_monitor_put_u32(&image, kBlockVersionWord, plan.version);
  hw_monitor_put_u32(&image, kBlockHeaderSizeWord, plan.header_size);
  hw_monitor_put_u32(&image, kBlockEntryCountWord, uint32_t(plan.entries.size()));
  hw_monitor_put_u32(&image, kBlockEntrySizeWord, plan.entry_size);
  hw_monitor_put_u32(&image, kBlockGpuCountWord, uint32_t(plan.gpus.size()));
  hw_monitor_put_u32(&image, kBlockGpuEntrySizeWord, plan.gpu_entry_size);
  for (size_t k = 0; k < plan.entries.size(); ++k) {
    uint8_t* entry = image.data() + plan.header_size + k * plan.entry_size;
    const HwMonitorEntryPlan& e = plan.entries[k];
    std::memcpy(entry, e.source.c_str(), std::min(e.source.size() + 1, kSourceField));
    std::memcpy(entry + kReadingOffset, &e.reading, 4);
    std::memcpy(entry + kGpuIndexOffset, &e.gpu, 4);
  }
  uint8_t* gpu_table = image.data() + plan.header_size + plan.entries.size() * plan.entry_size;
  for (size_t j = 0; j < plan.gpus.size(); ++j) {
    const std::string& name = plan.gpus[j];
    std::memcpy(gpu_table + j * plan.gpu_entry_size + kDeviceOffset, name.c_str(),
                std::min(name.size() + 1, size_t(plan.gpu_entry_size - kDeviceOffset)));
  }
  return image;
}

HwMonitorBlockPlan hw_monitor_sample_plan(uint32_t signature, uint32_t gpu_count) {
  HwMonitorBlockPlan plan;
  plan.signature = signature;
  plan.version = 0x00020000;
  for (uint32_t i = 0; i < gpu_count; ++i) {
    plan.gpus.push_back("Sim GPU " + std::to_string(i));
    const float f = float(i);
    const HwMonitorEntryPlan entries[] = {
        {"GPU temperature", 60 + f, i},      {"GPU memory temperature", 70 + f, i},
        {"GPU VRM temperature", 80 + f, i},  {"GPU temperature limit", 90 + f, i},
        {"GPU usage", 50 + f, i},            {"Memory usage", 30 + f, i},
        {"GPU core clock", 1500 + f, i},     {"Memory clock", 7000 + f, i},
        {"GPU power", 75 + f, i},            {"GPU power limit", 110 + f, i},
        {"Voltage", 1.0f + f / 100, i},      {"Voltage limit", 1.2f + f / 100, i},
        {"OV max limit", 50 + f, i},
    };
    for (const HwMonitorEntryPlan& e : entries) plan.entries.push_back(e);
  }
  return plan;
}

bool hw_monitor_apply_variant(const std::string& variant, std::vector<uint8_t>* image) {
  for (const auto& v : variants()) {
    if (v.first == variant) {
      v.second(image);
      return true;
    }
  }
  return false;
}

const std::vector<std::string>& hw_monitor_variant_names() {
  static std::vector<std::string> names;
  if (names.empty()) {
    for (const auto& v : variants()) names.push_back(v.first);
  }
  return names;
}

// The overclocking tools' hardware-monitor shared memory: the tools we read,
// the block's layout constants and the per-GPU value record the readings are
// sorted into.
#pragma once

#include <cstddef>
#include <cstdint>

// A tool's memory is chosen by the value its first word holds.
const uint32_t kThrustlineSignature = 0x5152484D;  // 'Q','R','H','M'
const uint32_t kKovatuneSignature = 0x4B56484D;    // 'K','V','H','M'
// First word of a block its tool has closed.
const uint32_t kHwMonitorClosedSignature = 0xDEAD;

struct HwMonitorTool {
  uint32_t signature;
  const char* mapping_name;
  uint32_t lowest_version;
  const char* display_name;
};

// The tool with that signature, null for any other value.
const HwMonitorTool* hw_monitor_tool(uint32_t signature);

// Block layout, little-endian, offsets in bytes.
const size_t kHwMonitorHeaderWords = 8;
const size_t kHwMonitorMinHeaderSize = kHwMonitorHeaderWords * 4;
const size_t kHwMonitorSourceNameSize = 260;    // entry offset 0
const size_t kHwMonitorReadingOffset = 1300;    // f32
const size_t kHwMonitorGpuIndexOffset = 1316;   // u32
const size_t kHwMonitorMinEntrySize = kHwMonitorGpuIndexOffset + 4;
const size_t kHwMonitorDeviceOffset = 520;      // GPU entry: device text
const size_t kHwMonitorMinGpuEntrySize = kHwMonitorDeviceOffset + 1;
// NOTE: no PC carries more GPUs; a larger count is a damaged block, and the
// cap keeps a hostile count from sizing our arrays.
const uint32_t kHwMonitorMaxGpus = 64;

// Index of each value in HwMonitorGpuValues::values, in record order.
enum HwMonitorValue {
  HwMonitorValue_TempLimit,
  HwMonitorValue_TempCore,
  HwMonitorValue_TempMemory,
  HwMonitorValue_TempVrm,
  HwMonitorValue_Power,
  HwMonitorValue_PowerLimit,
  HwMonitorValue_UsageCore,
  HwMonitorValue_UsageMemory,
  HwMonitorValue_UsageVideo,
  HwMonitorValue_UsageFb,
  HwMonitorValue_UsageBus,
  HwMonitorValue_ClockCore,
  HwMonitorValue_ClockMemory,
  HwMonitorValue_Voltage,
  HwMonitorValue_VoltageLimit,
  HwMonitorValue_OvervoltageLimit,
  HwMonitorValue_Count,
  HwMonitorValue_None = -1  // a source no rule takes
};

// One GPU of the block: its device text and its readings, 0 where the block
// gives none.
struct HwMonitorGpuValues {
  char name[128];
  float values[HwMonitorValue_Count];
};

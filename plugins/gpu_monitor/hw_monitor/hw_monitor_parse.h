// Reading a hardware-monitor block from a mapped view. The view belongs to
// another process that writes it while we read: every offset, size and count
// in it is checked against the view, each field is read once, and texts are
// bounded by their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hw_monitor_values.h"

enum HwMonitorParseResult {
  HwMonitorParse_Ok,
  HwMonitorParse_Closed,          // first word is the closed mark
  HwMonitorParse_WrongSignature,  // another tool's or no block
  HwMonitorParse_TooOld,          // version below the tool's lowest
  HwMonitorParse_BadLayout,       // sizes or counts do not fit the view
  HwMonitorParse_UnknownTool,     // the signature asked for is no tool's
  HwMonitorParse_NoBlock,         // no tool publishes its block
};

// Parses the view by the rules of the tool with that signature. On
// HwMonitorParse_Ok `gpus` holds one record per GPU entry; a value the block
// does not give keeps what `gpus` held when the GPU count is unchanged and
// is 0 otherwise. On any other result `gpus` is left as it was.
HwMonitorParseResult hw_monitor_parse(const uint8_t* view, size_t view_size, uint32_t signature,
                                      std::vector<HwMonitorGpuValues>* gpus);

// A short English reason for the log.
const char* hw_monitor_parse_result_text(HwMonitorParseResult result);

#include "hw_monitor_values.h"

namespace {

const HwMonitorTool kTools[] = {
    {kThrustlineSignature, "QRHMSharedMemory", 0x00020000, "Thrustline"},
    {kKovatuneSignature, "KVHMSharedMemory", 0x00010000, "Kovatune"},
};

}  // namespace

const HwMonitorTool* hw_monitor_tool(uint32_t signature) {
  for (const HwMonitorTool& tool : kTools) {
    if (tool.signature == signature) return &tool;
  }
  return nullptr;
}

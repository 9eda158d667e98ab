#include "hw_monitor_name_rules.h"

#include <gtest/gtest.h>

namespace {

struct RuleCase {
  const char* source;
  HwMonitorValue thrustline;
  HwMonitorValue kovatune;
};

// One row per source name: where each tool's rules put its reading.
const RuleCase kCases[] = {
    {"GPU temperature", HwMonitorValue_TempCore, HwMonitorValue_TempCore},
    {"GPU memory temperature", HwMonitorValue_TempMemory, HwMonitorValue_TempMemory},
    // Case is kept: Thrustline asks for "memory", Kovatune for "emory".
    {"GPU Memory temperature", HwMonitorValue_TempCore, HwMonitorValue_TempMemory},
    {"GPU VRM temperature", HwMonitorValue_TempVrm, HwMonitorValue_TempVrm},
    {"GPU vrm temperature", HwMonitorValue_TempCore, HwMonitorValue_TempCore},
    {"GPU TEMPERATURE", HwMonitorValue_None, HwMonitorValue_None},
    // A limit never passes for the core temperature.
    {"GPU temperature limit", HwMonitorValue_TempLimit, HwMonitorValue_TempLimit},
    // Thrustline's group text starts with the letter Kovatune's leaves out.
    {"Temperature", HwMonitorValue_None, HwMonitorValue_TempCore},
    {"GPU power", HwMonitorValue_Power, HwMonitorValue_Power},
    {"GPU power limit", HwMonitorValue_PowerLimit, HwMonitorValue_PowerLimit},
    {"Power", HwMonitorValue_None, HwMonitorValue_None},
    {"GPU usage", HwMonitorValue_UsageCore, HwMonitorValue_UsageCore},
    {"Memory usage", HwMonitorValue_UsageMemory, HwMonitorValue_UsageMemory},
    {"FB usage", HwMonitorValue_UsageFb, HwMonitorValue_UsageFb},
    {"VID usage", HwMonitorValue_UsageVideo, HwMonitorValue_UsageVideo},
    {"BUS usage", HwMonitorValue_UsageBus, HwMonitorValue_UsageBus},
    {"bus usage", HwMonitorValue_UsageCore, HwMonitorValue_UsageCore},
    {"Core clock", HwMonitorValue_ClockCore, HwMonitorValue_None},
    {"GPU clock", HwMonitorValue_None, HwMonitorValue_ClockCore},
    {"GPU core clock", HwMonitorValue_ClockCore, HwMonitorValue_ClockCore},
    {"Memory clock", HwMonitorValue_ClockMemory, HwMonitorValue_ClockMemory},
    {"Shader clock", HwMonitorValue_None, HwMonitorValue_None},
    {"GPU Clock", HwMonitorValue_None, HwMonitorValue_None},
    {"Voltage", HwMonitorValue_Voltage, HwMonitorValue_Voltage},
    {"Voltage limit", HwMonitorValue_VoltageLimit, HwMonitorValue_VoltageLimit},
    {"Voltage Limit", HwMonitorValue_Voltage, HwMonitorValue_Voltage},
    {"OV max limit", HwMonitorValue_None, HwMonitorValue_OvervoltageLimit},
    {"ov max limit", HwMonitorValue_None, HwMonitorValue_None},
    {"Fan speed", HwMonitorValue_None, HwMonitorValue_None},
    {"", HwMonitorValue_None, HwMonitorValue_None},
};

TEST(HwMonitorNameRules, EachToolSortsSourcesByItsRules) {
  for (const RuleCase& c : kCases) {
    EXPECT_EQ(c.thrustline, hw_monitor_value_for_source(kThrustlineSignature, c.source)) << c.source;
    EXPECT_EQ(c.kovatune, hw_monitor_value_for_source(kKovatuneSignature, c.source)) << c.source;
  }
}

TEST(HwMonitorNameRules, UnknownToolOrNoNameTakesNothing) {
  EXPECT_EQ(HwMonitorValue_None, hw_monitor_value_for_source(0x12345678, "GPU temperature"));
  EXPECT_EQ(HwMonitorValue_None, hw_monitor_value_for_source(kThrustlineSignature, nullptr));
}

}  // namespace

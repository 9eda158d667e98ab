#include "hw_monitor_name_rules.h"

#include <cstddef>
#include <cstring>

namespace {

struct SubRule {
  const char* text;
  HwMonitorValue value;
};

// A source whose name contains `group` takes the first sub-rule whose text it
// also contains, else `fallback`.
struct GroupRule {
  const char* group;
  SubRule subs[4];
  int sub_count;
  HwMonitorValue fallback;
};

// NOTE: "limit" also leads to the temperature limit in Thrustline's memory:
// a limit is a setting, never a reading, and must not pass for the core
// temperature.
const GroupRule kThrustlineRules[] = {
    {"temperature",
     {{"memory", HwMonitorValue_TempMemory}, {"VRM", HwMonitorValue_TempVrm},
      {"limit", HwMonitorValue_TempLimit}},
     3, HwMonitorValue_TempCore},
    {"power", {{"limit", HwMonitorValue_PowerLimit}}, 1, HwMonitorValue_Power},
    {"usage",
     {{"emory", HwMonitorValue_UsageMemory}, {"FB", HwMonitorValue_UsageFb},
      {"VID", HwMonitorValue_UsageVideo}, {"BUS", HwMonitorValue_UsageBus}},
     4, HwMonitorValue_UsageCore},
    {"clock", {{"emory", HwMonitorValue_ClockMemory}, {"ore", HwMonitorValue_ClockCore}}, 2,
     HwMonitorValue_None},
    {"oltage", {{"limit", HwMonitorValue_VoltageLimit}}, 1, HwMonitorValue_Voltage},
};

const GroupRule kKovatuneRules[] = {
    {"emperature",
     {{"emory", HwMonitorValue_TempMemory}, {"VRM", HwMonitorValue_TempVrm},
      {"limit", HwMonitorValue_TempLimit}},
     3, HwMonitorValue_TempCore},
    {"power", {{"limit", HwMonitorValue_PowerLimit}}, 1, HwMonitorValue_Power},
    {"usage",
     {{"emory", HwMonitorValue_UsageMemory}, {"FB", HwMonitorValue_UsageFb},
      {"VID", HwMonitorValue_UsageVideo}, {"BUS", HwMonitorValue_UsageBus}},
     4, HwMonitorValue_UsageCore},
    {"clock", {{"emory", HwMonitorValue_ClockMemory}, {"GPU", HwMonitorValue_ClockCore}}, 2,
     HwMonitorValue_None},
    {"oltage", {{"limit", HwMonitorValue_VoltageLimit}}, 1, HwMonitorValue_Voltage},
    {"OV max limit", {}, 0, HwMonitorValue_OvervoltageLimit},
};

// The tools' source names are matched as written: the rules' case is part of
// what tells one reading from another.
bool contains(const char* haystack, const char* needle) { return std::strstr(haystack, needle) != nullptr; }

template <size_t N>
HwMonitorValue apply_rules(const GroupRule (&rules)[N], const char* name) {
  for (const GroupRule& rule : rules) {
    if (!contains(name, rule.group)) continue;
    for (int i = 0; i < rule.sub_count; ++i) {
      if (contains(name, rule.subs[i].text)) return rule.subs[i].value;
    }
    return rule.fallback;
  }
  return HwMonitorValue_None;
}

}  // namespace

HwMonitorValue hw_monitor_value_for_source(uint32_t signature, const char* source_name) {
  if (!source_name) return HwMonitorValue_None;
  if (signature == kThrustlineSignature) return apply_rules(kThrustlineRules, source_name);
  if (signature == kKovatuneSignature) return apply_rules(kKovatuneRules, source_name);
  return HwMonitorValue_None;
}

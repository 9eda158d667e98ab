// Which value a reading belongs to, decided by its source name. Each tool
// names its sources its own way, and the tests keep case: a capitalised
// "Memory" is not Thrustline's "memory".
#pragma once

#include <cstdint>

#include "hw_monitor_values.h"

// The value the source name's reading goes to in the memory of the tool with
// that signature; HwMonitorValue_None when no rule takes it or the tool is
// unknown. A null name is taken by no rule.
HwMonitorValue hw_monitor_value_for_source(uint32_t signature, const char* source_name);

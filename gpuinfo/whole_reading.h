// A sensor reading (from a driver, or from another process's block) as a
// whole number for a text, a gauge or a log line.
#pragma once

#include <climits>

// Truncated toward zero; NaN gives 0 and values past int's range are held to
// it, so no reading can make the conversion undefined.
inline int whole_reading(float value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

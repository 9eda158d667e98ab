#include "demo_rules.h"

#include <climits>

int scanIntervalUnits(float interval_ms, bool microsecond_timer) {
  // NOTE: scaled in single precision, as the setting is held, so 1500.7 ms
  // gives 1500700 us rather than 1500699. The volatile store rounds the x87
  // register to a float on i686.
  volatile float scaled = microsecond_timer ? interval_ms * 1000.0f : interval_ms;
  const double units = scaled;
  if (!(units > 0.0)) return 0;  // also NaN
  if (units >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(units);
}

bool scanDue(unsigned int elapsed, unsigned int last, int interval) {
  return elapsed - last > static_cast<unsigned int>(interval);
}

void backgroundDrawSize(int window_width, int window_height, int image_width, int image_height,
                        bool preserve_aspect_ratio, int* draw_width, int* draw_height) {
  *draw_width = window_width;
  *draw_height = window_height;
  if (!preserve_aspect_ratio || image_width <= 0 || image_height <= 0) return;
  const float scale = image_width > image_height
                          ? static_cast<float>(window_width) / static_cast<float>(image_width)
                          : static_cast<float>(window_height) / static_cast<float>(image_height);
  *draw_width = static_cast<int>(image_width * scale);
  *draw_height = static_cast<int>(image_height * scale);
}

float progressBarLength(double seconds, int window_width, double phase_seconds) {
  if (!(phase_seconds > 0.0)) return static_cast<float>(window_width);
  return static_cast<float>(seconds * window_width / phase_seconds);
}

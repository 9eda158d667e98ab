// Pure decisions of the scene base class: when a scan is due, how big the
// background image is drawn, how long the benchmark bar is.
#pragma once

// Artifact-scan interval in timer units from milliseconds: truncated to an
// int, times 1000 first with the microsecond timer. Negative values give 0;
// values beyond the int range give the largest int.
int scanIntervalUnits(float interval_ms, bool microsecond_timer);

// A scan is due when strictly more than `interval` timer units have passed
// since the last check (unsigned arithmetic, so a timer restart that puts
// `elapsed` below `last` counts as a long time).
bool scanDue(unsigned int elapsed, unsigned int last, int interval);

// Size the background image is drawn at. Keeping the aspect ratio, the
// image is scaled to the window's width when it is wider than high, else to
// the window's height; otherwise it fills the window.
void backgroundDrawSize(int window_width, int window_height, int image_width, int image_height,
                        bool preserve_aspect_ratio, int* draw_width, int* draw_height);

// Length in pixels of the benchmark bar after `seconds` of a phase lasting
// `phase_seconds`; a phase of no length shows a full bar.
float progressBarLength(double seconds, int window_width, double phase_seconds);

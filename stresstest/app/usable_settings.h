// Which setting values the program can work with, and how the extra
// rendering delay steps: one rule for the options file, the settings
// dialog and the test window's keys.
#pragma once

// A test window side: at least one pixel. The artifact scanner refuses a
// frame without pixels, so a stress test at that size would scan nothing.
bool isUsableWindowSide(int pixels);
bool isUsableWindowSize(int width, int height);

// A hardware polling interval: at least 1 ms. The monitoring thread's stop
// waits two intervals, so 0 abandons a thread that is only sleeping and a
// negative interval turns the wait into weeks.
bool isUsablePollingInterval(int interval_ms);

// The delay after one "+": one more, but never past the int range.
int delayRaisedByOne(int delay_ms);
// The delay after one "-": one less while above 0, else unchanged.
int delayLoweredByOne(int delay_ms);

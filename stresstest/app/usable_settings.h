// Which setting values the program can work with, and how the extra
// rendering delay steps: one rule for the options file, the settings
// dialog and the test window's keys.
#pragma once

// A test window side: at least one pixel. The artifact scanner refuses a
// frame without pixels, so a stress test at that size would scan nothing.
bool isUsableWindowSide(int pixels);
bool isUsableWindowSize(int width, int height);

// The delay after one "+": one more, but never past the int range.
int delayRaisedByOne(int delay_ms);
// The delay after one "-": one less while above 0, else unchanged.
int delayLoweredByOne(int delay_ms);

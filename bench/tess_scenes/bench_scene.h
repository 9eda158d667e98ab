// What the scene benches share: the settings of a test, a scene started on
// a borderless window of the frame's size and ended again, and clocks.
#pragma once

#include <windows.h>

class cKOVADemo;

// The settings a test runs a scene with: no MSAA, no custom background, the
// post pass on, no on-screen information, millisecond ticks, the test
// running (the fur is drawn only then); the scanner as given; boxes printed.
void setBenchTestSettings(bool scanned);

// Opens a window of the size and sets `scene` up on it; on failure says so,
// lets the scene go and gives null.
HWND startBenchScene(cKOVADemo* scene, int width, int height, const char* title);

// Tears the scene down, deletes it and closes its window.
void endBenchScene(cKOVADemo* scene, HWND window);

// Milliseconds of a steady clock.
double benchNowMs();

// Processor time of the whole process (every llvmpipe thread), in ms: on a
// loaded machine it still shows what a frame cost.
double benchProcessCpuMs();

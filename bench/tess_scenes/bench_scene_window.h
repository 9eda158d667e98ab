// What the scene benches share: a borderless window of the frame's size,
// clocks, and message boxes printed instead of shown.
#pragma once

#include <windows.h>

HWND openBenchWindow(int width, int height);

double benchNowMs();

// Processor time of the whole process (every llvmpipe thread), in ms: on a
// loaded machine it still shows what a frame cost.
double benchProcessCpuMs();

int printBenchMessageBox(HWND, const char* text, const char* title, UINT);

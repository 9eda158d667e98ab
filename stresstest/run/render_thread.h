// The render thread of a test: creates the scene in the test window, runs
// the frame loop and tears the scene down again.
#pragma once

#include <windows.h>

DWORD WINAPI renderThread(LPVOID unused);

// Waits until the render thread has ended, processing the messages other
// threads send to this one meanwhile: the render thread updates the main
// dialog and the test window's title synchronously, so a wait that did not
// answer them could block both threads for good.
void waitForRenderThread(DWORD poll_ms);

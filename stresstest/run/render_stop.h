// The stop request of a running test: g_app.stop_requested, which the frame
// loop tests between frames, and an event that ends the rendering delay the
// moment the request is made.
#pragma once

// Sets the request; the render thread's delay ends at once.
void requestRenderStop();

// Clears the request before a run starts.
void clearRenderStop();

// Waits `ms` milliseconds, or less when a stop is requested meanwhile;
// 0 only yields the processor.
void waitUnlessRenderStop(int ms);

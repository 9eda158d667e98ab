// Starting and stopping a test (stress test or benchmark), and the requests
// other threads make of the live scene.
//
// A test runs in its own window, the test window, drawn by one render thread
// per test. Only the UI thread starts and stops tests; the render thread ends
// its own test by posting the close message to the test window.
#pragma once

#include <windows.h>

// Both fail when a test window exists or cannot be created. The caller has
// set test_running, restart_counters, benchmark_measuring and the load
// limiter delay, and calls stopStressTest when the start fails.
bool startStressTest();
bool startBenchmark();
// Stops a running test, re-enables the start controls and logs the test's
// duration and every GPU's temperatures; always true.
bool stopStressTest();

// The "/scan" start of the main dialog's first timer tick: a stress test of
// the current kind with the scanner on, unless a test runs or is being
// started. Clears auto_start_scan before anything else; true when a test
// was started.
bool autoStartScan();

// Requests for the live scene from any thread. They are applied by the
// render thread between two frames, so no other thread ever touches a scene
// that may be going away; without a live scene they are dropped.
void requestLoadReduction();
void requestScannerReferenceReset();
void resetLiveSceneScannerCounters();
void requestScannerEnabled(bool enabled);
// The settings dialog's scan period, which a running test takes at once.
void requestScanInterval(float interval_ms);
// A screenshot of the next frame.
void requestScreenshot();

// Starting, stopping and reaching the live test scene.
#pragma once

// A stress test or a benchmark in its own window and render thread; false
// when a test window exists or the window cannot be made. The caller has set
// the run state and calls stopStressTest when the start fails.
bool startStressTest();
bool startBenchmark();
// Stops a running test and brings the main dialog's controls back; always true.
bool stopStressTest();
// Ends the render thread and destroys the test window; always true.
bool destroyTestWindow();

// True while a test scene exists.
bool isSceneLive();
// Resets the artifact counters of the live scene's scanner; does nothing
// when no scene is live.
void resetLiveSceneScannerCounters();
// The live scene's scanner takes a new reference frame; does nothing when no
// scene is live.
void resetLiveSceneScannerReference();
// Asks the live scene to lower its rendering load one step and its scanner to
// take a new reference frame, safely from any thread; does nothing when no
// scene is live.
void requestLiveSceneLoadReduction();

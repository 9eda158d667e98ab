// Starting, stopping and reaching the live test scene.
#pragma once

// Resets the artifact counters of the live scene's scanner; does nothing
// when no scene is live.
void resetLiveSceneScannerCounters();

// Screenshots of the test window, saved as JPEG files in the screenshots
// folder. Render thread only: both calls need the scene's context current.
#pragma once

// Called by the live scene when its frame is complete and not yet swapped:
// when a screenshot is requested, keeps a copy of that frame.
void captureScreenshotFrame();

// Saves the kept frame under a name made of the local time, kept in
// screenshot_file. True when the file was written; a failure is logged.
// When the request came after the frame was complete there is no kept
// frame: the request is made again, for the next frame.
bool takeScreenshot();

// The screenshots folder (screenshots_folder): the settings dialog replaces
// it on the UI thread, also while a test runs, and the render thread reads it
// for each screenshot, so both go through these two calls, under one lock.
// Before any thread starts and after the last has ended (the options file)
// the field is used directly.
#pragma once

#include <string>

class cAppState;

void setScreenshotsFolder(cAppState& app, const std::string& folder);
std::string readScreenshotsFolder(const cAppState& app);

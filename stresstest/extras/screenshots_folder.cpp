/*
 * Replaces and copies the screenshots folder under one mutex; the reader gets its own copy, usable
 * after the lock is released.
 */
#include "extras/screenshots_folder.h"

#include "app_state.h"

#include <mutex>

namespace {

std::mutex g_screenshots_folder_lock;

} // namespace

void setScreenshotsFolder(cAppState& app, const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_screenshots_folder_lock);
    app.screenshots_folder = folder;
}

std::string readScreenshotsFolder(const cAppState& app)
{
    std::lock_guard<std::mutex> lock(g_screenshots_folder_lock);
    return app.screenshots_folder;
}

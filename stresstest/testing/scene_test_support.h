// Test support for the scenes: a test window on the test's thread and a
// stand-in render thread that drives a scene on it, as the program's render
// thread does (the scene's context lives on that thread only).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "scene_assets.h"

// A hidden window of the given client size, with its own device context.
class SceneTestWindow {
 public:
  SceneTestWindow(int width, int height);
  ~SceneTestWindow();
  SceneTestWindow(const SceneTestWindow&) = delete;
  SceneTestWindow& operator=(const SceneTestWindow&) = delete;
  HWND hwnd() const { return m_hwnd; }

 private:
  HWND m_hwnd = nullptr;
};

// Runs `work` on a thread of its own and waits for it, handling the test
// thread's window messages meanwhile.
void runOnRenderThread(const std::function<void()>& work);

// An RGB image read from the GL, rows bottom first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bytes;
  const unsigned char* at(int x, int y) const { return &bytes[(y * width + x) * 3]; }
  bool isColour(int x, int y, int r, int g, int b) const {
    const unsigned char* p = at(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
  }
};

// The window's back buffer as it stands (the workshop's driver keeps it
// after a swap).
RgbImage readBackBuffer(int width, int height);

// Puts the scenes' embedded data and the settings they read into a known
// state, restoring both on destruction; message boxes are recorded, not
// shown.
class SceneTestState {
 public:
  SceneTestState();
  ~SceneTestState();
  SceneTestState(const SceneTestState&) = delete;
  SceneTestState& operator=(const SceneTestState&) = delete;
  int shownBoxes() const;
  // The text of the last box shown (read it once the box's thread has ended).
  std::string lastBoxText() const;

 private:
  SceneAssets m_saved_assets;
};

// A flat square plate in the logo's stored layout: x and y within
// -0.5..0.5, z 0, normal +z, as two faces of three vertices each.
const SceneAssets& plateSceneAssets();
// No embedded data at all.
const SceneAssets& emptySceneAssets();
// The logo mesh read from the asset generator's file (as the benchmarks use
// it), with no images; false, leaving `assets` alone, when it cannot be read.
bool loadLogoFileSceneAssets(const char* path, SceneAssets* assets);

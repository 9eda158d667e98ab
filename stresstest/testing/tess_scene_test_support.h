// Test support for the tessellation scenes: runs a scene on a small test
// window through init, a few frames and terminate on a render thread of
// its own, and plays drivers without OpenGL 4.
#pragma once

#include <functional>
#include <vector>

#include "kova_demo.h"
#include "scene_test_support.h"
#include "tess_scene_assets.h"

// The window the smoke frames use. NOTE: tessellation runs single-threaded
// on llvmpipe; tiny windows and low levels keep each frame short.
const int kTessTestSize = 64;

// Program data (the real logo mesh and pictures), the settings of a
// scanned stress test and recorded message boxes; all restored afterwards.
class TessSceneTestState : public SceneTestState {
 public:
  TessSceneTestState();
  ~TessSceneTestState();

 private:
  TessSceneAssets m_saved_tess_assets;
};

// Drives `scene` (then deletes it): init on a window of the given size;
// when that succeeds, `prepare`, then `frames` frames with the timer
// advanced past the scan interval before each, then `inspect` with the
// context still current; terminate in every case. Returns init's result.
bool runTessScene(cKOVADemo* scene, int frames, const std::function<void(cKOVADemo&)>& prepare,
                  const std::function<void(cKOVADemo&)>& inspect, int width = kTessTestSize,
                  int height = kTessTestSize);

// Every load-limiter step a tessellation scene takes: its lowest levels
// (and, for the donut, fewest shells), where frames draw fastest.
void lowestLoad(cKOVADemo& scene);

// A frame of a stress test without the scanner (object and background
// moving) at test time `ms`, drawn and finished; returns the ms it took.
double drawMovingFrame(cKOVADemo& scene, unsigned int ms);

// The slowest of the frames at the given test times: the scene's usual
// frame, when the times are ordinary ones.
double slowestFrameMs(cKOVADemo& scene, const std::vector<unsigned int>& times);

// Draws the frame at each test time in `slow` under a watchdog far above
// the scene's usual frame (100 times the slowest frame at the `usual`
// times, and at least a minute), printing what each took: a frame that
// takes minutes ends the test program with the reason.
void drawUnderWatchdog(cKOVADemo& scene, const char* what, const std::vector<unsigned int>& usual,
                       const std::vector<unsigned int>& slow);

class cMesh;

// The scene's next frame drawn with `mesh` (one of the scene's own) left
// out and read back: beside the frame with it, it shows where the mesh is.
RgbImage frameWithout(cKOVADemo& scene, cMesh*& mesh, int width, int height);

// Pixels that differ between two images of the same size.
int differingPixels(const RgbImage& a, const RgbImage& b);

// Plays a driver whose every context is OpenGL 2.1 while alive.
class OpenGL2OnlyDriver {
 public:
  OpenGL2OnlyDriver();
  ~OpenGL2OnlyDriver();
};

// Picture stand-ins: none at all.
SceneBlob noPicture();

#include "tess_scene_test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app_state.h"
#include "frame_watchdog.h"
#include "glframework/trelm_gl.h"
#include "glframework/trelm_wgl.h"

namespace {

const GLubyte* WINAPI openGL2Version(GLenum name) {
  if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>("2.1 Fake driver");
  return kTrelmWin32Wgl.getString(name);
}

void WINAPI openGL2Integers(GLenum name, GLint* value) {
  if (name == GL_MAJOR_VERSION) {
    *value = 2;
  } else if (name == GL_MINOR_VERSION) {
    *value = 1;
  } else {
    kTrelmWin32Wgl.getIntegerv(name, value);
  }
}

}  // namespace

TessSceneTestState::TessSceneTestState() : m_saved_tess_assets(g_tess_scene_assets) {
  g_scene_assets = kProgramSceneAssets;
  g_tess_scene_assets = kProgramTessSceneAssets;
  // A scanned stress test: the object, camera and background stand still.
  g_app.scanner_enabled = true;
  g_app.post_processing = true;
}

TessSceneTestState::~TessSceneTestState() { g_tess_scene_assets = m_saved_tess_assets; }

bool runTessScene(cKOVADemo* scene, int frames, const std::function<void(cKOVADemo&)>& prepare,
                  const std::function<void(cKOVADemo&)>& inspect, int width, int height) {
  bool init_ok = false;
  SceneTestWindow window(width, height);
  runOnRenderThread([&] {
    init_ok = scene->init(window.hwnd(), width, height);
    if (init_ok) {
      if (prepare) prepare(*scene);
      for (int i = 0; i < frames; ++i) {
        g_app.elapsed_time += 2000;
        scene->frame(0.016);
      }
      if (inspect) inspect(*scene);
    }
    scene->terminate();
    delete scene;
  });
  return init_ok;
}

void lowestLoad(cKOVADemo& scene) {
  // NOTE: the donut needs the most steps, 10; further ones change nothing.
  for (int i = 0; i < 16; ++i) scene.reduceLoad();
}

double drawMovingFrame(cKOVADemo& scene, unsigned int ms) {
  g_app.elapsed_time = ms;
  const auto start = std::chrono::steady_clock::now();
  scene.frame(0.016);
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double slowestFrameMs(cKOVADemo& scene, const std::vector<unsigned int>& times) {
  double slowest = 0.0;
  for (unsigned int ms : times) slowest = std::max(slowest, drawMovingFrame(scene, ms));
  return slowest;
}

void drawUnderWatchdog(cKOVADemo& scene, const char* what, const std::vector<unsigned int>& usual,
                       const std::vector<unsigned int>& slow) {
  const double usual_ms = slowestFrameMs(scene, usual);
  const double limit = std::max(60000.0, 100.0 * usual_ms);
  for (unsigned int ms : slow) {
    char frame[200];
    std::snprintf(frame, sizeof(frame), "%s: the %dx%d frame at %u ms", what, scene.m_width, scene.m_height, ms);
    FrameWatchdog watchdog(limit, frame);
    const double took = drawMovingFrame(scene, ms);
    std::printf("%s took %.0f ms (usual %.0f ms)\n", frame, took, usual_ms);
  }
}

RgbImage frameWithout(cKOVADemo& scene, cMesh*& mesh, int width, int height) {
  cMesh* const kept = mesh;
  mesh = nullptr;
  scene.frame(0.016);
  mesh = kept;
  return readBackBuffer(width, height);
}

int differingPixels(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned char* p = a.at(x, y);
      const unsigned char* q = b.at(x, y);
      if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++count;
    }
  return count;
}

OpenGL2OnlyDriver::OpenGL2OnlyDriver() {
  g_trelm_wgl.getString = openGL2Version;
  g_trelm_wgl.getIntegerv = openGL2Integers;
}

OpenGL2OnlyDriver::~OpenGL2OnlyDriver() { g_trelm_wgl = kTrelmWin32Wgl; }

SceneBlob noPicture() { return SceneBlob{nullptr, 0}; }

#include "tess_scene_test_support.h"

#include <cstdlib>

#include "app_state.h"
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

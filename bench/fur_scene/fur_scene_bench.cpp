// Median frame time of the fur scene, as a stress test with the scanner
// draws it (80 shells over the logo mesh), at 256 x 256 and 512 x 512.
//
//   LP_NUM_THREADS=4 tools/winerun build/i686/bench/fur_scene/fur_scene_bench.exe [frames]
//
// llvmpipe's speed depends on its thread count, so the figures are only
// comparable for one LP_NUM_THREADS; the program prints the value it ran
// with. The first frames (context warm-up, first uploads) are left out.
#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app_platform.h"
#include "app_state.h"
#include "fur_layers.h"
#include "kova_demo_fur.h"
#include "scene_assets.h"
#include "scene_test_support.h"

namespace {

const int kWarmupFrames = 5;

int silentBox(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "fur_scene_bench: %s\n", text);
  return IDOK;
}

struct Run {
  int size;
  int frames;
  double median_ms;
  double min_ms;
  bool ok;
};

// Drives the scene on its own thread, as the program's render thread does.
void measure(Run* run) {
  SceneTestWindow window(run->size, run->size);
  runOnRenderThread([&] {
    cKOVADemo* scene = new cKOVADemoFur;
    run->ok = window.hwnd() && scene->init(window.hwnd(), run->size, run->size);
    if (run->ok) {
      LARGE_INTEGER frequency, before, after;
      QueryPerformanceFrequency(&frequency);
      std::vector<double> times;
      for (int i = 0; i < kWarmupFrames + run->frames; ++i) {
        g_app.elapsed_time += 16;
        QueryPerformanceCounter(&before);
        scene->frame(0.016);
        glFinish();
        QueryPerformanceCounter(&after);
        if (i >= kWarmupFrames) {
          times.push_back((after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart);
        }
      }
      std::sort(times.begin(), times.end());
      run->median_ms = times[times.size() / 2];
      run->min_ms = times.front();
    }
    scene->terminate();
    delete scene;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  if (!loadLogoFileSceneAssets(KOVA_LOGO_MESH_FILE, &g_scene_assets)) {
    std::fprintf(stderr, "fur_scene_bench: cannot read %s\n", KOVA_LOGO_MESH_FILE);
    return 1;
  }
  g_app_platform.messageBox = silentBox;
  std::strcpy(g_app.msaa_mode, "Off");
  setFurDensityPreset();
  g_app.scanner_enabled = true;  // fixed pose, render target, scans
  g_app.post_processing = false;
  g_app.vsync_disabled = true;
  g_app.test_running = true;
  createFurLayerTextures();

  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("fur scene: %d shells, %d layer images, logo mesh %d triangles\n",
              g_app.fur_shell_count, g_app.fur_layer_texture_count, kLogoMeshFaceCount);
  std::printf("LP_NUM_THREADS=%s, %d frames after %d warm-up frames\n", threads ? threads : "(unset)",
              frames, kWarmupFrames);
  int status = 0;
  for (int size : {256, 512}) {
    Run run = {size, frames, 0.0, 0.0, false};
    measure(&run);
    if (!run.ok) {
      std::printf("%dx%d: scene set-up failed\n", size, size);
      status = 1;
      continue;
    }
    std::printf("%dx%d: median %.2f ms/frame (%.1f FPS), best %.2f ms\n", size, size,
                run.median_ms, 1000.0 / run.median_ms, run.min_ms);
  }
  freeFurLayerTextures();
  return status;
}

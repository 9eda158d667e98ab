// Address space a fur stress test takes from the process: the free address
// space before its window is made, and again once the scene is set up and
// has drawn and scanned a few frames (the driver's buffers and compiled
// code exist then), at several window sizes, each in a test of its own
// after a first one that warms the driver.
//
//   tools/winerun build/i686/bench/test_memory/test_memory_bench.exe [side ...]
//
// The figure is what Windows says the process has left (GlobalMemoryStatusEx,
// ullAvailVirtual), the one the program checks before a test. NOTE: Wine
// derives it from the process's resident size, so it counts the pages the
// driver (llvmpipe, native) has touched, not what it merely reserved.
#include <windows.h>

#include <GL/gl.h>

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

constexpr int kFrames = 3;
constexpr double kMiB = 1024.0 * 1024.0;

int silentBox(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "test_memory_bench: %s\n", text);
  return IDOK;
}

double availableMib() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  return status.ullAvailVirtual / kMiB;
}

struct Run {
  int side;
  bool ok;
  double before_mib, set_up_mib;  // available address space
};

// As the program runs a test: window first, then the scene on a thread of
// its own; the sample is taken while the scene still holds everything.
void measure(Run* run) {
  run->before_mib = availableMib();
  SceneTestWindow window(run->side, run->side);
  runOnRenderThread([&] {
    cKOVADemo* scene = new cKOVADemoFur;
    run->ok = window.hwnd() && scene->init(window.hwnd(), run->side, run->side);
    for (int i = 0; run->ok && i < kFrames; ++i) {
      g_app.elapsed_time += 1000;  // one scan a frame
      scene->frame(0.016);
      glFinish();
    }
    run->set_up_mib = availableMib();
    scene->terminate();
    delete scene;
  });
}

void print(const char* what, const Run& run) {
  if (!run.ok) {
    std::printf("%s %dx%d: set-up failed\n", what, run.side, run.side);
    return;
  }
  const double pixels = static_cast<double>(run.side) * run.side;
  const double taken_mib = run.before_mib - run.set_up_mib;
  std::printf("%s %dx%d: available address space %.0f MiB -> %.0f MiB, %.0f MiB taken (%.1f bytes a pixel)\n",
              what, run.side, run.side, run.before_mib, run.set_up_mib, taken_mib,
              taken_mib * kMiB / pixels);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sides;
  for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
  if (sides.empty()) sides = {256, 1024, 2048, 4096};
  if (!loadLogoFileSceneAssets(KOVA_LOGO_MESH_FILE, &g_scene_assets)) {
    std::fprintf(stderr, "test_memory_bench: cannot read %s\n", KOVA_LOGO_MESH_FILE);
    return 1;
  }
  g_app_platform.messageBox = silentBox;
  std::strcpy(g_app.msaa_mode, "Off");
  setFurDensityPreset();
  g_app.scanner_enabled = true;  // render target and scanner images, as a stress test
  g_app.post_processing = false;
  g_app.test_running = true;
  createFurLayerTextures();

  std::printf("fur stress test, scanner on, %d frames each, %u-bit process\n", kFrames,
              static_cast<unsigned>(sizeof(void*) * 8));
  Run first = {64, false, 0.0, 0.0};
  measure(&first);
  print("first test", first);
  int status = first.ok ? 0 : 1;
  for (int side : sides) {
    Run run = {side, false, 0.0, 0.0};
    measure(&run);
    print("test", run);
    if (!run.ok) status = 1;
  }
  freeFurLayerTextures();
  return status;
}

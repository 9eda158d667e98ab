// Prints the median frame time of "Tessy KOVA" and "Furry-Tessy Donut" on
// the current driver (256x256 unless a size is given): at the load the scene
// sets up, then after each load-limiter step until a step changes nothing
// more.
//   tess_scenes_bench [frames per step] [tess|tessyfur] [first step] [WxH] [scan|SECONDS]
//   tess_scenes_bench sweep ...   (frames at many test times: scene_sweep.cpp)
// The frames are those of a stress test without the scanner (moving object,
// render target and FXAA post pass), from test time 0 or SECONDS, 16 ms
// apart; or with "scan" those of a stress test with it: the pose and the
// background's time stand still, and the scanner compares the frame once a
// second of test time. An odd height puts a row of the tessellation scene's
// background exactly on its horizon while it stands still.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app_state.h"
#include "bench_scene.h"
#include "kova_demo_tess.h"
#include "kova_demo_tessy_fur.h"
#include "scene_load.h"
#include "scene_sweep.h"

namespace {

int g_width = 256;
int g_height = 256;
const int kWarmUpFrames = 1;

double medianFrameMs(cKOVADemo* scene, int frames) {
  std::vector<double> times;
  for (int f = 0; f < kWarmUpFrames + frames; ++f) {
    g_app.elapsed_time += 16;
    const double begin = benchNowMs();
    scene->frame(0.016);
    glFinish();
    if (f >= kWarmUpFrames) times.push_back(benchNowMs() - begin);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

bool measure(const char* title, cKOVADemo* scene, int frames, int first_step) {
  HWND hwnd = startBenchScene(scene, g_width, g_height, title);
  if (!hwnd) return false;
  if (g_app.scanner_enabled)
    std::printf("%s, %dx%d, scanned, median of %d frames:\n", title, g_width, g_height, frames);
  else
    std::printf("%s, %dx%d, from %.1f s, median of %d frames:\n", title, g_width, g_height,
                g_app.elapsed_time * g_app.seconds_per_tick, frames);
  for (int step = 0; step < first_step; ++step) scene->reduceLoad();
  for (int step = first_step;; ++step) {
    const double ms = medianFrameMs(scene, frames);
    const std::string before = describeLoad(scene);
    std::printf("  step %2d: %s: %9.1f ms\n", step, before.c_str(), ms);
    std::fflush(stdout);
    scene->reduceLoad();
    if (describeLoad(scene) == before) break;
  }
  endBenchScene(scene, hwnd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && !std::strcmp(argv[1], "sweep")) return runSceneSweep(argc - 2, argv + 2);
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const char* only = argc > 2 ? argv[2] : "";
  const int first_step = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  if (argc > 4 && (std::sscanf(argv[4], "%dx%d", &g_width, &g_height) != 2 || g_width < 1 || g_height < 1)) {
    std::fprintf(stderr, "tess_scenes_bench: a size is WxH, for example 511x383\n");
    return 2;
  }
  const bool scanned = argc > 5 && !std::strcmp(argv[5], "scan");
  const int start_seconds = argc > 5 && !scanned ? std::max(0, std::atoi(argv[5])) : 0;
  setBenchTestSettings(scanned);
  g_app.elapsed_time = start_seconds * 1000u;

  bool ok = true;
  if (!*only || !std::strcmp(only, "tess"))
    ok = measure("Tessy KOVA", new cKOVADemoTess, frames, first_step) && ok;
  if (!*only || !std::strcmp(only, "tessyfur"))
    ok = measure("Furry-Tessy Donut", new cKOVADemoTessyFur, frames, first_step) && ok;
  return ok ? 0 : 1;
}

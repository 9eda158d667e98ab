// Prints the median frame time of "Tessy KOVA" and "Furry-Tessy Donut" on
// the current driver (256x256 unless a size is given): at the load the scene
// sets up, then after each load-limiter step until a step changes nothing
// more.
//   tess_scenes_bench [frames per step] [tess|tessyfur] [first step] [WxH] [scan|SECONDS]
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
#include <vector>

#include "app_platform.h"
#include "app_state.h"
#include "kova_demo_tess.h"
#include "kova_demo_tessy_fur.h"

namespace {

int g_width = 256;
int g_height = 256;
const int kWarmUpFrames = 1;

int printMessageBox(HWND, const char* text, const char* title, UINT) {
  std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  return IDOK;
}

HWND openWindow() {
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KovaTessScenesBench";
  RegisterClassA(&wc);
  RECT rect = {0, 0, g_width, g_height};
  const DWORD style = WS_POPUP | WS_VISIBLE;
  AdjustWindowRect(&rect, style, FALSE);
  return CreateWindowA(wc.lpszClassName, "tess scenes bench", style, 0, 0, rect.right - rect.left,
                       rect.bottom - rect.top, nullptr, nullptr, wc.hInstance, nullptr);
}

double nowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

double medianFrameMs(cKOVADemo* scene, int frames) {
  std::vector<double> times;
  for (int f = 0; f < kWarmUpFrames + frames; ++f) {
    g_app.elapsed_time += 16;
    const double begin = nowMs();
    scene->frame(0.016);
    glFinish();
    if (f >= kWarmUpFrames) times.push_back(nowMs() - begin);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The values a scene's load steps lower, read once, so that "nothing
// changed" compares stored values.
struct TessLoad {
  float outer, inner;
  explicit TessLoad(cKOVADemo* base) {
    const cKOVADemoTess* s = static_cast<cKOVADemoTess*>(base);
    outer = s->m_tess_level_outer;
    inner = s->m_tess_level_inner;
  }
  bool operator==(const TessLoad& o) const { return outer == o.outer && inner == o.inner; }
  void print() const { std::printf("levels %4.1f / %4.1f", outer, inner); }
};

struct TessyFurLoad {
  int shells;
  float fur, outer, inner;
  explicit TessyFurLoad(cKOVADemo* base) {
    const cKOVADemoTessyFur* s = static_cast<cKOVADemoTessyFur*>(base);
    shells = s->m_shell_count;
    fur = s->m_fur_length;
    outer = s->m_tess_level_outer;
    inner = s->m_tess_level_inner;
  }
  bool operator==(const TessyFurLoad& o) const {
    return shells == o.shells && fur == o.fur && outer == o.outer && inner == o.inner;
  }
  void print() const {
    std::printf("shells %3d, fur %.2f, levels %4.1f / %4.1f", shells, fur, outer, inner);
  }
};

template <typename Load>
bool measure(const char* title, cKOVADemo* scene, int frames, int first_step) {
  HWND hwnd = openWindow();
  if (!hwnd || !scene->init(hwnd, g_width, g_height)) {
    std::fprintf(stderr, "tess_scenes_bench: %s did not start\n", title);
    scene->terminate();
    delete scene;
    if (hwnd) DestroyWindow(hwnd);
    return false;
  }
  if (g_app.scanner_enabled)
    std::printf("%s, %dx%d, scanned, median of %d frames:\n", title, g_width, g_height, frames);
  else
    std::printf("%s, %dx%d, from %.1f s, median of %d frames:\n", title, g_width, g_height,
                g_app.elapsed_time * g_app.seconds_per_tick, frames);
  for (int step = 0; step < first_step; ++step) scene->reduceLoad();
  for (int step = first_step;; ++step) {
    const double ms = medianFrameMs(scene, frames);
    const Load before(scene);
    std::printf("  step %2d: ", step);
    before.print();
    std::printf(": %9.1f ms\n", ms);
    std::fflush(stdout);
    scene->reduceLoad();
    if (Load(scene) == before) break;
  }
  scene->terminate();
  delete scene;
  DestroyWindow(hwnd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const char* only = argc > 2 ? argv[2] : "";
  const int first_step = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  if (argc > 4 && (std::sscanf(argv[4], "%dx%d", &g_width, &g_height) != 2 || g_width < 1 || g_height < 1)) {
    std::fprintf(stderr, "tess_scenes_bench: a size is WxH, for example 511x383\n");
    return 2;
  }
  const bool scanned = argc > 5 && !std::strcmp(argv[5], "scan");
  const int start_seconds = argc > 5 && !scanned ? std::max(0, std::atoi(argv[5])) : 0;
  g_app_platform.messageBox = printMessageBox;
  std::strcpy(g_app.msaa_mode, "Off");
  g_app.custom_bkg_img[0] = '\0';
  g_app.scanner_enabled = scanned;
  g_app.benchmark_mode = false;
  g_app.post_processing = true;
  g_app.enable_osi = false;
  g_app.elapsed_time = start_seconds * 1000u;
  g_app.seconds_per_tick = 0.001;

  bool ok = true;
  if (!*only || !std::strcmp(only, "tess"))
    ok = measure<TessLoad>("Tessy KOVA", new cKOVADemoTess, frames, first_step) && ok;
  if (!*only || !std::strcmp(only, "tessyfur"))
    ok = measure<TessyFurLoad>("Furry-Tessy Donut", new cKOVADemoTessyFur, frames, first_step) && ok;
  return ok ? 0 : 1;
}

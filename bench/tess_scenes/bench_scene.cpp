#include "bench_scene.h"

#include <cstdio>
#include <cstring>

#include "app_platform.h"
#include "app_state.h"
#include "kova_demo.h"

namespace {

int printBenchMessageBox(HWND, const char* text, const char* title, UINT) {
  std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  return IDOK;
}

HWND openBenchWindow(int width, int height) {
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KovaSceneBench";
  RegisterClassA(&wc);  // NOTE: fails harmlessly from the second window on
  RECT rect = {0, 0, width, height};
  const DWORD style = WS_POPUP | WS_VISIBLE;
  AdjustWindowRect(&rect, style, FALSE);
  return CreateWindowA(wc.lpszClassName, "scene bench", style, 0, 0, rect.right - rect.left,
                       rect.bottom - rect.top, nullptr, nullptr, wc.hInstance, nullptr);
}

}  // namespace

double benchNowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

double benchProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns ticks
}

void setBenchTestSettings(bool scanned) {
  g_app_platform.messageBox = printBenchMessageBox;
  std::strcpy(g_app.msaa_mode, "Off");
  g_app.custom_bkg_img[0] = '\0';
  g_app.scanner_enabled = scanned;
  g_app.benchmark_mode = false;
  g_app.post_processing = true;
  g_app.enable_osi = false;
  g_app.seconds_per_tick = 0.001;
  g_app.test_running = true;
  g_app.vsync_disabled = true;
}

HWND startBenchScene(cKOVADemo* scene, int width, int height, const char* title) {
  HWND window = openBenchWindow(width, height);
  if (window && scene->init(window, width, height)) return window;
  std::fprintf(stderr, "tess_scenes_bench: %s did not start\n", title);
  scene->terminate();
  delete scene;
  if (window) DestroyWindow(window);
  return nullptr;
}

void endBenchScene(cKOVADemo* scene, HWND window) {
  scene->terminate();
  delete scene;
  DestroyWindow(window);
}

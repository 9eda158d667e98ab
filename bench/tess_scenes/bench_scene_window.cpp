#include "bench_scene_window.h"

#include <cstdio>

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

int printBenchMessageBox(HWND, const char* text, const char* title, UINT) {
  std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  return IDOK;
}

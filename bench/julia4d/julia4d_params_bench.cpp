// Milliseconds of one Julia4D frame at 64x48 on one OpenCL device of the
// machine's runtime (under Wine: PoCL) for rows of render settings, each
// under a scene state the other setters can make: the defaults, a set with
// an interior, a camera inside a set, a NaN mu. A value the renderer
// refuses (a negative iteration count, a non-finite epsilon or mu) leaves
// the one it kept (the default) in the row's frame. Wall time
// only: Wine counts none of PoCL's worker threads in the process's times.
//   julia4d_params_bench          every row, in this process
//   julia4d_params_bench ROW      one row (run each apart with a time limit
//                                 to time a build whose frames may not end:
//                                 bench/julia4d/params_rows.sh)
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "data_library_loader.h"
#include "demo_lib.h"

namespace {

using vexa3d::u64;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

enum State { State_Defaults, State_Interior, State_CameraInside, State_NaNMu };
const char* const kStateNames[] = {"defaults", "mu (0,0,0,-1)", "camera in ball", "mu NaN"};

struct Row {
  State state;
  int shadow, super_sampling, fast, iterations;
  float epsilon;
};

const Row kRows[] = {
    {State_Defaults, 1, 2, 1, 10, 0.00225f},
    {State_Defaults, 1, 1, 0, -1, kNaN},
    {State_Defaults, 1, 2, 1, 2000000000, kNaN},
    {State_Defaults, 1, 2, 1, 10, kNaN},
    {State_Defaults, 1, 2, 1, -1, kInf},
    {State_Defaults, 1, 2, 1, -1, 0.00225f},
    {State_Defaults, 1, 8, 0, 16, 0.00225f},
    // Many samples x iterations, yet cheap: the rays stop early.
    {State_Defaults, 1, 4, 0, 100, 0.00225f},
    {State_Defaults, 1, 1, 1, 2000, 0.00225f},
    {State_Defaults, 1, 2, 0, 257, 0.00225f},
    {State_Defaults, 1, 1, 1, 100000, 0.00225f},
    {State_Defaults, 1, 8, 0, 20, 0.00225f},
    // Few, yet dear: with an epsilon at or below 0 (or tiny) every ray
    // marches all its steps.
    {State_Defaults, 1, 8, 0, 16, -1e30f},
    {State_Defaults, 1, 8, 0, 16, -1.0f},
    {State_Defaults, 1, 8, 0, 16, 1e-30f},
    {State_Defaults, 1, 4, 0, 64, -1.0f},
    {State_Interior, 1, 2, 1, -1, 0.00225f},
    {State_Interior, 1, 2, 1, 1024, 0.00225f},
    {State_Interior, 1, 2, 1, 100000, 0.00225f},
    {State_Interior, 1, 2, 1, 2000000000, 0.00225f},
    {State_CameraInside, 1, 2, 1, 100000, 0.00225f},
    {State_CameraInside, 1, 2, 1, 1000000, 0.00225f},
    {State_CameraInside, 1, 8, 0, 10, -1e30f},
    {State_CameraInside, 1, 8, 0, 16, -1e30f},
    {State_CameraInside, 1, 8, 0, 64, -1e30f},
    {State_NaNMu, 1, 2, 1, 1024, -1.0f},
    {State_NaNMu, 1, 2, 1, 4096, -1.0f},
    {State_NaNMu, 1, 8, 0, 16, -1.0f},
    {State_NaNMu, 1, 8, 0, 64, -1.0f},
};
const int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

double now_ms() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1e3 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void apply_state(DemoLib& plugin, State state) {
  const float interior[4] = {0, 0, 0, -1}, ball[4] = {0, 0, 0, 0};
  const float nan_mu[4] = {kNaN, kNaN, kNaN, kNaN};
  const float inside[3] = {0.1f, 0.1f, 0.5f}, origin[3] = {0, 0, 0};
  switch (state) {
    case State_Defaults: break;
    case State_Interior: plugin.julia4d_update_mu_params(&interior); break;
    case State_CameraInside:
      plugin.julia4d_update_mu_params(&ball);
      plugin.julia4d_update_camera_params(&inside, &origin);
      break;
    case State_NaNMu: plugin.julia4d_update_mu_params(&nan_mu); break;
  }
}

// One timed frame after a warm-up frame with the defaults (the runtime
// compiles the kernel at its first launch); negative when the renderer
// does not start.
double row_ms(DemoLib& plugin, const char* kernel, u64 length, const Row& row) {
  plugin.julia4d_cleanup();
  if (!plugin.cl_device_indices_init(0, 1) ||
      !plugin.julia4d_init_from_source(nullptr, nullptr, 0, 64, 48, kernel, length, false,
                                       nullptr, 1.0f)) {
    return -1;
  }
  plugin.julia4d_compute(nullptr, 0.0f, nullptr);
  apply_state(plugin, row.state);
  plugin.julia4d_update_render_params(row.shadow, row.super_sampling, row.fast, row.iterations,
                                      row.epsilon, 0);
  const double start = now_ms();
  plugin.julia4d_compute(nullptr, 0.0f, nullptr);
  return now_ms() - start;
}

void print_row(int index, const Row& row, double ms) {
  char settings[96];
  std::snprintf(settings, sizeof(settings), "(%d, %d, %d, %d, %g, 0)", row.shadow,
                row.super_sampling, row.fast, row.iterations, static_cast<double>(row.epsilon));
  std::printf("%3d %-15s %-36s %10.1f\n", index, kStateNames[row.state], settings, ms);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const TorvaneData& data = torvaneData();
  if (!data.complete()) {
    std::printf("torvane_data_x64.dll is missing\n");
    return 1;
  }
  const char* kernel = static_cast<const char*>(data.data_get_buffer_I("opencl_julia4d_prog"));
  const u64 length = static_cast<u64>(data.data_get_buffer_size_I("opencl_julia4d_prog"));
  DemoLib plugin;
  u64 platforms = 0;
  if (!plugin.get_num_cl_platforms(&platforms) || platforms == 0) {
    std::printf("no OpenCL platform\n");
    return 1;
  }
  int first = 0, last = kRowCount - 1;
  if (argc > 1) {
    first = last = std::atoi(argv[1]);
    if (first < 0 || first >= kRowCount) {
      std::printf("rows are 0 to %d\n", kRowCount - 1);
      return 2;
    }
  }
  if (argc == 1) {
    std::printf("%3s %-15s %-36s %10s\n", "row", "state", "(shadow, grid, fast, iter, eps, show)",
                "frame ms");
  }
  for (int i = first; i <= last; ++i) print_row(i, kRows[i], row_ms(plugin, kernel, length, kRows[i]));
  plugin.julia4d_cleanup();
  return 0;
}

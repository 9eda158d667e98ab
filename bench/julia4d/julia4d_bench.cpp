// Prints the Julia4D renderer's figures on this machine's OpenCL runtime
// (under Wine: PoCL; give several devices with POCL_DEVICES, for example
// "pthread pthread pthread pthread"):
//   - frames per second at 640x480 and 1024x768, fast rendering on and off,
//     on one device (buffer output read back each frame);
//   - the FLOP rate of those frames (operations counted by walking the ray
//     march on the CPU) against the device's peak, compute units x clock x
//     float SIMD width x 2;
//   - the band balance for 2 to 8 devices: a frame's wall time next to the
//     one-device time (the sum of the bands) and that sum over the count
//     (the slowest band with equal bands on identical devices).
//   julia4d_bench [frames]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data_library_loader.h"
#include "demo_lib.h"
#include "julia4d_flops.h"

namespace {

using vexa3d::u64;

double now_s() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Kernel {
  const char* text = nullptr;
  u64 length = 0;
};

// Median seconds per frame of `frames` frames after one warm-up frame; 0
// when the renderer does not start.
double frame_seconds(DemoLib& plugin, const Kernel& kernel, u64 devices, u64 width, u64 height,
                     int fast, int frames) {
  plugin.julia4d_cleanup();
  if (!plugin.cl_device_indices_init(0, devices)) return 0;
  plugin.julia4d_update_global_params(0, true);
  if (!plugin.julia4d_init_from_source(nullptr, nullptr, 0, width, height, kernel.text,
                                       kernel.length, false, nullptr, 1.0f)) {
    return 0;
  }
  plugin.julia4d_update_render_params(1, 2, fast, 10, 0.00225f, 0);
  plugin.julia4d_compute(nullptr, 0.0f, nullptr);
  std::vector<double> times;
  for (int f = 0; f < frames; ++f) {
    const double start = now_s();
    plugin.julia4d_compute(nullptr, 0.0f, nullptr);
    times.push_back(now_s() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Compute units x clock x float SIMD width x 2 (one multiply-add a lane).
double device_peak_flops(DemoLib& plugin) {
  u64 units = 0, clock = 0;
  plugin.get_cl_device_config(0, 0, &units, &clock);
  cl_uint width = 1;
  ClDeviceRecord* device = plugin.julia().device_record(0, 0);
  PFN_clGetDeviceInfo info = plugin.julia().device_info_entry();
  if (device != nullptr && info != nullptr) {
    info(device->deviceId, 0x100A, sizeof(width), &width, nullptr);  // preferred float width
  }
  std::printf("device 0: %llu compute units at %llu MHz, float SIMD width %u\n",
              static_cast<unsigned long long>(units), static_cast<unsigned long long>(clock),
              width);
  return static_cast<double>(units) * clock * 1e6 * std::max<cl_uint>(width, 1) * 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const TorvaneData& data = torvaneData();
  if (!data.complete()) {
    std::printf("torvane_data_x64.dll is missing\n");
    return 1;
  }
  Kernel kernel;
  kernel.text = static_cast<const char*>(data.data_get_buffer_I("opencl_julia4d_prog"));
  kernel.length = static_cast<u64>(data.data_get_buffer_size_I("opencl_julia4d_prog"));
  DemoLib plugin;
  u64 platforms = 0, devices = 0;
  if (!plugin.get_num_cl_platforms(&platforms) || platforms == 0) {
    std::printf("no OpenCL platform\n");
    return 1;
  }
  plugin.get_num_cl_devices(0, &devices);
  char name[128] = "";
  plugin.get_cl_platform_name(0, name);
  std::printf("platform 0: %s, %llu device(s); median of %d frames\n", name,
              static_cast<unsigned long long>(devices), frames);
  const double peak = device_peak_flops(plugin);

  std::printf("\n%-10s %-5s %10s %12s %12s\n", "size", "fast", "fps", "GFLOP/s", "% of peak");
  const u64 sizes[2][2] = {{640, 480}, {1024, 768}};
  for (const auto& size : sizes) {
    for (int fast = 1; fast >= 0; --fast) {
      const double s = frame_seconds(plugin, kernel, 1, size[0], size[1], fast, frames);
      if (s <= 0) {
        std::printf("%llux%llu: the renderer did not start\n",
                    static_cast<unsigned long long>(size[0]), static_cast<unsigned long long>(size[1]));
        continue;
      }
      const double flops = julia4d_frame_flops(plugin.julia().config()) / s;
      std::printf("%4llux%-5llu %-5s %10.2f %12.2f %12.1f\n",
                  static_cast<unsigned long long>(size[0]), static_cast<unsigned long long>(size[1]),
                  fast ? "on" : "off", 1.0 / s, flops / 1e9, peak > 0 ? 100.0 * flops / peak : 0.0);
    }
  }

  std::printf("\nband balance at 640x480, fast rendering on\n");
  std::printf("%-8s %12s %14s %16s\n", "devices", "frame ms", "sum of bands", "slowest band ms");
  const double one = frame_seconds(plugin, kernel, 1, 640, 480, 1, frames);
  for (u64 n = 2; n <= 8; ++n) {
    if (n > devices) {
      std::printf("%-8llu (the platform has %llu devices)\n", static_cast<unsigned long long>(n),
                  static_cast<unsigned long long>(devices));
      continue;
    }
    const double s = frame_seconds(plugin, kernel, n, 640, 480, 1, frames);
    std::printf("%-8llu %12.1f %14.1f %16.1f\n", static_cast<unsigned long long>(n), s * 1e3,
                one * 1e3, one * 1e3 / static_cast<double>(n));
  }
  plugin.julia4d_cleanup();
  return 0;
}

// The Julia4D renderer on this machine's OpenCL runtime (PoCL through
// Wine's opencl.dll; the test runs with POCL_DEVICES giving three CPU
// devices): with mu = 0 it draws the unit ball as the CPU ray tracer does,
// and one, three and shared-context renders agree band for band; every row
// of render settings is written as given, bar the refused values, and no row
// keeps a frame from returning; a camera straight above or below its target
// draws the scene. Skipped where no runtime or no platform exists.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data_library_loader.h"
#include "demo_lib.h"
#include "julia_camera_test_support.h"
#include "julia_unit_ball.h"

namespace {

using vexa3d::u64;

constexpr std::uint32_t kWidth = 96, kHeight = 64;

struct KernelText {
  const char* text = nullptr;
  u64 length = 0;
};

KernelText kernel_text() {
  KernelText k;
  const TorvaneData& data = torvaneData();
  if (!data.complete()) return k;
  k.text = static_cast<const char*>(data.data_get_buffer_I("opencl_julia4d_prog"));
  k.length = static_cast<u64>(data.data_get_buffer_size_I("opencl_julia4d_prog"));
  return k;
}

struct Render {
  std::vector<std::uint32_t> pixels;  // the picture, bands put together
  std::vector<JuliaBand> bands;
};

// One frame of the unit ball on `devices` devices of platform 0 (0: all).
class JuliaOnPocl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(torvaneData().complete()) << "torvane_data_x64.dll is missing";
    if (!plugin_.ensure_cl_catalogue()) GTEST_SKIP() << "no OpenCL runtime here";
    u64 platforms = 0, devices = 0;
    plugin_.get_num_cl_platforms(&platforms);
    if (platforms == 0) GTEST_SKIP() << "the OpenCL runtime has no platform";
    plugin_.get_num_cl_devices(0, &devices);
    devices_ = devices;
  }
  void TearDown() override { plugin_.julia4d_cleanup(); }

  bool init(u64 devices, bool one_context_per_device, int show_devices = 0) {
    if (devices != 0) {
      EXPECT_TRUE(plugin_.cl_device_indices_init(0, devices));
    }
    plugin_.julia4d_update_global_params(0, one_context_per_device);
    const KernelText k = kernel_text();
    if (!plugin_.julia4d_init_from_source(nullptr, nullptr, 0, kWidth, kHeight, k.text, k.length,
                                          false, nullptr, 1.0f)) {
      return false;
    }
    // Set after init, which starts from the defaults, as the scripts do.
    plugin_.julia4d_update_render_params(0, 2, 1, 10, 0.00225f, show_devices);
    const float mu[4] = {0, 0, 0, 0};
    const float origin[3] = {0.6f, 0.4f, 2.5f}, target[3] = {0, 0, 0};
    plugin_.julia4d_update_mu_params(&mu);
    plugin_.julia4d_update_camera_params(&origin, &target);
    return true;
  }

  // Each device's band out of its own read-back copy.
  Render frame() {
    Render r;
    EXPECT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
    const Julia4DRenderer& julia = plugin_.julia();
    r.bands = julia.last_bands();
    r.pixels.assign(std::size_t(kWidth) * kHeight, 0);
    for (std::size_t i = 0; i < julia.num_devices(); ++i) {
      const std::size_t first = std::size_t(r.bands[i].row_offset) * kWidth;
      const std::size_t count = std::size_t(r.bands[i].rows) * kWidth;
      std::memcpy(&r.pixels[first], julia.device_pixels(i).data() + first * 4, count * 4);
    }
    return r;
  }

  DemoLib plugin_;
  u64 devices_ = 0;
};

// Ends the test program, naming the row, when a frame has not returned a
// minute after it started: a frame that never ends would otherwise hold the
// program until the test's time limit and name nothing.
class FrameWatch {
 public:
  explicit FrameWatch(const std::string& row)
      : row_(row), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_(CreateThread(nullptr, 0, &FrameWatch::watch, this, 0, nullptr)) {}
  ~FrameWatch() {
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
  }
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

 private:
  static DWORD WINAPI watch(void* self) {
    FrameWatch* w = static_cast<FrameWatch*>(self);
    if (WaitForSingleObject(w->done_, 60000) == WAIT_TIMEOUT) {
      std::fprintf(stderr, "no frame returned in 60 s after the row %s\n", w->row_.c_str());
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
  }
  std::string row_;
  HANDLE done_;
  HANDLE thread_;
};

double now_ms() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1e3 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Rows of render settings, each under a scene the other setters can make
// (a mu that is not finite is refused and the previous one kept), written
// as given unless refused, and a frame at 64 x 48 after each, timed. A NaN
// or infinite epsilon with a large iteration count, a negative count under
// a set with an interior, and a NaN mu never let the frame end.
TEST_F(JuliaOnPocl, EveryRenderSettingsRowIsWrittenAndFollowedByAFrameThatReturns) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float kDefaultMu[4] = {-0.278f, -0.479f, -0.231f, 0.235f};
  struct Row {
    float mu[4];
    int shadow, super_sampling, fast, iterations;
    float epsilon;
    bool iterations_taken, epsilon_taken;
  } rows[] = {
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 4, 0, 100, 0.00225f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 1, 1, 2000, 0.00225f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 2, 0, 257, 0.00225f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 1, 1, 100000, 0.00225f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 8, 0, 16, -1e30f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 8, 0, 16, -1.0f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 8, 0, 16, 1e-30f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 4, 0, 64, -1.0f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 8, 0, 20, 0.00225f, true, true},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 1, 0, -1, nan, false, false},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 2, 1, 2000000000, nan, true, false},
      {{-0.278f, -0.479f, -0.231f, 0.235f}, 1, 2, 1, -1, inf, false, false},
      {{0, 0, 0, -1}, 1, 2, 1, -1, 0.00225f, false, true},
      {{0, 0, 0, -1}, 1, 2, 1, 1024, 0.00225f, true, true},
      {{nan, nan, nan, nan}, 1, 2, 1, 1024, -1.0f, true, true},
      {{0, 0, 0, inf}, 1, 8, 0, 16, 0.00225f, true, true},
  };
  ASSERT_TRUE(plugin_.cl_device_indices_init(0, 1));
  const KernelText k = kernel_text();
  ASSERT_TRUE(plugin_.julia4d_init_from_source(nullptr, nullptr, 0, 64, 48, k.text, k.length,
                                               false, nullptr, 1.0f));
  // The runtime builds the kernel at its first launch: not a row's time.
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  const RenderingConfig& c = plugin_.julia().config();
  for (const Row& r : rows) {
    char text[128];
    std::snprintf(text, sizeof(text), "mu.w %g: (%d, %d, %d, %d, %g)", static_cast<double>(r.mu[3]),
                  r.shadow, r.super_sampling, r.fast, r.iterations, static_cast<double>(r.epsilon));
    const std::string row = text;
    plugin_.julia4d_update_mu_params(&kDefaultMu);
    plugin_.julia4d_update_render_params(1, 2, 1, 10, 0.00225f, 0);
    plugin_.julia4d_update_mu_params(&r.mu);
    plugin_.julia4d_update_render_params(r.shadow, r.super_sampling, r.fast, r.iterations,
                                         r.epsilon, 0);
    EXPECT_EQ(c.superSamplingSize, r.super_sampling) << row;
    EXPECT_EQ(c.actvateFastRendering, r.fast) << row;
    EXPECT_EQ(c.maxIterations, r.iterations_taken ? static_cast<unsigned>(r.iterations) : 10u) << row;
    EXPECT_EQ(c.epsilon, r.epsilon_taken ? r.epsilon : 0.00225f) << row;
    EXPECT_TRUE(std::isfinite(c.mu[0]) && std::isfinite(c.mu[3])) << row;
    FrameWatch watch(row);
    const double start = now_ms();
    EXPECT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr)) << row;
    std::printf("frame at 64 x 48 after %s: %.1f ms\n", row.c_str(), now_ms() - start);
  }
}

TEST_F(JuliaOnPocl, UnitBallMatchesTheCpuReference) {
  ASSERT_TRUE(init(1, true));
  const Render r = frame();
  ASSERT_EQ(r.bands.size(), 1u);
  EXPECT_EQ(r.bands[0].rows, kHeight);
  julia_reference::expectUnitBall(julia_reference::unitBallConfig(kWidth, kHeight), r.pixels,
                                  kHeight);
}

// A camera straight above or below its target, near and far: the config
// its kernel gets holds a full basis, and the frame shows the scene (the
// unit ball, the sky's shading) rather than one colour, which is what every
// ray along the direction gives.
TEST_F(JuliaOnPocl, AVerticalCameraSeesTheScene) {
  const struct Row {
    const char* name;
    float origin[3], target[3];
  } rows[] = {
      {"1 above", {0, 2.5f, 0}, {0, 1.5f, 0}},
      {"1 below", {0, -2.5f, 0}, {0, -1.5f, 0}},
      {"1e20 above", {0, 2.5f, 0}, {0, 2.5f - 1e20f, 0}},
      {"1e20 below", {0, -2.5f, 0}, {0, 1e20f - 2.5f, 0}},
      // Only by 0 is 1e-30 apart from the target: beside the ball there.
      {"1e-30 above", {0, 1e-30f, 1.05f}, {0, 0, 1.05f}},
      {"1e-30 below", {0, -1e-30f, 1.05f}, {0, 0, 1.05f}},
  };
  ASSERT_TRUE(init(1, true));
  for (const Row& r : rows) {
    plugin_.julia4d_update_camera_params(&r.origin, &r.target);
    const Render frame_seen = frame();
    julia_camera::expect_full_basis(plugin_.julia().device_config(0).camera,
                                    kWidth * 0.51f / kHeight, r.name);
    const std::vector<std::uint32_t>& p = frame_seen.pixels;
    const std::size_t like_first = static_cast<std::size_t>(std::count(p.begin(), p.end(), p[0]));
    EXPECT_LT(like_first, p.size()) << r.name << ": one colour, 0x" << std::hex << p[0];
  }
}

void expect_same_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  ASSERT_EQ(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
      if (d > 1 || d < -1) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(JuliaOnPocl, ThreeDevicesAgreeWithOneBandForBand) {
  if (devices_ < 3) GTEST_SKIP() << "fewer than three OpenCL devices (POCL_DEVICES)";
  ASSERT_TRUE(init(1, true));
  const Render one = frame();
  plugin_.julia4d_cleanup();
  ASSERT_TRUE(init(3, true));
  const Render three = frame();
  ASSERT_EQ(three.bands.size(), 3u);
  // 64 rows: 21 and 21, and the last device takes the 22 left.
  EXPECT_EQ(three.bands[0].rows, 21u);
  EXPECT_EQ(three.bands[1].row_offset, 21u);
  EXPECT_EQ(three.bands[2].row_offset, 42u);
  EXPECT_EQ(three.bands[2].rows, 22u);
  expect_same_pixels(one.pixels, three.pixels);
}

// NOTE: on one device only. With several identical PoCL devices in one
// context, PoCL now and then aborts in its own kernel cache
// (pocl_release_dlhandle_cache) while the devices run; the simulated
// runtime covers the shared context's calls for several devices.
TEST_F(JuliaOnPocl, OneSharedContextAgreesWithOneContextPerDevice) {
  ASSERT_TRUE(init(1, true));
  const Render own = frame();
  plugin_.julia4d_cleanup();
  ASSERT_TRUE(init(1, false));
  const Render shared = frame();
  expect_same_pixels(own.pixels, shared.pixels);
}

// The channel in which a row moved most towards the device tint.
int tinted_channel(const Render& tinted, const Render& plain, std::uint32_t row) {
  double gain[3] = {0, 0, 0};
  for (std::uint32_t x = 0; x < kWidth; ++x) {
    const std::size_t i = std::size_t(row) * kWidth + x;
    for (int c = 0; c < 3; ++c) {
      gain[c] += int((tinted.pixels[i] >> (8 * c)) & 0xFF) - int((plain.pixels[i] >> (8 * c)) & 0xFF);
    }
  }
  return gain[0] >= gain[1] && gain[0] >= gain[2] ? 0 : gain[1] >= gain[2] ? 1 : 2;
}

TEST_F(JuliaOnPocl, DeviceTintsChangeAtTheBandRows) {
  if (devices_ < 3) GTEST_SKIP() << "fewer than three OpenCL devices (POCL_DEVICES)";
  ASSERT_TRUE(init(3, true));
  const Render plain = frame();
  const float tints[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  for (u64 d = 0; d < 3; ++d) plugin_.julia4d_update_device_params(d, &tints[d], 0.5f);
  plugin_.julia4d_update_render_params(0, 2, 1, 10, 0.00225f, 1);
  const Render tinted = frame();
  for (std::size_t band = 0; band < tinted.bands.size(); ++band) {
    const JuliaBand b = tinted.bands[band];
    for (std::uint32_t row = b.row_offset; row < b.row_offset + b.rows; ++row) {
      ASSERT_EQ(tinted_channel(tinted, plain, row), int(band)) << "row " << row;
    }
  }
}

TEST_F(JuliaOnPocl, RatiosOfModeTwoSplitFromTheTop) {
  if (devices_ < 2) GTEST_SKIP() << "fewer than two OpenCL devices (POCL_DEVICES)";
  ASSERT_TRUE(init(2, true));
  plugin_.julia4d_update_device_params(0, nullptr, 0.25f);
  plugin_.julia4d_update_device_params(1, nullptr, 0.75f);
  plugin_.julia4d_update_global_params(2, true);
  const Render r = frame();
  ASSERT_EQ(r.bands.size(), 2u);
  EXPECT_EQ(r.bands[0].row_offset, 0u);
  EXPECT_EQ(r.bands[0].rows, 16u);
  EXPECT_EQ(r.bands[1].row_offset, 16u);
  EXPECT_EQ(r.bands[1].rows, 48u);
  julia_reference::expectUnitBall(julia_reference::unitBallConfig(kWidth, kHeight), r.pixels,
                                  kHeight);
}

}  // namespace

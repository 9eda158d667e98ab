// Configuration record of the Julia4D renderer. The kernel source of the
// data library ("opencl_julia4d_prog") declares the same 152-byte layout and
// reads it from a device buffer, so every offset here is binding.
#pragma once

#include <cstddef>
#include <cstdint>

struct RenderingCamera {
  float orig[3];    // eye position
  float target[3];  // point looked at
  float dir[3];     // normalize(target - orig)
  float x[3];       // right, scaled by width * 0.51 / height
  float y[3];       // up, scaled by 0.51
};

struct RenderingConfig {
  std::uint32_t num_gpus;            // devices sharing the picture
  std::uint32_t gpu_index;           // this device's position among them
  std::uint32_t height_per_gpu;      // rows of this device's band
  std::uint32_t height_offset;       // first row of the band (row 0 is the top)
  std::uint32_t aligned_gpu_height;  // band rows rounded up to the work-group size
  std::uint32_t width;               // picture size in pixels
  std::uint32_t height;
  std::int32_t superSamplingSize;     // samples per pixel edge
  std::int32_t actvateFastRendering;  // non-zero: one sample per pixel
  std::int32_t enableShadow;          // non-zero: shadow rays
  std::uint32_t maxIterations;        // iterations of q -> q^2 + mu
  float epsilon;                      // surface distance of a hit
  float mu[4];                        // Julia constant
  float light[3];                     // light position
  float device_color[4];              // tint shown per device
  RenderingCamera camera;
};

static_assert(offsetof(RenderingConfig, num_gpus) == 0, "kernel layout");
static_assert(offsetof(RenderingConfig, gpu_index) == 4, "kernel layout");
static_assert(offsetof(RenderingConfig, height_per_gpu) == 8, "kernel layout");
static_assert(offsetof(RenderingConfig, height_offset) == 12, "kernel layout");
static_assert(offsetof(RenderingConfig, aligned_gpu_height) == 16, "kernel layout");
static_assert(offsetof(RenderingConfig, width) == 20, "kernel layout");
static_assert(offsetof(RenderingConfig, height) == 24, "kernel layout");
static_assert(offsetof(RenderingConfig, superSamplingSize) == 28, "kernel layout");
static_assert(offsetof(RenderingConfig, actvateFastRendering) == 32, "kernel layout");
static_assert(offsetof(RenderingConfig, enableShadow) == 36, "kernel layout");
static_assert(offsetof(RenderingConfig, maxIterations) == 40, "kernel layout");
static_assert(offsetof(RenderingConfig, epsilon) == 44, "kernel layout");
static_assert(offsetof(RenderingConfig, mu) == 48, "kernel layout");
static_assert(offsetof(RenderingConfig, light) == 64, "kernel layout");
static_assert(offsetof(RenderingConfig, device_color) == 76, "kernel layout");
static_assert(offsetof(RenderingConfig, camera) + offsetof(RenderingCamera, orig) == 92, "kernel layout");
static_assert(offsetof(RenderingConfig, camera) + offsetof(RenderingCamera, target) == 104, "kernel layout");
static_assert(offsetof(RenderingConfig, camera) + offsetof(RenderingCamera, dir) == 116, "kernel layout");
static_assert(offsetof(RenderingConfig, camera) + offsetof(RenderingCamera, x) == 128, "kernel layout");
static_assert(offsetof(RenderingConfig, camera) + offsetof(RenderingCamera, y) == 140, "kernel layout");
static_assert(sizeof(RenderingConfig) == 152, "the kernel reads 152 bytes");

// CPU reference of the Julia4D kernel for mu = 0, whose Julia set is the
// unit ball: the renderer's defaults with a camera 2.5 units out, and a ray
// tracer of the exact sphere with the kernel's shading and background.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rendering_config.h"

namespace julia_reference {

struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 normalize(V3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }
inline V3 load3(const float* f) { return {f[0], f[1], f[2]}; }
inline void store3(float* f, V3 v) {
  f[0] = float(v.x);
  f[1] = float(v.y);
  f[2] = float(v.z);
}

// The renderer's defaults, a camera looking at the origin from 2.5 units
// and the camera basis the renderer derives.
inline RenderingConfig unitBallConfig(std::uint32_t width, std::uint32_t height) {
  RenderingConfig c{};
  c.num_gpus = 1;
  c.height_per_gpu = height;
  c.width = width;
  c.height = height;
  c.superSamplingSize = 2;
  c.actvateFastRendering = 1;
  c.maxIterations = 10;
  c.epsilon = 0.00225f;
  store3(c.light, {5, 10, 15});
  c.device_color[1] = 0.7f;
  store3(c.camera.orig, {0.6, 0.4, 2.5});
  const V3 dir = normalize(load3(c.camera.target) - load3(c.camera.orig));
  store3(c.camera.dir, dir);
  store3(c.camera.x, normalize({-dir.z, 0, dir.x}) * (width * 0.51 / height));
  const V3 x = load3(c.camera.x);
  const V3 up{x.y * dir.z - x.z * dir.y, x.z * dir.x - x.x * dir.z, x.x * dir.y - x.y * dir.x};
  store3(c.camera.y, normalize(up) * 0.51);
  return c;
}

// CPU reference: the same camera rays, shading and background as the
// kernel, against the exact unit sphere.
inline std::vector<std::uint32_t> referenceUnitBall(const RenderingConfig& c, std::size_t* hits) {
  *hits = 0;
  const std::uint32_t kWidth = c.width, kHeight = c.height;
  std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight);
  const V3 ro = load3(c.camera.orig), dir = load3(c.camera.dir), cx = load3(c.camera.x), cy = load3(c.camera.y);
  for (std::uint32_t row = 0; row < kHeight; ++row) {
    for (std::uint32_t column = 0; column < kWidth; ++column) {
      const double fx = (column + 0.5) / kWidth, fy = (row + 0.5) / kHeight;
      const V3 rd = normalize(dir + cx * (2 * fx - 1) + cy * (1 - 2 * fy));
      const double b = dot(ro, rd), disc = b * b - (dot(ro, ro) - 1.0);
      V3 colour;
      if (disc < 0) {
        const double up = 0.5 + 0.5 * rd.y;
        colour = V3{0.04, 0.04, 0.07} + V3{0.10, 0.10, 0.16} * up;
      } else {
        ++*hits;
        const V3 p = ro + rd * (-b - std::sqrt(disc)), n = p;
        const V3 l = normalize(load3(c.light) - p), h = normalize(l - rd);
        const double diffuse = std::fmax(dot(n, l), 0.0), specular = std::pow(std::fmax(dot(n, h), 0.0), 30.0);
        colour = (V3{0.5, 0.5, 0.5} + n * 0.5) * (0.1 + 0.9 * diffuse) + V3{1, 1, 1} * (0.5 * specular);
      }
      auto byte = [](double v) { return std::uint32_t(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0 + 0.5); };
      out[std::size_t(row) * kWidth + column] = byte(colour.x) | byte(colour.y) << 8 | byte(colour.z) << 16 | 255u << 24;
    }
  }
  return out;
}

// Compares the first `rows` rows of a render with the CPU reference.
inline void expectUnitBall(const RenderingConfig& config, const std::vector<std::uint32_t>& pixels,
                           std::uint32_t rows) {
  std::size_t ball = 0;
  const std::vector<std::uint32_t> reference = referenceUnitBall(config, &ball);
  const std::size_t count = std::size_t(rows) * config.width;
  std::size_t far_off = 0;
  double total_error = 0;
  for (std::size_t i = 0; i < count; ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = std::abs(int((pixels[i] >> shift) & 0xFF) - int((reference[i] >> shift) & 0xFF));
      worst = std::max(worst, d);
      total_error += d;
    }
    if (worst > 12) ++far_off;
  }
  EXPECT_GT(ball, std::size_t(config.width) * config.height / 10) << "the ball should fill a good part of the picture";
  EXPECT_LT(far_off, count * 3 / 100);
  EXPECT_LT(total_error / (count * 4.0), 2.0) << "mean difference per channel, in levels";
}

}  // namespace julia_reference

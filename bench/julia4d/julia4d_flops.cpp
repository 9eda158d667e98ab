/*
 * Estimates the floating-point work of one Julia4D frame by repeating the kernel's ray march on
 * the CPU and adding fixed weights to a shared Counter instead of keeping any image.
 * `julia4d_frame_flops` casts one ray per pixel sample, `shade` charges the ray set-up, and
 * `march` steps the ray through the radius-2 sphere around the origin, calling `distance` at each
 * step. `distance` iterates the quaternion map and charges every iteration and estimate. A hit
 * adds shading, six more estimates for the normal and, with shadows on, a second march toward the
 * light.
 */
#include "julia4d_flops.h"

#include <algorithm>
#include <cmath>

namespace {

// Weights per step, from the kernel source: one iteration is a quaternion
// product (16 mul, 12 add), its doubling (4), a square (10), the add of mu
// (4) and the escape test (7); a distance estimate ends with two lengths, a
// log and a few products (about 20); a primary ray costs about 30 to set up.
constexpr double kIterationFlops = 53;
// Charged once per `distance` call, on top of its iterations.
constexpr double kEstimateFlops = 20;
constexpr double kMarchStepFlops = 12;  // the point on the ray, the test and the step
constexpr double kRayFlops = 30;
constexpr double kShadeFlops = 60;
// Upper bound on steps per march, hit or miss.
constexpr int kMaxMarchSteps = 512;

struct V3 {
  float x, y, z;
};
V3 add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 normalize(V3 a) { return scale(a, 1.0f / std::sqrt(dot(a, a))); }

struct Counter {
  double flops = 0;
};

// q starts at the point with w = 0 and its derivative dq at (0,0,0,1). Each iteration is charged
// in full, including the one that escapes, and escape means |q|^2 > 16, that is |q| > 4. The
// estimate is 0.5 r log r / dr. The -1 returned for a near-zero r is below any epsilon above -1,
// so `march` takes it as a hit.
float distance(V3 p, const float* mu, std::uint32_t iterations, Counter* count) {
  float q[4] = {p.x, p.y, p.z, 0.0f}, dq[4] = {0, 0, 0, 1};
  count->flops += kEstimateFlops;
  for (std::uint32_t i = 0; i < iterations; ++i) {
    count->flops += kIterationFlops;
    // The quaternion product of q and dq, with w stored at index 3; doubling it gives the new
    // derivative.
    const float m[4] = {q[3] * dq[0] + q[0] * dq[3] + q[1] * dq[2] - q[2] * dq[1],
                        q[3] * dq[1] - q[0] * dq[2] + q[1] * dq[3] + q[2] * dq[0],
                        q[3] * dq[2] + q[0] * dq[1] - q[1] * dq[0] + q[2] * dq[3],
                        q[3] * dq[3] - q[0] * dq[0] - q[1] * dq[1] - q[2] * dq[2]};
    for (int k = 0; k < 4; ++k) dq[k] = 2.0f * m[k];
    // q squared, again with w at index 3; adding mu then completes one step of the map.
    const float s[4] = {2 * q[3] * q[0], 2 * q[3] * q[1], 2 * q[3] * q[2],
                        q[3] * q[3] - q[0] * q[0] - q[1] * q[1] - q[2] * q[2]};
    for (int k = 0; k < 4; ++k) q[k] = s[k] + mu[k];
    if (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] > 16.0f) break;
  }
  const float r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  const float dr = std::sqrt(dq[0] * dq[0] + dq[1] * dq[1] + dq[2] * dq[2] + dq[3] * dq[3]);
  if (r < 1e-20f) return -1.0f;
  if (dr < 1e-20f) return 0.5f * r;
  return 0.5f * r * std::log(r) / dr;
}

float march(V3 ro, V3 rd, const RenderingConfig& c, Counter* count) {
  // Intersection of the ray with the sphere of radius 2 around the origin, which relies on rd
  // being unit length (the caller normalises it). For ro = (0,0,6) and rd = (0,0,-1): b = -6, disc
  // = 36 - 32 = 4, so t = 4 and t_far = 8.
  const float b = dot(ro, rd), disc = b * b - (dot(ro, ro) - 4.0f);
  if (disc < 0.0f) return -1.0f;
  // When the origin is inside the sphere the near root is negative and the march starts at t = 0.
  float t = std::max(-b - std::sqrt(disc), 0.0f);
  const float t_far = -b + std::sqrt(disc);
  // The whole sphere lies behind the origin, so the ray is a miss.
  if (t_far <= 0.0f) return -1.0f;
  // The march ends at 512 steps or once t passes the far side of the sphere, whichever comes
  // first; both count as a miss.
  for (int i = 0; i < kMaxMarchSteps && t <= t_far; ++i) {
    count->flops += kMarchStepFlops;
    const float d = distance(add(ro, scale(rd, t)), c.mu, c.maxIterations, count);
    if (d < c.epsilon) return t;
    t += d;
  }
  return -1.0f;
}

void shade(V3 ro, V3 rd, const RenderingConfig& c, Counter* count) {
  // Ray set-up is charged for every sample, whether it hits or misses.
  count->flops += kRayFlops;
  const float t = march(ro, rd, c, count);
  if (t < 0.0f) return;
  count->flops += kShadeFlops;
  const V3 p = add(ro, scale(rd, t));
  // The normal: six distance estimates around the hit.
  const float delta = c.epsilon * 0.5f;
  const V3 offsets[6] = {{delta, 0, 0}, {-delta, 0, 0}, {0, delta, 0},
                         {0, -delta, 0}, {0, 0, delta}, {0, 0, -delta}};
  float g[6];
  for (int k = 0; k < 6; ++k) g[k] = distance(add(p, offsets[k]), c.mu, c.maxIterations, count);
  V3 n = {g[0] - g[1], g[2] - g[3], g[4] - g[5]};
  // When the six estimates give no gradient, the direction from the origin to the hit point serves
  // as the normal.
  n = dot(n, n) > 0.0f ? normalize(n) : normalize(p);
  const V3 light = {c.light[0], c.light[1], c.light[2]};
  const V3 l = normalize(add(light, scale(p, -1.0f)));
  // The shadow ray starts 4 epsilon off the surface along the normal and is cast only when the
  // light faces the surface; its result is unused and it only adds to the count.
  if (c.enableShadow && dot(n, l) > 0.0f) march(add(p, scale(n, c.epsilon * 4.0f)), l, c, count);
}

}  // namespace

double julia4d_frame_flops(const RenderingConfig& c) {
  Counter count;
  const V3 ro = {c.camera.orig[0], c.camera.orig[1], c.camera.orig[2]};
  const V3 dir = {c.camera.dir[0], c.camera.dir[1], c.camera.dir[2]};
  const V3 cx = {c.camera.x[0], c.camera.x[1], c.camera.x[2]};
  const V3 cy = {c.camera.y[0], c.camera.y[1], c.camera.y[2]};
  // One sample per pixel with fast rendering or a size below 1, otherwise grid x grid samples
  // capped at 8 x 8: a size of 2 gives 4 rays per pixel, and a size of 20 gives 64.
  const int grid =
      (c.actvateFastRendering || c.superSamplingSize < 1) ? 1 : std::min(c.superSamplingSize, 8);
  for (std::uint32_t row = 0; row < c.height; ++row) {
    for (std::uint32_t column = 0; column < c.width; ++column) {
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          // Each sample sits at the centre of its sub-cell: column 10 with sx = 1 and grid = 2
          // gives (10 + 0.75) / width.
          const float fx = (column + (sx + 0.5f) / grid) / c.width;
          const float fy = (row + (sy + 0.5f) / grid) / c.height;
          // fx maps to -1 to 1 along the camera's x axis and fy to 1 to -1 along its y axis, so
          // row 0 is at the top.
          const V3 rd =
              normalize(add(add(dir, scale(cx, 2.0f * fx - 1.0f)), scale(cy, 1.0f - 2.0f * fy)));
          shade(ro, rd, c, &count);
        }
      }
    }
  }
  return count.flops;
}

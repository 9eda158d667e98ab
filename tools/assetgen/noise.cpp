/*
 * Deterministic, tiling 2D noise built on an integer hash. hash32 mixes lattice coordinates with a
 * seed, hashUnit maps that to [0,1), valueNoise blends four wrapped lattice corners, and fbm sums
 * octaves of it at doubling periods. fbmField samples fbm once per pixel and rescales the result
 * with normalise, while cellular measures the distance to the nearest hashed point in the
 * surrounding 3×3 cells.
 */
#include "noise.h"

#include <cmath>

std::uint32_t hash32(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

double hashUnit(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  // Keeping the top 24 bits and dividing by 2^24 gives a value in [0,1) that a double holds
  // exactly.
  return double(hash32(x, y, seed) >> 8) / double(1u << 24);
}

static double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// C++ % keeps the sign, so -1 % 4 is -1; adding the period and taking % again gives 3, which wraps
// negative cells to the far edge.
static std::uint32_t wrap(int i, int period) { return std::uint32_t(((i % period) + period) % period); }

double valueNoise(double x, double y, int period, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const std::uint32_t x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
  const std::uint32_t y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
  const double a = hashUnit(x0, y0, seed), b = hashUnit(x1, y0, seed);
  const double c = hashUnit(x0, y1, seed), d = hashUnit(x1, y1, seed);
  const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

double fbm(double u, double v, int base_period, int octaves, double gain, std::uint32_t seed) {
  double sum = 0.0, amplitude = 1.0, total = 0.0;
  int period = base_period;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * valueNoise(u * period, v * period, period, seed + std::uint32_t(o) * 101u);
    total += amplitude;
    amplitude *= gain;
    period *= 2;
  }
  // Dividing by the summed amplitudes keeps the result in 0..1; with gain 0.5 over 3 octaves the
  // total is 1.75.
  return sum / total;
}

Field fbmField(int width, int height, int base_period, int octaves, double gain, std::uint32_t seed) {
  Field field(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      field.at(x, y) = fbm(double(x) / width, double(y) / height, base_period, octaves, gain, seed);
  normalise(field);
  return field;
}

double cellular(double u, double v, int period, std::uint32_t seed) {
  const double x = u * period, y = v * period;
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  double best = 4.0;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const std::uint32_t hx = wrap(cx + i, period), hy = wrap(cy + j, period);
      // The y jitter uses seed+7 so that it differs from the x jitter of the same cell.
      const double px = cx + i + hashUnit(hx, hy, seed), py = cy + j + hashUnit(hx, hy, seed + 7u);
      const double d = (px - x) * (px - x) + (py - y) * (py - y);
      if (d < best) best = d;
    }
  }
  return std::sqrt(best);
}

void normalise(Field& field) {
  double lo = field.values[0], hi = field.values[0];
  for (double v : field.values) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  // A flat field maps to all zeros instead of dividing by zero.
  const double span = hi > lo ? hi - lo : 1.0;
  for (double& v : field.values) v = (v - lo) / span;
}

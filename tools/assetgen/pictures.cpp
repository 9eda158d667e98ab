/*
 * Builds the procedural textures. A table maps each data-library key to a recipe that takes width
 * and height, and dataLibraryPicture looks up a key, runs its recipe and checks the result's size
 * and channel count. Recipes either shade each pixel through paint, which passes the pixel
 * coordinates and centre-sampled u,v in 0..1 to a lambda, or derive a height field and turn it
 * into grey, normal or colour maps through heightToGrey, heightToNormals or colourise. The bump,
 * diffuse and normal entries of one set rebuild the same field on each call, so their outputs
 * match. The stress-test pictures reuse the same helpers at fixed sizes.
 */
#include "pictures.h"

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "noise.h"
#include "wordmark.h"

namespace {

const Rgb kBrandOrange{245 / 255.0, 75 / 255.0, 0.0};

double fract(double v) { return v - std::floor(v); }
double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

template <typename Shade>
Image paint(int w, int h, int channels, Shade shade) {
  Image image(w, h, channels);
  // (x + 0.5) / w samples pixel centres, so for w = 4 the u values are 0.125, 0.375, 0.625 and
  // 0.875.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.set(x, y, shade(x, y, (x + 0.5) / w, (y + 0.5) / h));
  return image;
}

Image colourise(const Field& height, const std::vector<RampStop>& stops, std::uint32_t grain_seed, double grain) {
  return paint(height.width, height.height, 3, [&](int x, int y, double, double) {
    // Grain is a hashed per-pixel offset centred on zero, in [-grain/2, grain/2); the sum is
    // clamped before the ramp lookup so that grain cannot push it past 0 or 1.
    const double g = (hashUnit(std::uint32_t(x), std::uint32_t(y), grain_seed) - 0.5) * grain;
    return ramp(stops, clamp01(height.get(x, y) + g));
  });
}

// Height fields of the surface sets: each set's bump, diffuse and normal
// maps come from one field, so the three always agree.
Field rockField(int w, int h) { return fbmField(w, h, 6, 7, 0.55, 4373); }

constexpr double kLakeLevel = 0.42;

Field lakeField(int w, int h) {
  Field f = fbmField(w, h, 4, 8, 0.5, 2048);
  // Depth below kLakeLevel is squeezed to 15%, so 0.32 becomes 0.42 - 0.10 * 0.15 = 0.405; values
  // at or above the level pass through unchanged.
  for (double& v : f.values) v = v < kLakeLevel ? kLakeLevel - (kLakeLevel - v) * 0.15 : v;  // lakes are flat
  return f;
}

Field scaleField(int w, int h) {
  Field f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      // Inverting the cell distance and scaling it by 1.4 makes each scale fall to zero about 0.71
      // cell from its point; 15% fBm adds surface detail before normalise rescales the field.
      f.at(x, y) = clamp01(1.0 - cellular(u, v, 16, 10767) * 1.4) * 0.85 + fbm(u, v, 16, 3, 0.5, 77) * 0.15;
    }
  normalise(f);
  return f;
}

Field brickField(int w, int h) {
  Field f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // u spans 4 bricks across the picture and v spans 8 rows down; odd rows are shifted by half
      // a brick on the next line.
      const double u = double(x) / w * 4.0, v = double(y) / h * 8.0;
      const double row = std::floor(v);
      const double bu = fract(u + (int(row) % 2 ? 0.5 : 0.0)), bv = fract(v);
      // Both terms equal 16 times the distance in picture units (bu covers 1/4 of the width, bv
      // 1/8 of the height), so on a square picture the mortar lines are the same width in both
      // directions.
      const double edge = std::fmin(std::fmin(bu, 1 - bu) * 4.0, std::fmin(bv, 1 - bv) * 2.0);
      // Saturates at 1 once edge reaches 1/12, leaving a narrow slope down to zero in the joints.
      const double mortar = clamp01(edge * 12.0);
      f.at(x, y) = mortar * (0.75 + 0.25 * fbm(double(x) / w, double(y) / h, 16, 4, 0.5, 3969));
    }
  normalise(f);
  return f;
}

Field ridgeField(int w, int h) {
  Field f = fbmField(w, h, 5, 7, 0.55, 9257);
  // Folding around 0.5 turns mid values into ridge crests: 0.5 maps to 1, while 0 and 1 both map
  // to 0.
  for (double& v : f.values) v = 1.0 - std::fabs(2.0 * v - 1.0);
  normalise(f);
  return f;
}

Field cementField(int w, int h) {
  Field f = fbmField(w, h, 8, 8, 0.6, 1024);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.at(x, y) = f.at(x, y) * 0.85 + hashUnit(x, y, 55) * 0.15;  // sand grain
  normalise(f);
  return f;
}

const std::vector<RampStop> kRockRamp{{0.0, {0.18, 0.15, 0.13}}, {0.5, {0.45, 0.40, 0.35}}, {1.0, {0.80, 0.76, 0.70}}};
// The stops at kLakeLevel and 0.01 above it make a sharp step from dark lake colour to brown
// shore, matching the flattening in lakeField.
const std::vector<RampStop> kLakeRamp{{0.30, {0.03, 0.05, 0.08}}, {kLakeLevel, {0.10, 0.13, 0.16}},
                                      {kLakeLevel + 0.01, {0.45, 0.30, 0.15}}, {0.7, {0.75, 0.50, 0.25}},
                                      {1.0, {0.95, 0.85, 0.65}}};
const std::vector<RampStop> kScaleRamp{{0.0, {0.05, 0.15, 0.10}}, {0.6, {0.20, 0.45, 0.30}}, {1.0, {0.70, 0.85, 0.55}}};
const std::vector<RampStop> kBrickRamp{{0.0, {0.55, 0.53, 0.50}}, {0.2, {0.45, 0.20, 0.12}}, {1.0, {0.75, 0.35, 0.20}}};
const std::vector<RampStop> kRidgeRamp{{0.0, {0.10, 0.10, 0.20}}, {0.5, {0.30, 0.35, 0.55}}, {1.0, {0.85, 0.90, 1.00}}};

Image logoTexture(int w, int h) {
  Image image = paint(w, h, 3, [](int, int, double, double v) { return mix({0.12, 0.12, 0.14}, {0.02, 0.02, 0.03}, v); });
  // A cell of w / (kColumns + 2) leaves at least one cell of margin on each side; the block is
  // centred as kRows + 2 rows tall, with row kRows left blank and the last row holding the
  // underline drawn below.
  const int cell = w / (wordmark::kColumns + 2);
  const int left = (w - cell * wordmark::kColumns) / 2, top = (h - cell * (wordmark::kRows + 2)) / 2;
  drawWordmark(image, left, top, cell, kBrandOrange);
  for (int y = top + cell * (wordmark::kRows + 1); y < top + cell * (wordmark::kRows + 2); ++y)
    for (int x = left; x < left + cell * wordmark::kColumns; ++x) image.set(x, y, {0.85, 0.85, 0.85});
  return image;
}

Image kovaBackground(int w, int h) {
  return paint(w, h, 3, [](int x, int y, double u, double v) {
    // The glow is centred below the middle at v = 0.62; the base gradient reaches its outer colour
    // at r = 0.625, and the orange tint fades from a weight of 0.28 at the centre to zero at r =
    // 0.35.
    const double dx = u - 0.5, dy = v - 0.62, r = std::sqrt(dx * dx + dy * dy);
    Rgb c = mix({0.10, 0.05, 0.03}, {0.01, 0.01, 0.02}, clamp01(r * 1.6));
    c = mix(c, kBrandOrange, clamp01(0.35 - r) * 0.8);
    if (x % 64 == 0 || y % 64 == 0) c = mix(c, {0.3, 0.3, 0.35}, 0.35);  // faint grid
    return c;
  });
}

Image nebula(int w, int h, std::uint32_t seed, const std::vector<RampStop>& stops) {
  return paint(w, h, 3, [&](int x, int y, double u, double v) {
    // v is scaled by h/w so that features stay square on non-square pictures; (n - 0.3) * 1.8
    // stretches values from 0.3 to about 0.86 over the whole ramp.
    const double n = fbm(u, v * h / w, 3, 8, 0.55, seed);
    Rgb c = ramp(stops, clamp01((n - 0.3) * 1.8));
    // Pixels whose hash is a multiple of 1500 become white stars, which is about one pixel in
    // 1500.
    if (hash32(x, y, seed + 1) % 1500 == 0) c = {1, 1, 1};  // stars
    return c;
  });
}

Image horizon(int w, int h) {
  return paint(w, h, 3, [](int, int, double u, double v) {
    const double clouds = fbm(u, v * 0.5, 4, 7, 0.5, 1080);
    Rgb sky = ramp({{0.0, {0.05, 0.05, 0.20}}, {0.55, {0.55, 0.25, 0.35}}, {0.7, {0.95, 0.55, 0.20}}, {1.0, {0.15, 0.08, 0.05}}},
                   v);
    // Clouds appear only above v = 0.65 and only where the fbm value exceeds 0.55; their weight
    // reaches 0.9 at a value of 1.0.
    return mix(sky, {0.9, 0.8, 0.8}, clamp01((clouds - 0.55) * 2.0) * (v < 0.65 ? 1.0 : 0.0));
  });
}

Image flare(int w, int h) {
  return paint(w, h, 3, [](int, int, double u, double v) {
    const double dx = (u - 0.5) * 2.0, dy = (v - 0.5) * 2.0, r2 = dx * dx + dy * dy;
    // Subtracting 0.02 pulls the core's tail to zero near the edges: at r² = 1 it leaves about
    // 0.024 - 0.02 = 0.004, and the clamp below removes negative values further out.
    double glow = 1.0 / (1.0 + 40.0 * r2) - 0.02;
    // A streak falls to half strength at |dy| of about 0.016 and fades linearly to zero at the
    // left and right edges.
    glow += 0.5 / (1.0 + 4000.0 * dy * dy) * clamp01(1.0 - std::fabs(dx));  // horizontal streak
    glow += 0.3 / (1.0 + 4000.0 * dx * dx) * clamp01(1.0 - std::fabs(dy));
    const double g = clamp01(glow);
    return Rgb{g, g * 0.9, g * 0.75};
  });
}

Image brushedMetal(int w, int h) {
  return paint(w, h, 3, [](int x, int y, double u, double v) {
    double streak = 0.0;
    // Each row takes one hashed value per 64-pixel band of x, wrapped to 0..511 so the pattern
    // repeats every 512 pixels; averaging seven taps 11 pixels apart softens the band boundaries
    // into horizontal streaks.
    for (int k = -3; k <= 3; ++k) streak += hashUnit(std::uint32_t(((x + k * 11) % 512 + 512) % 512) / 64, y, 71);
    const double g = 0.45 + 0.12 * fbm(u, v, 4, 5, 0.5, 7) + 0.04 * streak / 7.0 + 0.05 * hashUnit(x, y, 72);
    return Rgb{g, g, g * 1.04};
  });
}

Image paintedRust(int w, int h) {
  const Field mask = fbmField(w, h, 6, 8, 0.55, 157);
  return paint(w, h, 3, [&](int x, int y, double, double) {
    const double m = mask.get(x, y), grain = hashUnit(x, y, 158) * 0.08;
    // Mask values above 0.55 become paint, shading to the lighter blue by 0.8; below that, m /
    // 0.55 spreads the rust over its whole ramp.
    if (m > 0.55) return mix({0.20, 0.35, 0.45}, {0.30, 0.45, 0.55}, clamp01((m - 0.55) * 4 + grain));
    return ramp({{0.0, {0.20, 0.08, 0.03}}, {0.5, {0.55, 0.25, 0.08}}, {1.0, {0.70, 0.40, 0.15}}}, clamp01(m / 0.55 + grain));
  });
}

Image tiles(int w, int h) {
  return paint(w, h, 3, [](int, int, double u, double v) {
    const double tu = fract(u * 8), tv = fract(v * 8);
    // Grout is the first 5% of each of the 8×8 tiles in u and v, so the lines lie along each
    // tile's left and top edges.
    const bool grout = tu < 0.05 || tv < 0.05;
    const double n = fbm(u, v, 8, 5, 0.5, 4009) * 0.25;
    if (grout) return Rgb{0.35 + n, 0.34 + n, 0.32 + n};
    const bool dark = (int(u * 8) + int(v * 8)) % 2 == 0;
    return dark ? Rgb{0.45 + n, 0.18 + n, 0.10 + n} : Rgb{0.80 + n * 0.5, 0.75 + n * 0.5, 0.65 + n * 0.5};
  });
}

Image waterNormals(int w, int h) {
  Field f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      f.at(x, y) = fbm(u, v, 4, 6, 0.45, 11) * 0.7 + cellular(u, v, 8, 12) * 0.3;
    }
  normalise(f);
  return heightToNormals(f, 6.0);
}

Image cobbles(int w, int h) {
  return paint(w, h, 3, [](int, int, double u, double v) {
    const double c = cellular(u, v, 12, 240), n = fbm(u, v, 12, 5, 0.5, 241);
    // Stone is at full strength where the cell distance is up to 0.125 and fades to the dark gap
    // colour by 0.75.
    const double stone = clamp01(1.2 - c * 1.6);
    return mix({0.15, 0.13, 0.10}, mix({0.45, 0.42, 0.38}, {0.62, 0.58, 0.52}, n), stone);
  });
}

Image rgbNoise(int w, int h) {
  return paint(w, h, 3, [](int, int, double u, double v) {
    return Rgb{fbm(u, v, 8, 6, 0.6, 31), fbm(u, v, 8, 6, 0.6, 32), fbm(u, v, 8, 6, 0.6, 33)};
  });
}

Image grass(int w, int h) {
  return paint(w, h, 3, [](int x, int y, double u, double v) {
    // y / 6 repeats each hash over six rows in a single column.
    const double blades = hashUnit(std::uint32_t(x), std::uint32_t(y / 6), 14);  // short vertical strokes
    const double n = fbm(u, v, 6, 5, 0.5, 15);
    return ramp({{0.0, {0.08, 0.20, 0.04}}, {0.6, {0.25, 0.50, 0.10}}, {1.0, {0.60, 0.75, 0.30}}}, clamp01(n * 0.6 + blades * 0.4));
  });
}

Image wood(int w, int h) {
  return paint(w, h, 3, [](int, int, double u, double v) {
    const double dx = u - 0.3, dy = (v - 0.5) * 0.2;
    // Rings are centred on (0.3, 0.5) with dy scaled by 0.2, so they stretch five times along v;
    // fbm adds up to 1.5 rings of wobble, and fract repeats the ramp 24 times per unit of
    // distance.
    const double rings = fract(std::sqrt(dx * dx + dy * dy) * 24.0 + fbm(u, v, 4, 4, 0.5, 1230) * 1.5);
    return ramp({{0.0, {0.35, 0.20, 0.08}}, {0.7, {0.60, 0.40, 0.20}}, {1.0, {0.40, 0.24, 0.10}}}, rings);
  });
}

using Recipe = std::function<Image(int w, int h)>;

const std::map<std::string, Recipe>& recipes() {
  // As a function-local static, the table is built on the first call and shared after that; two
  // keys map to paintedRust and so give identical pictures.
  static const std::map<std::string, Recipe> table{
      {"texture_kova_logo", logoTexture},
      {"texture_cement_cm", [](int w, int h) { return heightToGrey(cementField(w, h), 3); }},
      {"texture_cement_nm", [](int w, int h) { return heightToNormals(cementField(w, h), 4.0); }},
      {"texture_metal071", brushedMetal},
      {"texture_metal_paintyrusty_df_", paintedRust},
      {"texture_rust_oldrust_n_paint_df_", paintedRust},
      {"texture_4009_DIFFUSE", tiles},
      {"texture_WATER_NORMAL_01", waterNormals},
      {"texture_240_DIFFUSE", cobbles},
      {"noise_texture_0003", rgbNoise},
      {"texture_grass01", grass},
      {"texture_1230_DIFFUSE", wood},
      {"texture_kova_bkg_01", kovaBackground},
      {"texture_kova_quistle",
       [](int w, int h) {
         return nebula(w, h, 1200, {{0.0, {0.01, 0.0, 0.03}}, {0.5, {0.30, 0.05, 0.35}}, {1.0, {0.95, 0.60, 0.90}}});
       }},
      {"texture_kova_velmorin", horizon},
      {"texture_flare19", flare},
      {"texture_4373_BUMP", [](int w, int h) { return heightToGrey(rockField(w, h), 3); }},
      {"texture_4373_DIFFUSE", [](int w, int h) { return colourise(rockField(w, h), kRockRamp, 4374, 0.06); }},
      {"texture_4373_NORMAL", [](int w, int h) { return heightToNormals(rockField(w, h), 8.0); }},
      {"texture_METHANE_LAKES_DIFFUSE", [](int w, int h) { return colourise(lakeField(w, h), kLakeRamp, 2049, 0.03); }},
      {"texture_METHANE_LAKES_BUMP", [](int w, int h) { return heightToGrey(lakeField(w, h), 3); }},
      {"texture_METHANE_LAKES_NORMAL", [](int w, int h) { return heightToNormals(lakeField(w, h), 16.0); }},
      {"texture_10767_BUMP", [](int w, int h) { return heightToGrey(scaleField(w, h), 3); }},
      {"texture_10767_DIFFUSE", [](int w, int h) { return colourise(scaleField(w, h), kScaleRamp, 10768, 0.05); }},
      {"texture_10767_NORMAL", [](int w, int h) { return heightToNormals(scaleField(w, h), 6.0); }},
      {"texture_3969_BUMP", [](int w, int h) { return heightToGrey(brickField(w, h), 3); }},
      {"texture_3969_DIFFUSE", [](int w, int h) { return colourise(brickField(w, h), kBrickRamp, 3970, 0.08); }},
      {"texture_3969_NORMAL", [](int w, int h) { return heightToNormals(brickField(w, h), 6.0); }},
      {"texture_9257_BUMP", [](int w, int h) { return heightToGrey(ridgeField(w, h), 3); }},
      {"texture_9257_DIFFUSE", [](int w, int h) { return colourise(ridgeField(w, h), kRidgeRamp, 9258, 0.04); }},
      {"texture_9257_NORMAL", [](int w, int h) { return heightToNormals(ridgeField(w, h), 8.0); }},
  };
  return table;
}

// The tessellation scene's surface: rounded bumps whose height is also the
// colour map's red channel (the scene samples red as height).
Field tessHeight() {
  Field f(512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      const double u = x / 512.0, v = y / 512.0;
      // Rounded bumps: the inverted cell distance is smoothstepped on the next line to give soft
      // shoulders, then mixed 80/20 with fbm.
      const double c = clamp01(1.0 - cellular(u, v, 8, 3111) * 1.5);
      f.at(x, y) = c * c * (3 - 2 * c) * 0.8 + fbm(u, v, 8, 4, 0.5, 3112) * 0.2;
    }
  normalise(f);
  return f;
}

}  // namespace

void drawWordmark(Image& image, int left, int top, int cell, Rgb colour) {
  for (int row = 0; row < wordmark::kRows; ++row)
    for (int column = 0; column < wordmark::kColumns; ++column) {
      if (!wordmark::filled(column, row)) continue;
      for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
          const int px = left + column * cell + x, py = top + row * cell + y;
          // Pixels outside the image are skipped, so the wordmark may be placed partly off an
          // edge.
          if (px >= 0 && py >= 0 && px < image.width && py < image.height) image.set(px, py, colour);
        }
    }
}

Image dataLibraryPicture(const std::string& key, int width, int height, int channels) {
  const auto it = recipes().find(key);
  // Recipes receive the width and height but choose their own channel count; any mismatch in the
  // three is an error, and nothing is resampled.
  if (it == recipes().end()) throw std::runtime_error("no picture recipe for " + key);
  Image image = it->second(width, height);
  if (image.width != width || image.height != height || image.channels != channels)
    throw std::runtime_error("picture recipe of " + key + " gives the wrong size");
  return image;
}

Image furColourMap() {
  return paint(256, 256, 3, [](int, int, double u, double v) {
    // A diagonal gradient from orange at the top left to dark rust at the bottom right, weighted
    // by (u + v) / 2.
    return mix({0.95, 0.45, 0.10}, {0.55, 0.15, 0.05}, clamp01(u * 0.5 + v * 0.5));
  });
}

Image tessBackgroundMap() {
  return paint(512, 512, 3, [](int, int, double u, double v) {
    // Orange lines take the first 4% of each of 8 cells in u and v, over dark grey with faint fbm
    // variation.
    const bool line = fract(u * 8) < 0.04 || fract(v * 8) < 0.04;
    const double n = fbm(u, v, 8, 4, 0.5, 3113) * 0.15;
    return line ? Rgb{0.95, 0.40, 0.05} : Rgb{0.08 + n, 0.08 + n, 0.10 + n};
  });
}

Image tessSurfaceColourMap() {
  // The red channel is the height itself, and green and blue are derived from it.
  const Field h = tessHeight();
  return paint(512, 512, 3, [&](int x, int y, double, double) {
    const double t = h.get(x, y);
    return Rgb{t, t * 0.45 + 0.1, t * 0.2 + 0.05};
  });
}

// Recomputes tessHeight, so the normals match the colour map's red channel exactly.
Image tessSurfaceNormalMap() { return heightToNormals(tessHeight(), 8.0); }

// CPU pictures of the asset generator and their encoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  double r, g, b;  // 0..1
};

// 8-bit picture, rows top first, tightly packed.
struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  Bytes pixels;

  Image() = default;
  Image(int w, int h, int c) : width(w), height(h), channels(c), pixels(std::size_t(w) * h * c, 0) {}
  void set(int x, int y, Rgb colour);
  void setGrey(int x, int y, double value);
  std::uint8_t* at(int x, int y) { return &pixels[(std::size_t(y) * width + x) * channels]; }
};

// A scalar field of one value per pixel, 0..1 by convention.
struct Field {
  int width = 0;
  int height = 0;
  std::vector<double> values;

  Field(int w, int h) : width(w), height(h), values(std::size_t(w) * h, 0.0) {}
  double& at(int x, int y) { return values[std::size_t(y) * width + x]; }
  double get(int x, int y) const;  // wraps around the edges
};

std::uint8_t toByte(double value);
Rgb mix(Rgb a, Rgb b, double t);
// Piecewise-linear colour ramp; stops sorted by position.
struct RampStop {
  double at;
  Rgb colour;
};
Rgb ramp(const std::vector<RampStop>& stops, double t);

// Grey picture of a height field, in three channels (the bump maps).
Image heightToGrey(const Field& height, int channels);
// Tangent-space normal map of a tiling height field (z up, encoded n*0.5+0.5).
Image heightToNormals(const Field& height, double strength);

// RGB pictures through stb_image_write; one-channel pictures through
// libjpeg, because stb_image_write always writes three components.
Bytes encodeJpeg(const Image& image, int quality);
Bytes encodeBmp(const Image& image);  // 24-bit, as windres expects for bitmaps

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

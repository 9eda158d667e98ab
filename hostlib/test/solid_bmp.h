// A one-colour 24-bit BMP file, for the pictures the test host and the
// tests load as textures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kova_host {

// Writes a width x height picture of (r, g, b); false when the file cannot
// be written.
inline bool write_solid_bmp(const std::string& path, int width, int height, std::uint8_t r,
                            std::uint8_t g, std::uint8_t b) {
  const int row = (width * 3 + 3) / 4 * 4;
  const int size = 54 + row * height;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size), 0);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, static_cast<std::uint32_t>(row * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &file[54 + y * row + x * 3];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace kova_host

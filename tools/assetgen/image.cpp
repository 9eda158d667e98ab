#include "image.h"

#include <stb/stb_image_write.h>

#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

void Image::set(int x, int y, Rgb colour) {
  std::uint8_t* p = at(x, y);
  p[0] = toByte(colour.r);
  if (channels >= 3) {
    p[1] = toByte(colour.g);
    p[2] = toByte(colour.b);
  }
  if (channels == 4) p[3] = 255;
}

void Image::setGrey(int x, int y, double value) { set(x, y, Rgb{value, value, value}); }

double Field::get(int x, int y) const {
  x = ((x % width) + width) % width;
  y = ((y % height) + height) % height;
  return values[std::size_t(y) * width + x];
}

std::uint8_t toByte(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 1.0) return 255;
  return std::uint8_t(value * 255.0 + 0.5);
}

Rgb mix(Rgb a, Rgb b, double t) {
  return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb ramp(const std::vector<RampStop>& stops, double t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const double span = stops[i].at - stops[i - 1].at;
      return mix(stops[i - 1].colour, stops[i].colour, span > 0 ? (t - stops[i - 1].at) / span : 1.0);
    }
  }
  return stops.back().colour;
}

Image heightToGrey(const Field& height, int channels) {
  Image image(height.width, height.height, channels);
  for (int y = 0; y < height.height; ++y)
    for (int x = 0; x < height.width; ++x) image.setGrey(x, y, height.get(x, y));
  return image;
}

Image heightToNormals(const Field& height, double strength) {
  Image image(height.width, height.height, 3);
  for (int y = 0; y < height.height; ++y) {
    for (int x = 0; x < height.width; ++x) {
      // NOTE: rows run top first while v grows upwards, hence the sign of dy.
      const double dx = (height.get(x + 1, y) - height.get(x - 1, y)) * 0.5 * strength;
      const double dy = (height.get(x, y - 1) - height.get(x, y + 1)) * 0.5 * strength;
      const double length = std::sqrt(dx * dx + dy * dy + 1.0);
      image.set(x, y, Rgb{(-dx / length) * 0.5 + 0.5, (-dy / length) * 0.5 + 0.5, (1.0 / length) * 0.5 + 0.5});
    }
  }
  return image;
}

static void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

namespace {

[[noreturn]] void jpegFailed(j_common_ptr) { throw std::runtime_error("libjpeg: encoding failed"); }

Bytes encodeGreyJpeg(const Image& image, int quality) {
  // NOTE: the plain C code paths and the exact integer DCT, so every
  // machine writes the same bytes whatever SIMD its processor offers.
  setenv("JSIMD_FORCENONE", "1", 1);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  error.error_exit = jpegFailed;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(image.width);
  cinfo.image_height = JDIMENSION(image.height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&image.pixels[std::size_t(cinfo.next_scanline) * image.width]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace

Bytes encodeJpeg(const Image& image, int quality) {
  if (image.channels == 1) return encodeGreyJpeg(image, quality);
  Bytes out;
  if (!stbi_write_jpg_to_func(appendBytes, &out, image.width, image.height, image.channels, image.pixels.data(),
                              quality))
    throw std::runtime_error("JPEG encoding failed");
  return out;
}

Bytes encodeBmp(const Image& image) {
  Bytes out;
  if (image.channels != 3 ||
      !stbi_write_bmp_to_func(appendBytes, &out, image.width, image.height, 3, image.pixels.data()))
    throw std::runtime_error("BMP encoding failed");
  return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  Bytes out;
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return out;
}

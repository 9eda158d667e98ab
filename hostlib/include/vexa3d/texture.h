// Images in memory, textures and the texture manager. TextureData is read in
// place by plug-ins: the OpenGL names at bytes 592 and 596 are part of the
// interface.
#pragma once

#include <cstddef>

#include "vexa3d/api.h"
#include "vexa3d/node.h"

namespace vexa3d {

enum PIXEL_FORMAT {
  PIXEL_FORMAT_UNKNOWN = 0,
  PIXEL_FORMAT_R_U8 = 1,     // one 8-bit channel
  PIXEL_FORMAT_RGB_U8 = 2,   // three 8-bit channels
  PIXEL_FORMAT_RGBA_U8 = 3,  // four 8-bit channels, R first
};

// Bytes per pixel of a PIXEL_FORMAT; 0 for an unknown one.
VEXA3D_API int pixel_format_size(int pixel_format);

// Pixels in memory, rows bottom first, tightly packed; pixel (x, y) of layer
// z at ((z * height + y) * width + x) * pixel size.
class VEXA3D_API Image {
 public:
  Image();
  ~Image();
  // False (and no pixels) for a zero or too large size or unknown format.
  bool create(u32 width, u32 height, u32 depth, int pixel_format, bool clear);
  void destroy();
  // Every pixel's channels from (r, g, b, a), as many as the format has.
  void fill_color_rgba_u8(u8 r, u8 g, u8 b, u8 a);
  u8* get_u8_ptr() { return m_pixels; }
  const u8* get_u8_ptr() const { return m_pixels; }
  u32 get_width() const { return m_width; }
  u32 get_height() const { return m_height; }
  u32 get_depth() const { return m_depth; }
  int get_pixel_format() const { return m_format; }
  u64 get_size_bytes() const;

 private:
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  u8* m_pixels;
  u32 m_width, m_height, m_depth;
  int m_format;
};

struct TextureData {
  u32 width;              // 0
  u32 height;             // 4
  u32 depth;              // 8
  u32 pixel_format;       // 12: PIXEL_FORMAT
  u32 gl_target;          // 16: GL_TEXTURE_2D
  u32 mipmaps;            // 20: non-zero when the texture has a mipmap chain
  float anisotropy;       // 24
  u32 reserved_28;        // 28
  char source[512];       // 32: file it was loaded from, or ""
  u8 reserved_544[48];    // 544
  u32 gl_texture;         // 592: OpenGL texture name, 0 before the upload
  u32 gl_pbo;             // 596: OpenGL pixel-buffer name, 0 = none
  u32 reserved_600[2];    // 600
};

static_assert(offsetof(TextureData, gl_texture) == 592, "texture record layout");
static_assert(offsetof(TextureData, gl_pbo) == 596, "texture record layout");

class VEXA3D_API Texture : public Node {
 public:
  Texture();
  ~Texture() override;
  int get_type() const override;
  void release_gpu_resources(Renderer* renderer) override;

  Image* get_image_ptr() { return &m_image; }
  TextureData* get_data_ptr() { return &m_data; }
  // Anisotropic filtering level, clamped to what the context allows; needs
  // the uploaded texture.
  bool set_anisotropy(Renderer* renderer, float level);
  // Binds the texture to texture unit `unit`.
  bool bind(Renderer* renderer, int unit);
  void unbind(Renderer* renderer, int unit);
  // Makes a pixel buffer of the texture's size (for writers such as OpenCL)
  // and records its name in TextureData::gl_pbo.
  bool create_pixel_buffer(Renderer* renderer);

 private:
  Image m_image;
  TextureData m_data;
};

// The one texture manager of the process.
class VEXA3D_API TextureMgr {
 public:
  static TextureMgr* get();
  // An empty texture (no image, not uploaded).
  Texture* create_texture();
  // A texture whose image is read from an image file (PNG, JPEG, BMP, TGA)
  // and converted to pixel_format; null when unreadable. Not uploaded yet.
  Texture* create_texture_2d_from_file(const char* path, bool mipmaps, int pixel_format);
  // Creates or refreshes the OpenGL texture from the image; flags 0.
  bool upload_to_renderer(Renderer* renderer, Texture* texture, int flags);
  // Frees the OpenGL texture (when a renderer is given) and the texture.
  void release_texture(Renderer* renderer, Texture* texture, void* reserved);

 private:
  TextureMgr() {}
};

}  // namespace vexa3d

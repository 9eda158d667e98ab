/*
 * Builds CPU-side images and turns them into OpenGL 2D textures. An Image owns a malloc'd block of
 * width*height*depth pixels in one of three 8-bit formats, capped in total bytes.
 * create_texture_2d_from_file decodes a file to RGBA and copies each pixel's leading bytes into a
 * new Texture's Image. upload_to_renderer then creates or reuses the GL texture, sends the image
 * and records its size and format in the TextureData. The Texture methods bind, configure and free
 * GL objects and assume a current context.
 */
#include "vexa3d/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gl_state.h"
#include "vexa3d/log_mgr.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

namespace image_file {
// load_rgba returns 4 bytes per pixel, and its result must be released with free_pixels.
unsigned char* load_rgba(const char* path, int* width, int* height);
void free_pixels(unsigned char* pixels);
}  // namespace image_file

namespace {
// Largest image accepted: 16384 x 16384 pixels in one layer.
const u64 kMaxImageBytes = 16384ull * 16384ull * 4ull;
}  // namespace

// Bytes per pixel. A result of 0 marks an unsupported format, and create and the file loader treat
// it as a rejection.
int pixel_format_size(int pixel_format) {
  switch (pixel_format) {
    case PIXEL_FORMAT_R_U8: return 1;
    case PIXEL_FORMAT_RGB_U8: return 3;
    case PIXEL_FORMAT_RGBA_U8: return 4;
    default: return 0;
  }
}

Image::Image() : m_pixels(nullptr), m_width(0), m_height(0), m_depth(0), m_format(0) {}
Image::~Image() { destroy(); }

// Frees old pixels first, so a failed create leaves an empty image. The byte count is computed in
// 64 bits before the cap is checked: 1024x1024x1 RGB is 3,145,728 bytes, while 16384x16384x2 RGBA
// exceeds the cap and fails. clear picks zeroed memory over uninitialised memory.
bool Image::create(u32 width, u32 height, u32 depth, int pixel_format, bool clear) {
  destroy();
  const int size = pixel_format_size(pixel_format);
  if (width == 0 || height == 0 || depth == 0 || size == 0) return false;
  const u64 bytes = static_cast<u64>(width) * height * depth * static_cast<u64>(size);
  if (bytes > kMaxImageBytes) return false;
  m_pixels = static_cast<u8*>(clear ? std::calloc(static_cast<std::size_t>(bytes), 1)
                                    : std::malloc(static_cast<std::size_t>(bytes)));
  if (m_pixels == nullptr) return false;
  m_width = width;
  m_height = height;
  m_depth = depth;
  m_format = pixel_format;
  return true;
}

void Image::destroy() {
  std::free(m_pixels);
  m_pixels = nullptr;
  m_width = m_height = m_depth = 0;
  m_format = 0;
}

// Copies the first size bytes of the RGBA value into every pixel of every layer, so an RGB image
// ignores a and an R image keeps only r.
void Image::fill_color_rgba_u8(u8 r, u8 g, u8 b, u8 a) {
  const int size = pixel_format_size(m_format);
  if (m_pixels == nullptr || size == 0) return;
  const u8 rgba[4] = {r, g, b, a};
  const u64 count = static_cast<u64>(m_width) * m_height * m_depth;
  for (u64 i = 0; i < count; ++i) std::memcpy(m_pixels + i * size, rgba, static_cast<std::size_t>(size));
}

u64 Image::get_size_bytes() const {
  return static_cast<u64>(m_width) * m_height * m_depth * static_cast<u64>(pixel_format_size(m_format));
}

// Zeroing means no GL texture or pixel buffer yet. The target is then set to 2D and anisotropy to
// 1, meaning none.
Texture::Texture() {
  std::memset(&m_data, 0, sizeof(m_data));
  m_data.gl_target = GL_TEXTURE_2D;
  m_data.anisotropy = 1.0f;
}

Texture::~Texture() {}
int Texture::get_type() const { return NODE_TYPE_TEXTURE; }

// Deletes only objects that exist and zeroes their handles, so a second call does nothing. The CPU
// image is left untouched.
void Texture::release_gpu_resources(Renderer*) {
  if (m_data.gl_pbo != 0) glDeleteBuffers(1, &m_data.gl_pbo);
  if (m_data.gl_texture != 0) glDeleteTextures(1, &m_data.gl_texture);
  m_data.gl_pbo = 0;
  m_data.gl_texture = 0;
}

// Needs a created texture and the anisotropic-filtering extension. The level is clamped to
// 1..driver maximum, so 32 on a driver reporting 16 becomes 16, and the clamped value is stored.
// The texture is left bound on the active unit.
bool Texture::set_anisotropy(Renderer*, float level) {
  if (m_data.gl_texture == 0 || !GLEW_EXT_texture_filter_anisotropic) return false;
  GLfloat max_level = 1.0f;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_level);
  if (level < 1.0f) level = 1.0f;
  if (level > max_level) level = max_level;
  glBindTexture(GL_TEXTURE_2D, m_data.gl_texture);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
  m_data.anisotropy = level;
  return true;
}

// Accepts units 0..31. Unit 0 is made active again afterwards, so code that assumes unit 0 is not
// disturbed.
bool Texture::bind(Renderer*, int unit) {
  if (m_data.gl_texture == 0 || unit < 0 || unit >= 32) return false;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, m_data.gl_texture);
  glActiveTexture(GL_TEXTURE0);
  return true;
}

void Texture::unbind(Renderer*, int unit) {
  if (unit < 0 || unit >= 32) return;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// Allocates a stream pixel buffer the size of the CPU image with no initial data. Calling again
// reallocates the same buffer at the current image size. Fails when the image is empty.
bool Texture::create_pixel_buffer(Renderer*) {
  const u64 bytes = m_image.get_size_bytes();
  if (bytes == 0) return false;
  if (m_data.gl_pbo == 0) glGenBuffers(1, &m_data.gl_pbo);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_data.gl_pbo);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  return m_data.gl_pbo != 0;
}

TextureMgr* TextureMgr::get() {
  // One instance per process, built on the first call.
  static TextureMgr instance;
  return &instance;
}

Texture* TextureMgr::create_texture() { return new Texture(); }

// The decoder always returns 4 channels, rows bottom first. The copy keeps the first size bytes of
// each pixel: RGB_U8 drops alpha and R_U8 keeps only red. On failure the decoded pixels are freed
// and the texture is released.
Texture* TextureMgr::create_texture_2d_from_file(const char* path, bool mipmaps, int pixel_format) {
  if (path == nullptr || pixel_format_size(pixel_format) == 0) return nullptr;
  int width = 0, height = 0;
  unsigned char* rgba = image_file::load_rgba(path, &width, &height);
  if (rgba == nullptr) {
    LogMgr::get()->tracef_error("TextureMgr: cannot read image file %s", path);
    return nullptr;
  }
  Texture* texture = new Texture();
  Image* image = texture != nullptr ? texture->get_image_ptr() : nullptr;
  if (image == nullptr ||
      !image->create(static_cast<u32>(width), static_cast<u32>(height), 1, pixel_format, false)) {
    image_file::free_pixels(rgba);
    if (texture != nullptr) texture->release(nullptr, nullptr);
    return nullptr;
  }
  const int size = pixel_format_size(pixel_format);
  const u64 count = static_cast<u64>(width) * static_cast<u64>(height);
  u8* out = image->get_u8_ptr();
  for (u64 i = 0; i < count; ++i) std::memcpy(out + i * size, rgba + i * 4, static_cast<std::size_t>(size));
  image_file::free_pixels(rgba);
  TextureData* data = texture->get_data_ptr();
  data->mipmaps = mipmaps ? 1 : 0;
  std::snprintf(data->source, sizeof(data->source), "%s", path);
  return texture;
}

// Needs image pixels and a format the GL mapping knows. An existing GL texture name is reused, so
// uploading again replaces level 0. Filtering is linear, becoming trilinear when mipmaps were
// requested, and both axes wrap with repeat.
bool TextureMgr::upload_to_renderer(Renderer*, Texture* texture, int) {
  if (texture == nullptr) return false;
  Image* image = texture->get_image_ptr();
  GLenum format = GL_RGBA, internal_format = GL_RGBA8;
  if (image->get_u8_ptr() == nullptr ||
      !gl::pixel_format_gl(image->get_pixel_format(), &format, &internal_format)) {
    return false;
  }
  TextureData* data = texture->get_data_ptr();
  // Drains pending errors so the final check reflects only this upload.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (data->gl_texture == 0) glGenTextures(1, &data->gl_texture);
  glBindTexture(GL_TEXTURE_2D, data->gl_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format),
               static_cast<GLsizei>(image->get_width()), static_cast<GLsizei>(image->get_height()),
               0, format, GL_UNSIGNED_BYTE, image->get_u8_ptr());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  data->mipmaps != 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (data->mipmaps != 0) glGenerateMipmap(GL_TEXTURE_2D);
  data->width = image->get_width();
  data->height = image->get_height();
  data->depth = image->get_depth();
  data->pixel_format = static_cast<u32>(image->get_pixel_format());
  return glGetError() == GL_NO_ERROR;
}

void TextureMgr::release_texture(Renderer* renderer, Texture* texture, void*) {
  if (texture != nullptr) texture->release(renderer, nullptr);
}

}  // namespace vexa3d

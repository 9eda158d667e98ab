/*
 * Keeps a CPU-side pixel image, in an RGB or an RGBA buffer, together with one OpenGL texture
 * name, and moves pixels between files, memory, the framebuffer and the GL. Loading reads a file
 * whole, checks it, decodes it with stb_image to 3 bytes a pixel and flips it so the first row is
 * the bottom one, as glTexImage2D expects. Every pixel buffer comes from
 * g_texture_memory.allocate, which tests can swap, and is released with delete[]. createTexture
 * uploads whichever buffer is present, preferring RGB; destroy, also run by the destructor,
 * deletes the texture and both buffers.
 */
#include "glframework/texture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <stb/stb_image.h>

#include "glframework/image_guards.h"
#include "glframework/trelm_gl.h"
#include "glframework/trelm_log.h"

namespace {

unsigned char* heapAllocate(size_t bytes) { return new (std::nothrow) unsigned char[bytes]; }

// Bytes of a width x height buffer of `channels` bytes a pixel; false when
// one block cannot hold that many. NOTE: in size_t a 32-bit build would
// wrap 99999999 x 600 RGB pixels round to a buffer far too small.
bool bufferBytes(unsigned int width, unsigned int height, unsigned int channels, size_t* bytes) {
  const size_t limit = static_cast<size_t>(PTRDIFF_MAX);
  // Dividing the limit instead of multiplying the sizes detects overflow without causing it; a
  // width of 0 skips the test and gives 0 bytes.
  if (width != 0 && height > limit / channels / width) return false;
  *bytes = static_cast<size_t>(width) * height * channels;
  return true;
}

// Truncates: 1.0 gives 255 and 0.5 gives 127 (127.5 cut down).
unsigned char toByte(float component) { return static_cast<unsigned char>(component * 255.0f); }

void fillPixels(unsigned char* data, size_t pixels, const unsigned char* color, int channels) {
  for (size_t p = 0; p < pixels; ++p) std::memcpy(data + p * channels, color, channels);
}

// Decoded images beyond this size are refused before stb_image allocates.
bool acceptableImageSize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Three bytes a pixel, as every image is decoded to RGB; the 64-bit product cannot wrap for any
  // two positive ints.
  const unsigned long long bytes = 3ull * static_cast<unsigned>(width) * static_cast<unsigned>(height);
  return bytes <= kTrelmMaxImageBytes;
}

// The whole file, at most kTrelmMaxImageBytes; false when it cannot be read.
bool readImageFile(const char* path, std::unique_ptr<unsigned char[]>* bytes, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  // A failed ftell leaves -1 and an empty file gives 0, so both are refused, as are files larger
  // than the limit.
  bool read = length > 0 && static_cast<unsigned long>(length) <= kTrelmMaxImageBytes &&
              fseek(file, 0, SEEK_SET) == 0;
  if (read) {
    bytes->reset(new (std::nothrow) unsigned char[length]);
    read = *bytes && fread(bytes->get(), 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
  }
  fclose(file);
  *size = read ? static_cast<size_t>(length) : 0;
  return read;
}

}  // namespace

const TextureMemory kTextureHeapMemory = {heapAllocate};
TextureMemory g_texture_memory = {heapAllocate};

GLint Trelm_RowAlignment(unsigned int width) {
  // Largest of 4, 2 and 1 dividing the width; rows of 3 or 4 bytes a pixel are then a whole
  // multiple of it, so tightly packed rows match the GL row alignment. Width 6 gives 2 (18-byte
  // RGB rows), width 7 gives 1.
  if (width % 4 == 0) return 4;
  if (width % 2 == 0) return 2;
  return 1;
}

cTexture::cTexture()
    : m_width(0),
      m_height(0),
      m_format(GL_BGRA_EXT),
      m_internal_format(GL_RGBA),
      m_rgb_data(nullptr),
      m_rgba_data(nullptr),
      m_texture_id(0) {}

cTexture::~cTexture() { destroy(); }

bool cTexture::replaceBuffer(unsigned char** buffer, unsigned int width, unsigned int height,
                             int channels, GLenum format) {
  size_t bytes = 0;
  unsigned char* fresh =
      bufferBytes(width, height, channels, &bytes) ? g_texture_memory.allocate(bytes) : nullptr;
  if (!fresh) {
    g_trelm_log.log("OpenGL - texture buffer allocation failed (%ux%u, %d bytes a pixel)", width,
                    height, channels);
    return false;
  }
  std::memset(fresh, 0, bytes);
  // Blocks from the allocator are released with delete[], so any allocator put into
  // g_texture_memory must return blocks that delete[] can free.
  delete[] *buffer;
  *buffer = fresh;
  // Width, height and format are shared by both buffers and describe the one replaced last.
  m_width = width;
  m_height = height;
  m_format = format;
  return true;
}

bool cTexture::allocRGB(unsigned int width, unsigned int height) {
  return replaceBuffer(&m_rgb_data, width, height, 3, GL_RGB);
}

bool cTexture::allocRGBA(unsigned int width, unsigned int height) {
  return replaceBuffer(&m_rgba_data, width, height, 4, GL_RGBA);
}

bool cTexture::fillRGB(float r, float g, float b) {
  if (!m_rgb_data) return false;
  const unsigned char color[3] = {toByte(r), toByte(g), toByte(b)};
  fillPixels(m_rgb_data, static_cast<size_t>(m_width) * m_height, color, 3);
  return true;
}

bool cTexture::fillRGBA(float r, float g, float b, float a) {
  if (!m_rgba_data) return false;
  const unsigned char color[4] = {toByte(r), toByte(g), toByte(b), toByte(a)};
  fillPixels(m_rgba_data, static_cast<size_t>(m_width) * m_height, color, 4);
  return true;
}

bool cTexture::flipVertically() {
  if (!m_rgb_data) return false;
  const size_t row = static_cast<size_t>(m_width) * 3;
  // Swaps row r with its mirror; with an odd height the middle row stays put, so height 3 swaps
  // only rows 0 and 2.
  for (unsigned int r = 0; r < m_height / 2; ++r) {
    unsigned char* top = m_rgb_data + r * row;
    unsigned char* bottom = m_rgb_data + (m_height - 1 - r) * row;
    std::swap_ranges(top, top + row, bottom);
  }
  return true;
}

bool cTexture::createTexture(bool mipmaps, bool linear, float anisotropy) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (m_width > static_cast<unsigned int>(max_size) ||
      m_height > static_cast<unsigned int>(max_size)) {
    g_trelm_log.log("OpenGL - texture loading failed (texture size must be <= %dx%d)", max_size,
                    max_size);
    return false;
  }
  glGenTextures(1, &m_texture_id);
  glBindTexture(GL_TEXTURE_2D, m_texture_id);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  glPixelStorei(GL_UNPACK_ALIGNMENT, Trelm_RowAlignment(m_width));
  // RGB data wins when both buffers exist; with neither, the texture gets a name and filters but
  // no image.
  if (m_rgb_data) {
    glTexImage2D(GL_TEXTURE_2D, 0, m_internal_format, m_width, m_height, 0, m_format,
                 GL_UNSIGNED_BYTE, m_rgb_data);
  } else if (m_rgba_data) {
    glTexImage2D(GL_TEXTURE_2D, 0, 4, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 m_rgba_data);
  }
  // NOTE: without glGenerateMipmap (a driver below its level) a mipmap
  // filter would leave the texture incomplete; plain filters keep it usable.
  if (mipmaps && glGenerateMipmap) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  }
  return true;
}

bool cTexture::readBackBuffer() {
  if (!m_rgb_data) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads the framebuffer from its lower-left corner in BGR order into the RGB buffer, with no row
  // padding, and leaves m_format unchanged.
  glReadPixels(0, 0, m_width, m_height, GL_BGR_EXT, GL_UNSIGNED_BYTE, m_rgb_data);
  return true;
}

bool cTexture::readTexture() {
  if (!m_rgb_data) return false;
  glBindTexture(GL_TEXTURE_2D, m_texture_id);
  // NOTE: the GL writes the whole level; a level of another size than the
  // buffer would be written past its end.
  GLint width = 0;
  GLint height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  if (static_cast<unsigned int>(width) != m_width ||
      static_cast<unsigned int>(height) != m_height) {
    return false;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, m_rgb_data);
  return true;
}

bool cTexture::adoptDecoded(const unsigned char* pixels, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  unsigned char* buffer = g_texture_memory.allocate(bytes);
  if (!buffer) return false;
  std::memcpy(buffer, pixels, bytes);
  delete[] m_rgb_data;
  m_rgb_data = buffer;
  m_width = width;
  m_height = height;
  m_format = GL_RGB;
  // stb_image returns the top row first while OpenGL takes the bottom row first, so the rows are
  // flipped.
  return flipVertically();
}

// NOTE: the file is read whole and decoded from memory, so that the checks
// of image_guards.h see the bytes the decoder gets.
bool cTexture::loadFromFile(const char* path) {
  if (!path) return false;
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
  return readImageFile(path, &bytes, &size) && loadFromMemory(bytes.get(), size);
}

bool cTexture::loadFromMemory(const unsigned char* data, size_t size) {
  // The decoder takes an int length, so sizes above 0x7FFFFFFF are refused.
  if (!data || size == 0 || size > 0x7FFFFFFF) return false;
  if (!Trelm_DecoderTakesImage(data, size)) return false;
  const int length = static_cast<int>(size);
  int width = 0;
  int height = 0;
  int components = 0;
  // Reads only the header, so oversized images are refused before any pixel memory is allocated.
  if (!stbi_info_from_memory(data, length, &width, &height, &components) ||
      !acceptableImageSize(width, height)) {
    return false;
  }
  // Asking for 3 components converts grey, grey-alpha and RGBA images to RGB as well.
  unsigned char* pixels = stbi_load_from_memory(data, length, &width, &height, &components, 3);
  if (!pixels) return false;
  const bool ok = adoptDecoded(pixels, width, height);
  stbi_image_free(pixels);
  return ok;
}

bool cTexture::deleteTexture() {
  if (m_texture_id) glDeleteTextures(1, &m_texture_id);
  // Resetting to 0 means a second call deletes nothing.
  m_texture_id = 0;
  return true;
}

bool cTexture::freeData() {
  delete[] m_rgb_data;
  delete[] m_rgba_data;
  m_rgb_data = nullptr;
  m_rgba_data = nullptr;
  m_width = 0;
  m_height = 0;
  return true;
}

bool cTexture::destroy() {
  deleteTexture();
  freeData();
  return true;
}

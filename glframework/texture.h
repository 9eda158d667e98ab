// A 2D image with CPU-side RGB and RGBA buffers (rows bottom first, tightly
// packed) and the OpenGL texture made from them.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <cstddef>

class cTexture {
 public:
  cTexture();
  ~cTexture();

  // Replace the RGB (RGBA) buffer by a zeroed one of width x height pixels.
  // False, with the texture unchanged, when the buffer cannot be had: its
  // byte count is past what the process can address, or the memory is not
  // there.
  bool allocRGB(unsigned int width, unsigned int height);
  bool allocRGBA(unsigned int width, unsigned int height);
  bool fillRGB(float r, float g, float b);
  bool fillRGBA(float r, float g, float b, float a);
  unsigned char* getRGBData() { return m_rgb_data; }
  unsigned char* getRGBAData() { return m_rgba_data; }
  bool flipVertically();

  bool createTexture(bool mipmaps, bool linear, float anisotropy);
  // Reads the current read buffer (the window's back buffer, or a bound
  // frame buffer) as BGR bytes into the RGB buffer.
  bool readBackBuffer();
  // Reads level 0 of m_texture_id as RGB bytes into the RGB buffer.
  bool readTexture();

  bool loadFromFile(const char* path);
  bool loadFromMemory(const unsigned char* data, size_t size);

  bool deleteTexture();
  bool freeData();
  bool destroy();

  unsigned int m_width;
  unsigned int m_height;
  GLenum m_format;           // format of the CPU data for the upload
  GLenum m_internal_format;  // asked for when RGB data is uploaded
  unsigned char* m_rgb_data;
  unsigned char* m_rgba_data;
  GLuint m_texture_id;

 private:
  bool replaceBuffer(unsigned char** buffer, unsigned int width, unsigned int height, int channels,
                     GLenum format);
  // Takes stb_image's top-row-first RGB pixels; false when the buffer
  // cannot be allocated.
  bool adoptDecoded(const unsigned char* pixels, int width, int height);
};

// Where the pixel buffers come from (textures, and the program's frame
// copies such as screenshots): a non-throwing new[] in the product; tests put
// in one that refuses, for a process whose memory has run out. Every block
// handed out is freed with delete[].
struct TextureMemory {
  unsigned char* (*allocate)(size_t bytes);  // null when the block cannot be had
};

extern TextureMemory g_texture_memory;
extern const TextureMemory kTextureHeapMemory;

// Pixel-store alignment that reads rows of `width` RGB pixels tightly.
GLint Trelm_RowAlignment(unsigned int width);

// Largest decoded image accepted, in bytes of RGB data, and largest image
// file read. NOTE: a 32-bit process rarely finds more than this in one piece.
const size_t kTrelmMaxImageBytes = 512u * 1024u * 1024u;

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
  void replaceBuffer(unsigned char** buffer, unsigned int width, unsigned int height, int channels,
                     GLenum format);
  // Takes stb_image's top-row-first RGB pixels; false when the buffer
  // cannot be allocated.
  bool adoptDecoded(const unsigned char* pixels, int width, int height);
};

// Pixel-store alignment that reads rows of `width` RGB pixels tightly.
GLint Trelm_RowAlignment(unsigned int width);

// Largest decoded image accepted, in bytes of RGB data. NOTE: a 32-bit
// process rarely finds more than this in one piece.
const size_t kTrelmMaxImageBytes = 512u * 1024u * 1024u;

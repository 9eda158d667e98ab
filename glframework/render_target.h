// An off-screen frame buffer with one RGB colour texture and a depth
// renderbuffer; the scanner reads the colour texture back.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include "glframework/texture.h"

class cRenderTarget {
 public:
  static const int kColorSlots = 4;

  cRenderTarget();
  ~cRenderTarget();

  // False for an incomplete frame buffer (the target may then be dropped
  // and the scene go on without it), and also when the colour texture's
  // buffer cannot be had: then nothing is made and outOfMemory() tells.
  bool create(int width, int height);
  bool outOfMemory() const { return m_out_of_memory; }
  void bind();
  void unbind();
  cTexture* getColorTexture(int index);
  bool readBack(int index, bool from_texture);
  void destroy();

  GLuint m_framebuffer;
  GLuint m_depth_renderbuffer;
  cTexture* m_color_textures[kColorSlots];
  int m_width;
  int m_height;
  bool m_bound;

 private:
  bool m_out_of_memory;  // the last create could not have its colour buffer
};

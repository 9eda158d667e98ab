#include "fake_gl.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstddef>

#include "glframework/trelm_gl.h"

namespace {

GLint g_unpack_alignment = 4;

// Sums the bytes so that the reads cannot be left out.
volatile unsigned g_pixel_sum = 0;

size_t bytesPerPixel(GLenum format) {
  switch (format) {
    case GL_RGBA:
    case GL_BGRA_EXT:
      return 4;
    default:
      return 3;
  }
}

}  // namespace

// NOTE: the entry-point table's slots beyond GL 1.1 are null, as with a
// driver below their level; only the one the texture code tests is defined.
PFNGLGENERATEMIPMAPPROC glGenerateMipmap_I = nullptr;

extern "C" {

void glGetIntegerv(GLenum name, GLint* value) {
  *value = name == GL_MAX_TEXTURE_SIZE ? kFakeMaxTextureSize : 0;
}

void glPixelStorei(GLenum name, GLint value) {
  if (name == GL_UNPACK_ALIGNMENT) g_unpack_alignment = value;
}

void glTexImage2D(GLenum, GLint, GLint, GLsizei width, GLsizei height, GLint, GLenum format, GLenum,
                  const void* pixels) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t row = static_cast<size_t>(width) * bytesPerPixel(format);
  const size_t alignment = static_cast<size_t>(g_unpack_alignment);
  const size_t stride = (row + alignment - 1) / alignment * alignment;
  const unsigned char* bytes = static_cast<const unsigned char*>(pixels);
  unsigned sum = 0;
  for (size_t r = 0; r < static_cast<size_t>(height); ++r)
    for (size_t b = 0; b < row; ++b) sum += bytes[r * stride + b];
  g_pixel_sum = g_pixel_sum + sum;
}

void glGenTextures(GLsizei count, GLuint* names) {
  for (GLsizei k = 0; k < count; ++k) names[k] = static_cast<GLuint>(k + 1);
}

void glBindTexture(GLenum, GLuint) {}
void glDeleteTextures(GLsizei, const GLuint*) {}
void glTexParameterf(GLenum, GLenum, GLfloat) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) {}
void glGetTexLevelParameteriv(GLenum, GLint, GLenum, GLint* value) { *value = 0; }
void glGetTexImage(GLenum, GLint, GLenum, GLenum, void*) {}

}  // extern "C"

/*
 * Translates engine codes to OpenGL enums and sets up client-side vertex arrays for one draw.
 * enable_arrays feeds each array both to the generic attribute of that name in the current
 * program, when the program uses it, and to the matching fixed-function array; disable_arrays
 * afterwards turns off every generic attribute and those fixed arrays. begin_object_draw binds an
 * object's program and hands its model matrix to the renderer.
 */
#include "gl_state.h"

#include "builtin_names.h"
#include "vexa3d/gpu_program.h"
#include "vexa3d/node.h"
#include "vexa3d/renderer.h"
#include "vexa3d/texture.h"

namespace vexa3d {
namespace gl {

GLenum blend_factor(int code) {
  switch (code) {
    case BLEND_FACTOR_ZERO: return GL_ZERO;
    case BLEND_FACTOR_ONE: return GL_ONE;
    case BLEND_FACTOR_SRC_ALPHA: return GL_SRC_ALPHA;
    case BLEND_FACTOR_DST_ALPHA: return GL_DST_ALPHA;
    case BLEND_FACTOR_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_FACTOR_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_FACTOR_DST_COLOR: return GL_DST_COLOR;
    case BLEND_FACTOR_ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_FACTOR_SRC_COLOR: return GL_SRC_COLOR;
    case BLEND_FACTOR_ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    // An unknown code becomes GL_ONE, which leaves that side of the blend unscaled instead of
    // failing.
    default: return GL_ONE;
  }
}

bool pixel_format_gl(int pixel_format, GLenum* format, GLenum* internal_format) {
  switch (pixel_format) {
    case PIXEL_FORMAT_R_U8: *format = GL_RED; *internal_format = GL_R8; return true;
    case PIXEL_FORMAT_RGB_U8: *format = GL_RGB; *internal_format = GL_RGB8; return true;
    case PIXEL_FORMAT_RGBA_U8: *format = GL_RGBA; *internal_format = GL_RGBA8; return true;
    // On false, *format and *internal_format are left unchanged.
    default: return false;
  }
}

namespace {

GLint attrib_location(const char* name) {
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  // Looked up by name in whichever program is current at each call; with no program it gives -1,
  // so only the fixed arrays are used.
  return program != 0 ? glGetAttribLocation(static_cast<GLuint>(program), name) : -1;
}

void generic(const char* name, int size, const float* data, GLsizei stride) {
  const GLint location = attrib_location(name);
  // A name the program does not declare or does not use gives -1 and is skipped.
  if (location < 0) return;
  if (data != nullptr) {
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, stride, data);
  } else {
    glDisableVertexAttribArray(static_cast<GLuint>(location));
  }
}

}  // namespace

void enable_arrays(const VertexArrays& a) {
  // position_size 3 gives stride 12 for packed vec3 positions; the other arrays always use 16-byte
  // vec4 strides.
  const GLsizei position_stride = static_cast<GLsizei>(a.position_size * sizeof(float));
  generic(builtin::kPosition, a.position_size, a.positions, position_stride);
  generic(builtin::kNormal, 3, a.normals, 16);
  generic(builtin::kColor, 4, a.colors, 16);
  generic(builtin::kTexCoord0, 2, a.texcoords, 16);
  // NOTE: the fixed-function arrays feed GLSL 1.20 programs (gl_Vertex ...)
  // and drawing without a program; a compatibility context has them.
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(a.position_size, GL_FLOAT, position_stride, a.positions);
  if (a.normals != nullptr) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 16, a.normals);
  }
  if (a.colors != nullptr) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 16, a.colors);
  }
  if (a.texcoords != nullptr) {
    // Texture coordinates go to unit 0, and the client active unit is set here rather than
    // assumed.
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 16, a.texcoords);
  }
}

GpuProgram* begin_object_draw(Renderer* renderer, Object* object) {
  GpuProgram* program = object->get_gpu_program();
  // A program that fails to bind is returned as null, so the caller proceeds as if the object had
  // none.
  if (program != nullptr && !program->bind(renderer)) program = nullptr;
  renderer->apply_object_matrices(object->get_model_matrix());
  return program;
}

void disable_arrays() {
  GLint max_attribs = 16;
  // Turns off every generic attribute slot the context reports, not only the four that
  // enable_arrays sets.
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &max_attribs);
  for (GLint i = 0; i < max_attribs; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glClientActiveTexture(GL_TEXTURE0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace gl
}  // namespace vexa3d

// OpenGL helpers shared by the library's drawing code (not exported).
#pragma once

#include <GL/glew.h>

#include "vexa3d/math.h"

namespace vexa3d {

class GpuProgram;
class Object;
class Renderer;

namespace gl {

// GL blend factor of a BLEND_FACTOR code; GL_ONE for an unknown code.
GLenum blend_factor(int code);

// GL format and type of a PIXEL_FORMAT; false for an unknown one.
bool pixel_format_gl(int pixel_format, GLenum* format, GLenum* internal_format);

// Client-side arrays of one draw, fed both to the generic attributes the
// current program asks for and to the fixed-function arrays.
struct VertexArrays {
  const float* positions = nullptr;  // 4 floats per vertex (or 3 with stride 12)
  int position_size = 4;
  const float* normals = nullptr;    // 4 floats per vertex
  const float* colors = nullptr;     // 4 floats per vertex
  const float* texcoords = nullptr;  // 4 floats per vertex, u, v used
};
void enable_arrays(const VertexArrays& arrays);
// Binds the object's program (when it has one) and hands its matrices over.
// Returns the program bound, or null.
GpuProgram* begin_object_draw(Renderer* renderer, Object* object);
void disable_arrays();

}  // namespace gl
}  // namespace vexa3d

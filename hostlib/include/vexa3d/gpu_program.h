// GPU programs (GLSL) and their manager. Programs get these inputs from the
// host when objects are drawn: attributes vexa3d_Position, vexa3d_Normal,
// vexa3d_Color, vexa3d_TexCoord0 and uniforms vexa3d_ModelViewProjectionMatrix,
// vexa3d_ModelViewMatrix, vexa3d_ViewMatrix, vexa3d_ProjectionMatrix; the
// fixed-function attributes and matrices are fed too, for GLSL 1.20 sources.
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/math.h"

namespace vexa3d {

// Attribute locations bound before linking.
enum VERTEX_ATTRIB {
  VERTEX_ATTRIB_POSITION = 0,
  VERTEX_ATTRIB_NORMAL = 2,
  VERTEX_ATTRIB_COLOR = 3,
  VERTEX_ATTRIB_TEXCOORD0 = 8,
};

class VEXA3D_API GpuProgram {
 public:
  // True when every given stage compiled and the program linked.
  bool is_valid() const { return m_valid; }
  // Compiler and linker messages, "" when there were none.
  const char* get_shader_error_messages() const;
  // Checks that the program can run in the current state and binds it.
  bool activate(Renderer* renderer);
  // Makes it the current program of OpenGL and of the renderer; false when
  // not valid.
  bool bind(Renderer* renderer);
  void unbind(Renderer* renderer);
  // Setters bind the program when it is not current; false when the
  // uniform does not exist.
  bool set_uniform_1i(Renderer* renderer, const char* name, int value);
  bool set_uniform_1f(Renderer* renderer, const char* name, float value);
  bool set_uniform_4f(Renderer* renderer, const char* name, float x, float y, float z, float w);
  bool set_uniform_matrix4(Renderer* renderer, const char* name, const mat4& value);
  u32 get_gl_program() const { return m_program; }
  int getid() const { return m_id; }

 private:
  friend class GpuProgramMgr;
  GpuProgram();
  ~GpuProgram();
  GpuProgram(const GpuProgram&) = delete;
  GpuProgram& operator=(const GpuProgram&) = delete;
  int uniform_location(Renderer* renderer, const char* name);
  u32 m_program;
  bool m_valid;
  int m_id;
  char* m_messages;
};

// The one program manager of the process (slot 3: release).
class VEXA3D_API GpuProgramMgr {
 public:
  static GpuProgramMgr* get();
  // Compiles the given stages (null = absent; a vertex and a pixel stage
  // are needed) and links them. Null when a stage is missing or OpenGL made
  // no program; an invalid program (compile errors) is returned for its
  // messages.
  virtual GpuProgram* create_gpu_program_from_shaders(Renderer* renderer, const char* vertex,
                                                      const char* pixel, const char* geometry,
                                                      const char* tess_control,
                                                      const char* tess_eval, const char* compute,
                                                      const char* reserved);  // 0
  virtual GpuProgram* create_gpu_program_from_files(Renderer* renderer, const char* vertex_path,
                                                    const char* pixel_path);  // 1
  virtual u64 get_num_gpu_programs() const;                                   // 2
  virtual void release_gpu_program(Renderer* renderer, GpuProgram* program, int flags);  // 3

 protected:
  GpuProgramMgr() {}
  ~GpuProgramMgr() {}
};

}  // namespace vexa3d

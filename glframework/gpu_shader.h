// One GLSL program object: vertex and pixel loaders with a step log, an
// indexed loader for all five stages, a link at first bind, uniforms by name.
#pragma once

#include <windows.h>
#include <GL/gl.h>

class cGpuShader {
 public:
  static const int kStageCount = 5;  // vertex, pixel, geometry, tess control, tess evaluation

  cGpuShader();
  ~cGpuShader();

  bool loadShaderFromMemory(int stage, const char* text, int length);
  bool loadVertexShaderFromMemory(const char* text, int length);
  bool loadPixelShaderFromMemory(const char* text, int length);

  bool bind();
  void unbind();

  int getAttribLocation(const char* name);
  void setUniform1i(const char* name, int value);
  void setUniform1f(const char* name, float value);
  void setUniform4f(const char* name, float x, float y, float z, float w);
  void setUniformMatrix4fv(const char* name, const float* matrix);

  const char* getInfoLog() const { return m_info_log; }
  void destroy();

  GLuint m_program_id;
  int m_linked;
  GLuint m_vertex_shader;
  int m_vertex_attached;
  GLuint m_pixel_shader;
  int m_pixel_attached;
  GLuint m_stage_shaders[kStageCount];
  char* m_stage_sources[kStageCount];
  char* m_vertex_source;
  int m_vertex_source_length;
  char* m_pixel_source;
  int m_pixel_source_length;
  char* m_info_log;

 private:
  void _release();
  void _printShaderInfoLog(int stage);
  void _printVertexShaderInfoLog();
  void _printPixelShaderInfoLog();
  void _printProgramInfoLog();

  // The vertex and pixel loaders differ only in these.
  struct ClassicLoader {
    const char* name;        // "cGpuShader::load...ShaderFromMemory", the log prefix
    GLenum type;
    const char* type_name;   // as the glCreateShader step line spells it
    const char* print_name;  // the info-log step named in the failure line
    void (cGpuShader::*print)();
    bool logs_program_id;
  };
  bool loadClassicShader(const ClassicLoader& loader, const char* text, int length,
                         GLuint* shader, int* attached, char** source, int* source_length);

  void readShaderInfoLog(GLuint shader, const char* header);
  void dropShader(GLuint* shader);
  int uniformLocation(const char* name);
};

// Type and message name of a stage of loadShaderFromMemory; false outside 0..4.
bool Trelm_ShaderStage(int stage, GLenum* type, const char** name);

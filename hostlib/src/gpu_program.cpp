/*
 * Builds, binds and frees GLSL programs. GpuProgramMgr compiles each stage given, binds the
 * built-in attribute names to fixed locations and links; once the program object and its wrapper
 * exist it returns the GpuProgram even when compiling or linking fails, marked invalid and
 * carrying the collected logs. bind, activate and the uniform setters do nothing for an invalid
 * program, and the setters bind the program first when it is not current. A process-wide counter
 * holds programs created minus programs released.
 */
#include "vexa3d/gpu_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <windows.h>

#include "builtin_names.h"
#include "gl_state.h"
#include "vexa3d/core.h"
#include "vexa3d/log_mgr.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

namespace {

// Atomic count of programs built and not yet released, read by get_num_gpu_programs.
volatile LONG g_num_programs = 0;

// Appends a stage's or the program's info log to messages.
void append_log(std::string* messages, const char* label, GLuint object, bool is_program) {
  GLint length = 0;
  if (is_program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // A length of 0 or 1 means there is no log or only its terminator.
  if (length <= 1) return;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (is_program) {
    glGetProgramInfoLog(object, length, nullptr, &text[0]);
  } else {
    glGetShaderInfoLog(object, length, nullptr, &text[0]);
  }
  // The reported length includes the terminator, so the string is cut at the first NUL.
  text.resize(std::strlen(text.c_str()));
  messages->append(label).append(": ").append(text);
  if (!text.empty() && text.back() != '\n') messages->push_back('\n');
}

GLuint compile_stage(GLenum type, const char* source, const char* label, std::string* messages,
                     bool* ok) {
  GLuint shader = glCreateShader(type);
  if (shader == 0) {
    *ok = false;
    return 0;
  }
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  append_log(messages, label, shader, false);
  // A failure is only recorded; the shader is still returned so the caller deletes it, and the
  // later stages are still compiled and their logs gathered.
  if (status != GL_TRUE) *ok = false;
  return shader;
}

char* read_text_file(const char* path) {
  if (path == nullptr) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    text.append(buffer, n);
    // Reading stops once the text passes 16 MiB, and the text read so far is kept.
    if (text.size() > (16u << 20)) break;  // no shader source is this large
  }
  std::fclose(file);
  // The caller owns the copy and frees it with std::free; null when the path is null, the file
  // cannot be opened or memory runs out.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

GpuProgram::GpuProgram() : m_program(0), m_valid(false), m_id(GenId()), m_messages(nullptr) {}

GpuProgram::~GpuProgram() { std::free(m_messages); }

const char* GpuProgram::get_shader_error_messages() const { return m_messages ? m_messages : ""; }

bool GpuProgram::activate(Renderer* renderer) {
  if (!m_valid) return false;
  // Validation is against the current GL state; a failure is only logged, and the program is bound
  // anyway.
  glValidateProgram(m_program);
  GLint status = GL_FALSE;
  glGetProgramiv(m_program, GL_VALIDATE_STATUS, &status);
  if (status != GL_TRUE) {
    LogMgr::get()->tracef_warning("GPU program %d does not validate in the current state", m_id);
  }
  return bind(renderer);
}

bool GpuProgram::bind(Renderer* renderer) {
  if (!m_valid) return false;
  glUseProgram(m_program);
  if (renderer != nullptr) renderer->set_current_gpu_program(this);
  return true;
}

void GpuProgram::unbind(Renderer* renderer) {
  glUseProgram(0);
  // The renderer's record is cleared only while it still names this program, so unbinding one
  // program does not erase another's record.
  if (renderer != nullptr && renderer->get_current_gpu_program() == this) {
    renderer->set_current_gpu_program(nullptr);
  }
}

int GpuProgram::uniform_location(Renderer* renderer, const char* name) {
  if (!m_valid || name == nullptr) return -1;
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  // The glUniform call that follows writes to the current program, so this one is bound first when
  // it is not current.
  if (static_cast<GLuint>(current) != m_program) bind(renderer);
  return glGetUniformLocation(m_program, name);
}

bool GpuProgram::set_uniform_1i(Renderer* renderer, const char* name, int value) {
  const int location = uniform_location(renderer, name);
  // A negative location means the program is invalid, the name is null, or the program has no
  // active uniform of that name.
  if (location < 0) return false;
  glUniform1i(location, value);
  return true;
}

bool GpuProgram::set_uniform_1f(Renderer* renderer, const char* name, float value) {
  const int location = uniform_location(renderer, name);
  if (location < 0) return false;
  glUniform1f(location, value);
  return true;
}

bool GpuProgram::set_uniform_4f(Renderer* renderer, const char* name, float x, float y, float z,
                                float w) {
  const int location = uniform_location(renderer, name);
  if (location < 0) return false;
  glUniform4f(location, x, y, z, w);
  return true;
}

bool GpuProgram::set_uniform_matrix4(Renderer* renderer, const char* name, const mat4& value) {
  const int location = uniform_location(renderer, name);
  if (location < 0) return false;
  // The matrix floats are passed in their stored order, without transposition.
  glUniformMatrix4fv(location, 1, GL_FALSE, value.m);
  return true;
}

GpuProgramMgr* GpuProgramMgr::get() {
  // A function-local static: made on the first call and shared by the whole process.
  static GpuProgramMgr instance;
  return &instance;
}

GpuProgram* GpuProgramMgr::create_gpu_program_from_shaders(
    Renderer*, const char* vertex, const char* pixel, const char* geometry,
    const char* tess_control, const char* tess_eval, const char* compute, const char*) {
  // Vertex and pixel sources are required; the other stages are compiled only when given.
  if (vertex == nullptr || pixel == nullptr) return nullptr;
  GLuint program = glCreateProgram();
  if (program == 0) return nullptr;
  // The GL program is deleted again if its wrapper cannot be allocated.
  GpuProgram* result = new (std::nothrow) GpuProgram();
  if (result == nullptr) {
    glDeleteProgram(program);
    return nullptr;
  }
  const struct {
    GLenum type;
    const char* source;
    const char* label;
  } stages[] = {{GL_VERTEX_SHADER, vertex, "vertex"},
                {GL_FRAGMENT_SHADER, pixel, "pixel"},
                {GL_GEOMETRY_SHADER, geometry, "geometry"},
                {GL_TESS_CONTROL_SHADER, tess_control, "tess control"},
                {GL_TESS_EVALUATION_SHADER, tess_eval, "tess evaluation"},
                {GL_COMPUTE_SHADER, compute, "compute"}};
  std::string messages;
  bool ok = true;
  GLuint shaders[6] = {0, 0, 0, 0, 0, 0};
  int count = 0;
  for (const auto& stage : stages) {
    if (stage.source == nullptr) continue;
    // Every present stage is compiled even after an earlier failure, so messages holds all their
    // logs; count moves only for present stages.
    shaders[count] = compile_stage(stage.type, stage.source, stage.label, &messages, &ok);
    if (shaders[count] != 0) glAttachShader(program, shaders[count]);
    ++count;
  }
  // Attribute bindings take effect at link time, so they come before glLinkProgram; they use the
  // same names enable_arrays looks up.
  glBindAttribLocation(program, VERTEX_ATTRIB_POSITION, builtin::kPosition);
  glBindAttribLocation(program, VERTEX_ATTRIB_NORMAL, builtin::kNormal);
  glBindAttribLocation(program, VERTEX_ATTRIB_COLOR, builtin::kColor);
  glBindAttribLocation(program, VERTEX_ATTRIB_TEXCOORD0, builtin::kTexCoord0);
  // After a compile failure linking is skipped, and the program object is kept but marked invalid.
  if (ok) {
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    append_log(&messages, "link", program, true);
    ok = status == GL_TRUE;
  }
  for (int i = 0; i < count; ++i) {
    if (shaders[i] != 0) {
      // Shaders are detached and deleted whether or not linking worked; a linked program keeps its
      // code without them.
      glDetachShader(program, shaders[i]);
      glDeleteShader(shaders[i]);
    }
  }
  result->m_program = program;
  result->m_valid = ok;
  // The messages are copied into a malloc'd string that the destructor frees; if that copy fails
  // they are dropped and get_shader_error_messages returns an empty string.
  if (!messages.empty()) {
    result->m_messages = static_cast<char*>(std::malloc(messages.size() + 1));
    if (result->m_messages != nullptr) std::memcpy(result->m_messages, messages.c_str(), messages.size() + 1);
  }
  if (!ok) LogMgr::get()->tracef_error("GPU program %d failed to build:\n%s", result->m_id, messages.c_str());
  // Invalid programs are counted too, since release_gpu_program decrements for every program it
  // frees.
  InterlockedIncrement(&g_num_programs);
  return result;
}

GpuProgram* GpuProgramMgr::create_gpu_program_from_files(Renderer* renderer,
                                                         const char* vertex_path,
                                                         const char* pixel_path) {
  // Both files are read before either is checked, so each copy is freed whatever the outcome.
  char* vertex = read_text_file(vertex_path);
  char* pixel = read_text_file(pixel_path);
  GpuProgram* program = nullptr;
  if (vertex != nullptr && pixel != nullptr) {
    program = create_gpu_program_from_shaders(renderer, vertex, pixel, nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
  }
  std::free(vertex);
  std::free(pixel);
  return program;
}

u64 GpuProgramMgr::get_num_gpu_programs() const { return static_cast<u64>(g_num_programs); }

void GpuProgramMgr::release_gpu_program(Renderer* renderer, GpuProgram* program, int) {
  if (program == nullptr) return;
  // The renderer's record and the GL current program are both cleared before deletion, so neither
  // names the freed program.
  if (renderer != nullptr && renderer->get_current_gpu_program() == program) {
    renderer->set_current_gpu_program(nullptr);
  }
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  if (static_cast<GLuint>(current) == program->m_program) glUseProgram(0);
  if (program->m_program != 0) glDeleteProgram(program->m_program);
  delete program;
  InterlockedDecrement(&g_num_programs);
}

}  // namespace vexa3d

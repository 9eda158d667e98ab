/*
 * Wraps one GLSL program object and the shaders it links. Two load paths add shaders to that same
 * program: loadShaderFromMemory indexes five stages through kStages, while the vertex and pixel
 * loaders share loadClassicShader, which logs each step and keeps its shader in a field of its
 * own. Both paths create the program on first use and attach a shader only once it compiles. bind
 * links at its first success and then only uses the program. _release frees the program, shaders
 * and classic source copies; destroy also frees the info log and stage copies.
 */
#include "glframework/gpu_shader.h"

#include <cstring>

#include "glframework/trelm_gl.h"
#include "glframework/trelm_log.h"

namespace {

// Pairs a GL shader type with the name used in its error header.
struct StageInfo {
  GLenum type;
  const char* name;
};

// The order fixes the stage indices: 0 vertex, 1 pixel (fragment), 2 geometry, 3 tessellation
// control, 4 tessellation evaluation.
const StageInfo kStages[cGpuShader::kStageCount] = {
    {GL_VERTEX_SHADER, "Vertex"},
    {GL_FRAGMENT_SHADER, "Pixel"},
    {GL_GEOMETRY_SHADER, "Geometry"},
    {GL_TESS_CONTROL_SHADER, "Tessellation control"},
    {GL_TESS_EVALUATION_SHADER, "Tessellation evaluation"},
};

// NOTE: these entries come with OpenGL 2.0; on a driver below that they are
// null and the class refuses to work rather than call through them.
bool programEntriesLoaded() {
  // Every entry the class calls; one null entry makes the loaders and bind return false and makes
  // _release skip the GL deletes.
  return glCreateProgram && glDeleteProgram && glUseProgram && glAttachShader &&
         glDetachShader && glLinkProgram && glGetProgramiv && glGetShaderInfoLog &&
         glGetProgramInfoLog && glIsProgram && glCreateShader && glDeleteShader &&
         glShaderSource && glCompileShader && glGetShaderiv && glGetUniformLocation &&
         glGetAttribLocation && glUniform1i && glUniform1f && glUniform4f && glUniformMatrix4fv;
}

// A zero-filled copy of at most `length` characters, always terminated.
char* copySource(const char* text, int length) {
  // The trailing () zero-fills, so byte `length` is always the terminator. Worked: length 5 and
  // text "ab" give "ab" followed by four zeros, six bytes in all.
  char* copy = new char[static_cast<size_t>(length) + 1]();
  // Stops at the first NUL within `length`, so memcpy never reads past a shorter text.
  const size_t available = strnlen(text, static_cast<size_t>(length));
  std::memcpy(copy, text, available);
  return copy;
}

}  // namespace

// Leaves `type` and `name` unwritten when it returns false.
bool Trelm_ShaderStage(int stage, GLenum* type, const char** name) {
  if (stage < 0 || stage >= cGpuShader::kStageCount) return false;
  *type = kStages[stage].type;
  *name = kStages[stage].name;
  return true;
}

cGpuShader::cGpuShader()
    : m_program_id(0),
      m_linked(0),
      m_vertex_shader(0),
      m_vertex_attached(0),
      m_pixel_shader(0),
      m_pixel_attached(0),
      m_stage_shaders(),
      m_stage_sources(),
      m_vertex_source(nullptr),
      m_vertex_source_length(0),
      m_pixel_source(nullptr),
      m_pixel_source_length(0),
      m_info_log(nullptr) {}

cGpuShader::~cGpuShader() { destroy(); }

// Detaches before deleting while a program exists, and zeroes the handle so a second call does
// nothing.
void cGpuShader::dropShader(GLuint* shader) {
  if (!*shader) return;
  if (m_program_id) glDetachShader(m_program_id, *shader);
  glDeleteShader(*shader);
  *shader = 0;
}

bool cGpuShader::loadShaderFromMemory(int stage, const char* text, int length) {
  GLenum type = 0;
  const char* name = nullptr;
  // Bad input or a stage outside 0..4 returns before any GL object is made.
  if (!text || length <= 0 || !Trelm_ShaderStage(stage, &type, &name)) return false;
  if (!programEntriesLoaded()) return false;
  // glIsProgram is false for 0, so the first load creates the program, and so does any load after
  // the id stops naming one.
  if (!glIsProgram(m_program_id)) m_program_id = glCreateProgram();
  // A stage loaded again replaces the earlier shader rather than linking both.
  dropShader(&m_stage_shaders[stage]);
  m_stage_shaders[stage] = glCreateShader(type);
  delete[] m_stage_sources[stage];
  // Frees the earlier copy for this stage, then keeps a terminated copy of at most `length` bytes.
  m_stage_sources[stage] = copySource(text, length);
  glShaderSource(m_stage_shaders[stage], 1, &text, nullptr);
  glCompileShader(m_stage_shaders[stage]);
  GLint compiled = 0;
  glGetShaderiv(m_stage_shaders[stage], GL_COMPILE_STATUS, &compiled);
  if (compiled) {
    // Attached only on success, so the program never links a shader that failed to compile.
    glAttachShader(m_program_id, m_stage_shaders[stage]);
    return true;
  }
  _printShaderInfoLog(stage);
  // Deleted without a detach, as it was never attached; zeroing the slot makes a later dropShader
  // skip it.
  glDeleteShader(m_stage_shaders[stage]);
  m_stage_shaders[stage] = 0;
  return false;
}

// The pointer arguments name either the vertex or the pixel field set, so one body serves both
// loaders.
bool cGpuShader::loadClassicShader(const ClassicLoader& loader, const char* text, int length,
                                   GLuint* shader, int* attached, char** source,
                                   int* source_length) {
  g_trelm_log.logVerbose("%s - entering...", loader.name);
  if (!text || length <= 0 || !programEntriesLoaded()) return false;
  // The new source replaces the old copy before any GL work, so it is kept even when compilation
  // fails.
  delete[] *source;
  *source = copySource(text, length);
  *source_length = length;
  g_trelm_log.logVerbose("%s - glIsProgram PASSED.", loader.name);
  if (!glIsProgram(m_program_id)) {
    m_program_id = glCreateProgram();
    g_trelm_log.logVerbose("%s - glCreateProgram PASSED.", loader.name);
    // Only the vertex loader's table turns this line on.
    if (loader.logs_program_id) {
      g_trelm_log.logVerbose(m_program_id != 0 ? "%s - glCreateProgram - m_program_id OK."
                                               : "%s - glCreateProgram - m_program_id=0",
                             loader.name);
    }
  }
  // Loaded again, the shader replaces the earlier one rather than linking both.
  dropShader(shader);
  *attached = 0;
  *shader = glCreateShader(loader.type);
  g_trelm_log.logVerbose("%s - glCreateShader(%s) PASSED.", loader.name, loader.type_name);
  // Compiles the terminated copy, so at most `length` characters reach GL.
  const char* terminated = *source;
  glShaderSource(*shader, 1, &terminated, nullptr);
  g_trelm_log.logVerbose("%s - glShaderSource PASSED.", loader.name);
  glCompileShader(*shader);
  g_trelm_log.logVerbose("%s - glCompileShader PASSED.", loader.name);
  GLint compiled = 0;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &compiled);
  g_trelm_log.logVerbose("%s - glGetShaderiv PASSED.", loader.name);
  // The attached flag becomes 1 only here; a shader that failed stays in *shader, unattached,
  // until the next load or _release drops it.
  if (compiled) {
    *attached = 1;
    glAttachShader(m_program_id, *shader);
    g_trelm_log.logVerbose("%s - glAttachShader PASSED.", loader.name);
    return true;
  }
  g_trelm_log.logVerbose("%s - entering in %s...", loader.name, loader.print_name);
  (this->*loader.print)();
  return false;
}

bool cGpuShader::loadVertexShaderFromMemory(const char* text, int length) {
  // Static, so the table is built once and shared by every call.
  static const ClassicLoader kVertexLoader = {
      "cGpuShader::loadVertexShaderFromMemory", GL_VERTEX_SHADER, "GL_VERTEX_SHADER",
      "_printVertexShaderInfoLog", &cGpuShader::_printVertexShaderInfoLog, true};
  return loadClassicShader(kVertexLoader, text, length, &m_vertex_shader, &m_vertex_attached,
                           &m_vertex_source, &m_vertex_source_length);
}

bool cGpuShader::loadPixelShaderFromMemory(const char* text, int length) {
  static const ClassicLoader kPixelLoader = {
      "cGpuShader::loadPixelShaderFromMemory", GL_FRAGMENT_SHADER, "GL_FRAGMENT_SHADER",
      "_printPixelShaderInfoLog", &cGpuShader::_printPixelShaderInfoLog, false};
  return loadClassicShader(kPixelLoader, text, length, &m_pixel_shader, &m_pixel_attached,
                           &m_pixel_source, &m_pixel_source_length);
}

bool cGpuShader::bind() {
  if (!m_program_id || !programEntriesLoaded()) return false;
  // Links only while m_linked is 0; after a success later binds just use the program, and a failed
  // link leaves it 0 so the next bind tries again.
  if (m_linked == 0) {
    glLinkProgram(m_program_id);
    GLint linked = 0;
    glGetProgramiv(m_program_id, GL_LINK_STATUS, &linked);
    if (!linked) {
      _printProgramInfoLog();
      return false;
    }
    m_linked = 1;
  }
  glUseProgram(m_program_id);
  return true;
}

void cGpuShader::unbind() {
  // The entry can be null on a driver below 2.0, hence the check.
  if (glUseProgram) glUseProgram(0);
}

int cGpuShader::getAttribLocation(const char* name) {
  // −1 is GL's own value for a missing name, so callers and the setters treat both cases alike.
  if (!name || !m_program_id || !glGetAttribLocation) return -1;
  return glGetAttribLocation(m_program_id, name);
}

int cGpuShader::uniformLocation(const char* name) {
  if (!name || !m_program_id || !glGetUniformLocation) return -1;
  return glGetUniformLocation(m_program_id, name);
}

void cGpuShader::setUniform1i(const char* name, int value) {
  const int location = uniformLocation(name);
  if (location != -1) glUniform1i(location, value);
}

void cGpuShader::setUniform1f(const char* name, float value) {
  const int location = uniformLocation(name);
  if (location != -1) glUniform1f(location, value);
}

void cGpuShader::setUniform4f(const char* name, float x, float y, float z, float w) {
  const int location = uniformLocation(name);
  if (location != -1) glUniform4f(location, x, y, z, w);
}

void cGpuShader::setUniformMatrix4fv(const char* name, const float* matrix) {
  const int location = uniformLocation(name);
  // One matrix, not transposed, so GL reads it column-major; a null matrix is skipped.
  if (location != -1 && matrix) glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

void cGpuShader::readShaderInfoLog(GLuint shader, const char* header) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // When there is no log text the previous m_info_log is kept.
  if (length <= 0) return;
  delete[] m_info_log;
  // The zeroed extra byte terminates the log even if the driver writes no NUL; the new log
  // replaces the one getInfoLog returned before.
  m_info_log = new char[static_cast<size_t>(length) + 1]();
  glGetShaderInfoLog(shader, length, nullptr, m_info_log);
  g_trelm_log.log("%s", header);
  g_trelm_log.logRaw(m_info_log);
}

void cGpuShader::_printShaderInfoLog(int stage) {
  GLenum type = 0;
  const char* name = nullptr;
  if (!Trelm_ShaderStage(stage, &type, &name)) return;
  char header[64];
  // Worked: stage 2 gives "Geometry shader error: "; the longest name, "Tessellation evaluation",
  // makes 38 characters, well inside 64.
  snprintf(header, sizeof(header), "%s shader error: ", name);
  readShaderInfoLog(m_stage_shaders[stage], header);
}

void cGpuShader::_printVertexShaderInfoLog() {
  readShaderInfoLog(m_vertex_shader, "Vertex Shader Error: ");
}

void cGpuShader::_printPixelShaderInfoLog() {
  readShaderInfoLog(m_pixel_shader, "Pixel Shader Error: ");
}

void cGpuShader::_printProgramInfoLog() {
  GLint length = 0;
  // Same pattern as readShaderInfoLog, for the link log of the program.
  glGetProgramiv(m_program_id, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return;
  delete[] m_info_log;
  m_info_log = new char[static_cast<size_t>(length) + 1]();
  glGetProgramInfoLog(m_program_id, length, nullptr, m_info_log);
  g_trelm_log.log("Shader program error: ");
  g_trelm_log.logRaw(m_info_log);
}

void cGpuShader::_release() {
  // With no program there is nothing to detach or delete, and the classic copies are left as they
  // are.
  if (m_program_id == 0) return;
  if (programEntriesLoaded()) {
    // Every shader is dropped while m_program_id is still set, so each is detached before it is
    // deleted.
    for (GLuint& shader : m_stage_shaders) dropShader(&shader);
    dropShader(&m_vertex_shader);
    dropShader(&m_pixel_shader);
    glDeleteProgram(m_program_id);
  }
  delete[] m_vertex_source;
  m_vertex_source = nullptr;
  delete[] m_pixel_source;
  m_pixel_source = nullptr;
  m_vertex_attached = 0;
  m_pixel_attached = 0;
  // Zeroing the id and the link flag makes a later load start a new program that bind links again.
  m_program_id = 0;
  m_linked = 0;
}

// Safe to call twice and from the destructor: each pointer is nulled after delete, and _release
// returns at once on a zero program.
void cGpuShader::destroy() {
  _release();
  delete[] m_info_log;
  m_info_log = nullptr;
  for (char*& source : m_stage_sources) {
    delete[] source;
    source = nullptr;
  }
}

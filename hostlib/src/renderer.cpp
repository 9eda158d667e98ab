/*
 * Drives OpenGL state for one render window. init makes the window's context current, loads GLEW,
 * caches the driver strings, parsed version and extension list, and sets the viewport and depth
 * test. Later calls assume that context is still current. Projection and view matrices are stored
 * here and combined with each object's model matrix, both into built-in uniforms of the bound
 * program and into the fixed-function matrices. The tracked GpuProgram pointer is kept next to the
 * raw GL program, so get_active_program and restore_active_program can save and restore both.
 * Texture updates and pixel reads clear stale GL errors first, so their final glGetError reports
 * only their own calls.
 */
#include "vexa3d/renderer.h"

#include <cstdio>
#include <cstring>

#include "builtin_names.h"
#include "gl_state.h"
#include "vexa3d/gpu_program.h"
#include "vexa3d/log_mgr.h"
#include "vexa3d/texture.h"

namespace vexa3d {

namespace {

// Says how a named limit is queried: one integer (two for viewport dims), three indexed values, or
// an internal-format query on 2D RGBA8 textures.
enum LimitKind { Single, Indexed3, Format };

struct LimitEntry {
  const char* name;
  GLenum value;
  LimitKind kind;
};

// Built from gl_limits.inc as an X-macro. Each GL_LIMIT(name, kind) becomes an entry whose text is
// the enum's spelling and whose value is the enum itself, so a string lookup yields the GLenum.
const LimitEntry kLimits[] = {
#define GL_LIMIT(name, kind) {#name, name, kind},
#include "gl_limits.inc"
#undef GL_LIMIT
};

// glGetString can return null, for example with no current context. An empty string is returned
// instead, so callers can format the result directly.
const char* gl_text(GLenum name) {
  const char* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

// Pops at most 32 pending errors, and the cap bounds the loop even if glGetError keeps returning
// an error.
void clear_gl_errors() {
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

void set_capability(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

}  // namespace

// The cached driver strings are cut to 255 characters. saved_gl_program and saved_program hold the
// pair recorded by get_active_program for restore_active_program.
struct Renderer::Impl {
  RenderWindow* window = nullptr;
  char vendor[256] = "";
  char renderer[256] = "";
  char version[256] = "";
  char glsl[256] = "";
  int major = 0;
  int minor = 0;
  ExtensionList extensions;
  mat4 projection;
  mat4 view;
  GpuProgram* program = nullptr;
  GLint saved_gl_program = 0;
  GpuProgram* saved_program = nullptr;
};

Renderer::Renderer() : m_impl(new Impl()) {}

Renderer::~Renderer() { delete m_impl; }

bool Renderer::init(RenderWindow* window) {
  // The context must be current before glewInit, which loads entry points through it.
  if (window == nullptr || !window->make_current()) {
    LogMgr::get()->tracef_error("Renderer::init: no render window with an OpenGL context");
    return false;
  }
  // Makes GLEW fetch entry points even for extensions it does not find listed, which core-profile
  // contexts need.
  glewExperimental = GL_TRUE;
  const GLenum status = glewInit();
  if (status != GLEW_OK) {
    LogMgr::get()->tracef_error("Renderer::init: GLEW failed: %s",
                                reinterpret_cast<const char*>(glewGetErrorString(status)));
    return false;
  }
  clear_gl_errors();  // NOTE: GLEW's GL_EXTENSIONS probe may leave an error.
  Impl& s = *m_impl;
  s.window = window;
  std::snprintf(s.vendor, sizeof(s.vendor), "%s", gl_text(GL_VENDOR));
  std::snprintf(s.renderer, sizeof(s.renderer), "%s", gl_text(GL_RENDERER));
  std::snprintf(s.version, sizeof(s.version), "%s", gl_text(GL_VERSION));
  std::snprintf(s.glsl, sizeof(s.glsl), "%s", gl_text(GL_SHADING_LANGUAGE_VERSION));
  s.major = s.minor = 0;
  // "3.3.0 ..." gives 3 and 3. Text that does not start with digits leaves both at 0, and
  // get_gl_version then returns false.
  std::sscanf(s.version, "%d.%d", &s.major, &s.minor);
  s.extensions.clear();
  GLint count = 0;
  // Lists extensions one index at a time with glGetStringi, which works on core profiles. A count
  // of 0 leaves the list empty.
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    s.extensions.add(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
  }
  glViewport(0, 0, window->get_width(), window->get_height());
  glEnable(GL_DEPTH_TEST);
  // LEQUAL lets a fragment at exactly the stored depth pass, so the same geometry can be drawn
  // again.
  glDepthFunc(GL_LEQUAL);
  clear_gl_errors();
  return true;
}

// Only drops references. No GL object is deleted, and the cached strings stay.
void Renderer::shutdown() {
  m_impl->window = nullptr;
  m_impl->program = nullptr;
  m_impl->extensions.clear();
}

RenderWindow* Renderer::get_render_window() const { return m_impl->window; }

void Renderer::set_clear_color(float r, float g, float b, float a) { glClearColor(r, g, b, a); }

void Renderer::clear(bool color, bool depth, bool stencil) {
  GLbitfield mask = 0;
  if (color) mask |= GL_COLOR_BUFFER_BIT;
  if (depth) mask |= GL_DEPTH_BUFFER_BIT;
  if (stencil) mask |= GL_STENCIL_BUFFER_BIT;
  // glClear is skipped entirely when no buffer is selected.
  if (mask != 0) glClear(mask);
}

void Renderer::set_viewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

Viewport Renderer::get_viewport() const {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  Viewport viewport;
  viewport.set(v[0], v[1], v[2], v[3]);
  return viewport;
}

void Renderer::swap_buffers() {
  if (m_impl->window != nullptr) m_impl->window->swap_buffers();
}

// Reads the back buffer, so it shows the frame just drawn only if called before swap_buffers. Pack
// alignment 1 packs rows tightly, so rgba must hold width*height*4 bytes; 100x50 needs 20000.
// Returns false if any GL error was raised by the read.
bool Renderer::read_pixels(int x, int y, int width, int height, u8* rgba) {
  if (rgba == nullptr || width <= 0 || height <= 0) return false;
  clear_gl_errors();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return glGetError() == GL_NO_ERROR;
}

void Renderer::set_projection_matrix(const mat4& projection) { m_impl->projection = projection; }
void Renderer::set_view_matrix(const mat4& view) { m_impl->view = view; }
const mat4& Renderer::get_projection_matrix() const { return m_impl->projection; }
const mat4& Renderer::get_view_matrix() const { return m_impl->view; }

void Renderer::load_fixed_function_matrices(const mat4& model) {
  // view*model means the model transform is applied to vertices first, then the view.
  const mat4 model_view = m_impl->view * model;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(m_impl->projection.m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(model_view.m);
}

void Renderer::set_current_gpu_program(GpuProgram* program) { m_impl->program = program; }
GpuProgram* Renderer::get_current_gpu_program() const { return m_impl->program; }

// Asks GL which program is bound rather than using the tracked GpuProgram. It sets each built-in
// matrix uniform that program declares and skips a location of -1. mvp is projection*view*model.
// The fixed-function matrices are loaded in every case.
void Renderer::apply_object_matrices(const mat4& model) {
  const mat4 model_view = m_impl->view * model;
  const mat4 mvp = m_impl->projection * model_view;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  if (program != 0) {
    const GLuint p = static_cast<GLuint>(program);
    const struct {
      const char* name;
      const mat4* value;
    } uniforms[] = {{builtin::kModelViewProjectionMatrix, &mvp},
                    {builtin::kModelViewMatrix, &model_view},
                    {builtin::kViewMatrix, &m_impl->view},
                    {builtin::kProjectionMatrix, &m_impl->projection},
                    {builtin::kModelMatrix, &model}};
    for (const auto& u : uniforms) {
      const GLint location = glGetUniformLocation(p, u.name);
      if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, u.value->m);
    }
  }
  load_fixed_function_matrices(model);
}

// Logs each pending error, up to 32, with the given place name. Returns true only if none was
// pending. Reading empties the error queue.
bool Renderer::check_gl_error(const char* where) {
  bool clean = true;
  for (int i = 0; i < 32; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    clean = false;
    LogMgr::get()->tracef_error("OpenGL error 0x%04X at %s", error, where ? where : "?");
  }
  return clean;
}

const char* Renderer::get_gl_renderer() const { return m_impl->renderer; }
const char* Renderer::get_gl_vendor() const { return m_impl->vendor; }
const char* Renderer::get_glsl_version() const { return m_impl->glsl; }
ExtensionList* Renderer::get_extension_list() const { return &m_impl->extensions; }
const char* Renderer::get_gl_version_string() const { return m_impl->version; }

bool Renderer::get_gl_version(int* major, int* minor) const {
  if (major != nullptr) *major = m_impl->major;
  if (minor != nullptr) *minor = m_impl->minor;
  // Zeros are still written when the version could not be parsed at init, and the method then
  // returns false.
  return m_impl->major > 0;
}

// Matches name against kLimits on its first 63 characters and needs a window set by init. Every
// out-value gets zero for an unknown name or for a query that raised an error. Indexed limits fill
// v0..v2, and among single limits only GL_MAX_VIEWPORT_DIMS fills v1. v3 is always 0. The result
// tells whether the name was known, not whether the query worked.
bool Renderer::get_gl_limit(const char* name, int* v0, int* v1, int* v2, int* v3) {
  GLint values[3] = {0, 0, 0};
  bool known = false;
  if (name != nullptr && m_impl->window != nullptr) {
    for (const LimitEntry& limit : kLimits) {
      if (std::strncmp(limit.name, name, 63) != 0) continue;
      known = true;
      clear_gl_errors();
      if (limit.kind == Indexed3) {
        for (GLuint i = 0; i < 3; ++i) glGetIntegeri_v(limit.value, i, &values[i]);
      } else if (limit.kind == Format) {
        glGetInternalformativ(GL_TEXTURE_2D, GL_RGBA8, limit.value, 1, &values[0]);
      } else {
        // Two slots are given because GL_MAX_VIEWPORT_DIMS writes two integers. Other single
        // limits write only the first.
        GLint pair[2] = {0, 0};
        glGetIntegerv(limit.value, pair);
        values[0] = pair[0];
        if (limit.value == GL_MAX_VIEWPORT_DIMS) values[1] = pair[1];
      }
      if (glGetError() != GL_NO_ERROR) values[0] = values[1] = values[2] = 0;
      break;
    }
  }
  if (v0 != nullptr) *v0 = values[0];
  if (v1 != nullptr) *v1 = values[1];
  if (v2 != nullptr) *v2 = values[2];
  if (v3 != nullptr) *v3 = 0;
  return known;
}

void Renderer::set_depth_test(bool on) { set_capability(GL_DEPTH_TEST, on); }
void Renderer::set_scissor_test(bool on) { set_capability(GL_SCISSOR_TEST, on); }
// Depth writing is a mask, not a capability, so it uses glDepthMask instead of set_capability.
void Renderer::set_depth_write(bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }
void Renderer::set_blending(bool on) { set_capability(GL_BLEND, on); }
void Renderer::set_blend_factors(int src, int dst) {
  // src and dst are engine blend constants, mapped to GL enums by gl::blend_factor.
  glBlendFunc(gl::blend_factor(src), gl::blend_factor(dst));
}
void Renderer::set_face_culling(bool on) { set_capability(GL_CULL_FACE, on); }
void Renderer::reset_polygon_mode() { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }

// Restores the GL program and GpuProgram pointer recorded by the last get_active_program. Without
// such a call it binds program 0 and clears the pointer.
void Renderer::restore_active_program() {
  glUseProgram(static_cast<GLuint>(m_impl->saved_gl_program));
  m_impl->program = m_impl->saved_program;
}

// The tracked GpuProgram survives only if it wraps this same GL program. Otherwise it is cleared,
// so the two cannot disagree.
void Renderer::set_active_program(u32 gl_program) {
  glUseProgram(gl_program);
  if (m_impl->program == nullptr || m_impl->program->get_gl_program() != gl_program) {
    m_impl->program = nullptr;
  }
}

// Also records the bound program and the tracked pointer as the single save slot for
// restore_active_program, so a second call overwrites the first.
u32 Renderer::get_active_program() {
  glGetIntegerv(GL_CURRENT_PROGRAM, &m_impl->saved_gl_program);
  m_impl->saved_program = m_impl->program;
  return static_cast<u32>(m_impl->saved_gl_program);
}

// Uploads from the texture's pixel buffer: with the PBO bound to the unpack target, the null data
// pointer is read as offset 0 into it. The texture's own format picks the GL format, falling back
// to RGBA when unknown. The PBO is unbound afterwards so later client-memory uploads are not read
// as buffer offsets.
bool Renderer::update_texture_from_pixel_buffer(TextureData* texture, int x, int y, int width,
                                                int height, bool mipmaps) {
  if (texture == nullptr || texture->gl_texture == 0 || texture->gl_pbo == 0 || width <= 0 ||
      height <= 0) {
    return false;
  }
  GLenum format = GL_RGBA, internal_format = GL_RGBA8;
  if (!gl::pixel_format_gl(static_cast<int>(texture->pixel_format), &format, &internal_format)) {
    format = GL_RGBA;
  }
  clear_gl_errors();
  glBindTexture(GL_TEXTURE_2D, texture->gl_texture);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, texture->gl_pbo);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return glGetError() == GL_NO_ERROR;
}

// Unlike the buffer path, an unknown pixel_format is rejected here. Alignment 1 means pixels is
// read as tightly packed rows. Mipmaps are regenerated when the texture was made with them.
bool Renderer::update_texture_pixels(TextureData* texture, int x, int y, int width, int height,
                                     int pixel_format, const void* pixels) {
  GLenum format = GL_RGBA, internal_format = GL_RGBA8;
  if (texture == nullptr || texture->gl_texture == 0 || pixels == nullptr || width <= 0 ||
      height <= 0 || !gl::pixel_format_gl(pixel_format, &format, &internal_format)) {
    return false;
  }
  clear_gl_errors();
  glBindTexture(GL_TEXTURE_2D, texture->gl_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
  if (texture->mipmaps != 0) glGenerateMipmap(GL_TEXTURE_2D);
  return glGetError() == GL_NO_ERROR;
}

// Blocks until every issued GL command has completed.
void Renderer::finish() { glFinish(); }

}  // namespace vexa3d

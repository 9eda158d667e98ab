/*
 * Base of every test scene: owns the window, GL state, shared resources and the per-frame order,
 * with default scene hooks (update, initScene, renderScene, terminateScene) that do nothing. init
 * creates the render window and scanner and checks the GL level and drawable; initCommon then
 * builds matrices, background texture, colour program, optional render target with post program,
 * scanner, font and logo before initScene. Each frame runs update then render: background and
 * scene into the target or back buffer, post pass, scan, benchmark bar or on-screen info, frame
 * hook, swap and load-limiter wait.
 */
#include "kova_demo.h"

#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "demo_rules.h"
#include "glframework/artifact_scanner.h"
#include "glframework/bitmap_font.h"
#include "glframework/gpu_shader.h"
#include "glframework/render_target.h"
#include "glframework/render_window.h"
#include "glframework/scene_math.h"
#include "glframework/screen_quad.h"
#include "glframework/texture.h"
#include "glframework/trelm_gl.h"
#include "glframework/trelm_timer.h"
#include "message_boxes.h"
#include "owned_object.h"
#include "scene_assets.h"
#include "scene_names.h"
#include "scene_shaders.h"

// The scene setScanInterval acts on; while it is null that setter does nothing.
cKOVADemo* g_current_demo = nullptr;

namespace {

// Optional callbacks called from render; null skips them.
OnScreenInfoPainter g_osi_painter = nullptr;
FrameCompleteHook g_frame_complete_hook = nullptr;

const char kPostProgramFailure[] = "(%s) ERROR: unable to create RT shader program: %s";

const char* textOrEmpty(const char* text) { return text ? text : ""; }

// The loaders' length counts the terminator: the copy handed to the GL is
// exactly that many bytes.
bool loadVertexStage(cGpuShader* shader, const char* source) {
  // Length plus one: a 10-character source is passed as 11 bytes.
  return shader->loadVertexShaderFromMemory(source, static_cast<int>(std::strlen(source)) + 1);
}

bool loadPixelStage(cGpuShader* shader, const char* source) {
  return shader->loadPixelShaderFromMemory(source, static_cast<int>(std::strlen(source)) + 1);
}

}  // namespace

void setOnScreenInfoPainter(OnScreenInfoPainter painter) { g_osi_painter = painter; }

void setFrameCompleteHook(FrameCompleteHook hook) { g_frame_complete_hook = hook; }

// Converts for the current scene only: 1500.7 ms becomes 1500 units, or 1500700 with the
// microsecond timer.
void setScanInterval(float interval_ms) {
  cKOVADemo* demo = g_current_demo;
  if (!demo) return;
  demo->m_scan_interval = scanIntervalUnits(interval_ms, g_app.microsecond_timer);
}

// Defaults that hold until init: an 800x600 window at GL level 2 and an interval of 1000 timer
// units.
cKOVADemo::cKOVADemo()
    : m_scan_interval(1000),
      m_window(nullptr),
      m_width(800),
      m_height(600),
      m_gl_level(2),
      m_initialized(false),
      m_name(),
      m_render_window(nullptr),
      m_scanner(nullptr),
      m_last_scan_time(0),
      m_post_draw_options(),
      m_post_shader(nullptr),
      m_render_target(nullptr),
      m_post_quad(nullptr),
      m_background_texture(nullptr),
      m_background_quad(nullptr),
      m_overlay_quad(nullptr),
      m_color_shader(nullptr),
      m_font(nullptr),
      m_logo_mesh(nullptr),
      m_ortho_matrix(),
      m_projection_matrix(),
      m_view_matrix(),
      m_camera_position{0.0f, 0.0f, 0.0f, 1.0f},
      m_model_matrix(),
      m_model_view_matrix(),
      m_model_view_projection_matrix(),
      m_matrices_dirty(false) {
  // snprintf cuts a longer scene name to the buffer and always terminates it.
  std::snprintf(m_name, sizeof(m_name), "%s", kBaseSceneName);
}

cKOVADemo::~cKOVADemo() {}

void cKOVADemo::deleteGpuShader(cGpuShader*& shader) { destroyOwned(shader); }

// bind() serves as the link check here: on failure the log is shown and the caller's pointer is
// passed on to destroyOwned.
bool cKOVADemo::linkProgram(cGpuShader*& program, const char* failure_format) {
  if (program->bind()) return true;
  showError(failure_format, m_name, textOrEmpty(program->getInfoLog()));
  deleteGpuShader(program);
  return false;
}

// The window and scanner are allocated first; only a failed window creation tears everything down
// here, while later failures just clear m_initialized and leave the objects in place.
bool cKOVADemo::init(HWND window, int width, int height) {
  m_window = window;
  m_width = width;
  m_height = height;
  m_initialized = true;
  m_render_window = new Trelm_RenderWindow;
  m_scanner = new cArtifactScanner;
  if (!m_render_window->create(window, width, height, m_gl_level, g_app.msaa_mode, false)) {
    showError("(%s) Unable to initialize the OpenGL render window. Test startup failed.", m_name);
    terminate();
    return false;
  }
  // Only 2 and 4 are checked as given; any other level is checked as 2, so 3 asks for OpenGL 2.
  const int level = (m_gl_level == 2 || m_gl_level == 4) ? m_gl_level : 2;
  if (!m_render_window->isOpenGLVersionSupported(level, 0)) {
    showError("(%s) OpenGL %d not supported. Test startup failed.", m_name, level);
    m_initialized = false;
    return false;
  }
  if (!Trelm_DrawableCoversWindow(window)) {
    // A test drawn into nothing would still run, and a benchmark score a
    // size that was never drawn.
    m_initialized = false;
    return refuseFrameBuffers();
  }
  // VSync off, so the frame rate is not held to the display's refresh.
  m_render_window->setVSync(false);
  m_initialized = initCommon();
  return m_initialized;
}

void cKOVADemo::terminate() {
  // The scene's own objects go first, then the shared ones; the render window, holding the
  // context, goes last, after every GL object made in it.
  terminateScene();
  destroyOwned(m_post_quad);
  destroyOwned(m_logo_mesh);
  destroyOwned(m_background_texture);
  destroyOwned(m_post_shader);
  destroyOwned(m_render_target);
  // Screen quads hold no GL objects and have nothing to destroy.
  delete m_background_quad;
  m_background_quad = nullptr;
  destroyOwned(m_color_shader);
  delete m_overlay_quad;
  m_overlay_quad = nullptr;
  destroyOwned(m_font);
  destroyOwned(m_scanner);
  destroyOwned(m_render_window);
  m_initialized = false;
}

bool cKOVADemo::frame(double dt) {
  update(dt);
  return render(dt);
}

bool cKOVADemo::update(double) { return true; }

bool cKOVADemo::initScene() { return true; }

bool cKOVADemo::terminateScene() { return true; }

bool cKOVADemo::renderScene(double) { return true; }

void cKOVADemo::reservedHook() {}

void cKOVADemo::reduceLoad() {}

// Returns the texture only when it loaded from path or, failing that, from the fallback bytes and
// was then uploaded with the given anisotropy; an empty or null path goes straight to the
// fallback.
cTexture* cKOVADemo::loadImageTexture(const char* path, bool* changed, const void* fallback,
                                      size_t fallback_size, float anisotropy) {
  cTexture* texture = new cTexture;
  *changed = true;
  bool loaded = path && path[0] && texture->loadFromFile(path);
  *changed = false;
  if (!loaded && fallback && fallback_size > 0) {
    loaded = texture->loadFromMemory(static_cast<const unsigned char*>(fallback), fallback_size);
  }
  if (loaded) loaded = texture->createTexture(false, true, anisotropy);
  if (!loaded) destroyOwned(texture);
  return texture;
}

bool cKOVADemo::createColorShader() {
  m_color_shader = new cGpuShader;
  const bool vertex_ok = loadVertexStage(m_color_shader, kColorVertexShader);
  const bool pixel_ok = loadPixelStage(m_color_shader, kColorPixelShader);
  // NOTE: a stage that does not compile leaves the program unlinked and the
  // overlay undrawn; only a failed link stops the test.
  if (!vertex_ok || !pixel_ok) return true;
  if (!linkProgram(m_color_shader, "(%s) ERROR: unable to create the shader program: %s")) {
    return false;
  }
  m_color_shader->unbind();
  return true;
}

// Always false, so callers can return its result to end set-up after the message.
bool cKOVADemo::refuseFrameBuffers() {
  showError(kFrameBuffersRefused, m_name, m_width, m_height);
  return false;
}

// Three outcomes: success keeps the target; an incomplete buffer destroys it and returns true; out
// of memory shows the refusal and returns false.
bool cKOVADemo::createRenderTarget() {
  m_render_target = new cRenderTarget;
  if (m_render_target->create(m_width, m_height)) return true;
  const bool out_of_memory = m_render_target->outOfMemory();
  destroyOwned(m_render_target);
  // An incomplete frame buffer only costs the post pass; a buffer the
  // process cannot have ends the set-up, as a window without a context does.
  return !out_of_memory || refuseFrameBuffers();
}

// init runs even with the scanner off, and the target, null when none could be made, is handed
// over either way.
bool cKOVADemo::initScanner() {
  const bool ready = m_scanner->init(m_gl_level, m_width, m_height);
  m_scanner->setRenderTarget(m_render_target);
  // NOTE: a stress test needs its scanner even when it starts with the
  // scanner off, since the scanner can be switched on while it runs: one
  // without images would end such a session reporting no artifacts without
  // a single scan. A benchmark never scans.
  if (ready || g_app.benchmark_mode) return true;
  return refuseFrameBuffers();
}

// Level 4 gets FXAA with the ortho matrix and the window size as uniforms, other levels a plain
// copy; m_ortho_matrix must be filled before this runs, which initCommon does.
bool cKOVADemo::createPostShader() {
  if (!m_render_target) return true;
  const bool fxaa = m_gl_level == 4;
  m_post_shader = new cGpuShader;
  const bool compiled =
      loadVertexStage(m_post_shader, fxaa ? kFxaaVertexShader : kCopyVertexShader) &&
      loadPixelStage(m_post_shader, fxaa ? kFxaaPixelShader : kCopyPixelShader);
  if (!compiled) {
    showError(kPostProgramFailure, m_name, textOrEmpty(m_post_shader->getInfoLog()));
    deleteGpuShader(m_post_shader);
    destroyOwned(m_render_target);
    return true;  // the test runs on without a post pass
  }
  if (!linkProgram(m_post_shader, kPostProgramFailure)) return false;
  m_post_shader->setUniform1i("sceneBuffer", 0);
  m_post_shader->setUniform4f("UVScale", 1.0f, 1.0f, 0.0f, 0.0f);
  if (fxaa) {
    m_post_shader->setUniformMatrix4fv("WorldViewProjectionMatrix", m_ortho_matrix);
    m_post_shader->setUniform1f("rt_w", static_cast<float>(m_width));
    m_post_shader->setUniform1f("rt_h", static_cast<float>(m_height));
  }
  m_post_shader->unbind();
  return true;
}

// The asset callbacks are optional; a missing callback or empty data leaves m_logo_mesh null and
// the scene has no logo.
void cKOVADemo::loadLogoMesh() {
  unsigned int vertex_count = 0, face_count = 0;
  const LogoMeshVertex* vertices =
      g_scene_assets.logoVertices ? g_scene_assets.logoVertices(&vertex_count) : nullptr;
  const LogoMeshFace* faces =
      g_scene_assets.logoFaces ? g_scene_assets.logoFaces(&face_count) : nullptr;
  if (!vertices || !faces || vertex_count == 0 || face_count == 0) return;

  m_logo_mesh = new cMesh;
  m_logo_mesh->allocVertices(vertex_count);
  m_logo_mesh->allocTriangles(face_count, false);
  for (unsigned int i = 0; i < vertex_count; ++i) {
    float position[4], normal[4], texcoord[4];
    transformLogoVertex(vertices[i], position, normal, texcoord);
    m_logo_mesh->m_positions[i] = vec4{position[0], position[1], position[2], position[3]};
    m_logo_mesh->m_normals[i] = vec4{normal[0], normal[1], normal[2], normal[3]};
    m_logo_mesh->m_texcoords[i] = vec4{texcoord[0], texcoord[1], texcoord[2], texcoord[3]};
  }
  for (unsigned int f = 0; f < face_count; ++f) {
    const uint32_t corners[3] = {faces[f].first, faces[f].second, faces[f].third};
    for (int k = 0; k < 3; ++k) {
      // NOTE: an index past the vertices would make the driver read beyond
      // the buffers; such a corner falls back to vertex 0.
      const uint32_t index = corners[k] < vertex_count ? corners[k] : 0;
      // Index kind 1 stores 16-bit indices; any other kind uses the 32-bit array.
      if (m_logo_mesh->m_index_kind == 1) {
        m_logo_mesh->m_indices16[f * 3 + k] = static_cast<unsigned short>(index);
      } else {
        m_logo_mesh->m_indices32[f * 3 + k] = index;
      }
    }
  }
  m_logo_mesh->setVertexColor(vec4{1.0f, 1.0f, 1.0f, 1.0f});
}

// Order matters: the ortho matrix is filled before createPostShader reads it, the render target
// exists before the post shader and scanner use it, and the timer starts right after
// m_last_scan_time is cleared so the first scan comes one interval later.
bool cKOVADemo::initCommon() {
  glViewport(0, 0, m_width, m_height);

  // A zero height would divide by zero, so the aspect falls back to 1.
  const float aspect = m_height > 0 ? static_cast<float>(m_width) / m_height : 1.0f;
  makePerspective(m_projection_matrix, 60.0f, aspect, 1.0f, 500.0f, 0.0f);
  m_camera_position[0] = 0.0f;
  m_camera_position[1] = 0.0f;
  m_camera_position[2] = 105.0f;
  m_camera_position[3] = 1.0f;
  const float target[3] = {0.0f, 0.0f, 0.0f};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  makeLookAt(target, m_camera_position, up, m_view_matrix);

  // Column-major matrix mapping 0..1 in x and y to -1..1 (x' = 2x - 1) and negating z, used by the
  // FXAA pass.
  std::memset(m_ortho_matrix, 0, sizeof(m_ortho_matrix));
  m_ortho_matrix[0] = 2.0f;
  m_ortho_matrix[5] = 2.0f;
  m_ortho_matrix[10] = -1.0f;
  m_ortho_matrix[12] = -1.0f;
  m_ortho_matrix[13] = -1.0f;
  m_ortho_matrix[15] = 1.0f;

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  m_background_quad = new cScreenQuad;
  m_overlay_quad = new cScreenQuad;

  const SceneBlob background =
      g_scene_assets.backgroundImage ? g_scene_assets.backgroundImage() : SceneBlob{nullptr, 0};
  // A null result leaves the scene without a background; drawBackground checks for it.
  m_background_texture = loadImageTexture(g_app.custom_bkg_img, &g_app.custom_bkg_img_changed,
                                          background.data, background.size, 4.0f);

  if (!createColorShader()) return false;

  // Short-circuit order: once the render target fails fatally, neither the post shader nor the
  // scanner is set up.
  if (!createRenderTarget() || !createPostShader() || !initScanner()) return false;

  m_post_quad = new cMesh;
  m_post_quad->createUnitQuad();

  m_font = new cBitmapFont;
  // A font that cannot be made is dropped and the test runs without text.
  if (m_font->create(m_render_window->getDC(), 16, "Arial")) {
    m_font->setViewport(0, 0, m_width, m_height);
  } else {
    destroyOwned(m_font);
  }

  m_last_scan_time = 0;
  g_timer.start();

  loadLogoMesh();

  return initScene();
}

// E.g. an 800x600 window and a 2000x1000 image with aspect kept draws 800x400, centred.
void cKOVADemo::drawBackground() {
  if (!m_background_texture) return;
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_background_texture->m_texture_id);
  int draw_width = 0, draw_height = 0;
  backgroundDrawSize(m_width, m_height, static_cast<int>(m_background_texture->m_width),
                     static_cast<int>(m_background_texture->m_height),
                     g_app.preserve_img_aspect_ratio, &draw_width, &draw_height);
  m_background_quad->drawCentered(m_width, m_height, draw_width, draw_height);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

// Unbinding the target sends the following draws to the window; depth test, culling and blending
// are off so the full-window quad covers it all. Without a post shader nothing is drawn.
void cKOVADemo::postProcess() {
  m_render_target->unbind();
  glViewport(0, 0, m_width, m_height);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  cTexture* scene = m_render_target->getColorTexture(0);
  const GLuint scene_texture = scene ? scene->m_texture_id : 0;
  if (m_post_shader) {
    if (m_gl_level == 4) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, scene_texture);
      m_post_shader->bind();
      // The attribute slots are looked up from the bound program on every call; only position and
      // texture coordinates feed the FXAA program, the others are switched off with -1.
      m_post_quad->m_position_location = m_post_shader->getAttribLocation("In_Position");
      m_post_quad->m_texcoord_location = m_post_shader->getAttribLocation("In_UV");
      m_post_quad->m_normal_location = -1;
      m_post_quad->m_color_location = -1;
      m_post_quad->m_tangent_location = -1;
      m_post_draw_options.use_normals = 0;
      m_post_draw_options.use_colors = 0;
      m_post_draw_options.use_tangents = 0;
      m_post_draw_options.use_texcoords = 1;
      m_post_draw_options.patches = false;
      m_post_draw_options.instance_count = 1;
      m_post_quad->bindVertexAttribs(m_post_draw_options);
      m_post_quad->drawVertexAttribs(m_post_draw_options);
      m_post_quad->unbindVertexAttribs();
      m_post_shader->unbind();
      glBindTexture(GL_TEXTURE_2D, 0);
    } else {
      glDisable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, scene_texture);
      m_post_shader->bind();
      m_background_quad->drawCentered(m_width, m_height, m_width, m_height);
      m_post_shader->unbind();
      glBindTexture(GL_TEXTURE_2D, 0);
      glDisable(GL_TEXTURE_2D);
    }
  }
  glEnable(GL_DEPTH_TEST);
}

// Strictly more than the interval must pass: with interval 1000 and last 1000, elapsed 2000 waits
// and 2001 is due. The time is recorded even with the scanner off, so the interval keeps running
// while it is off.
void cKOVADemo::scanIfDue() {
  const unsigned int elapsed = g_app.elapsed_time;
  if (!scanDue(elapsed, m_last_scan_time, m_scan_interval)) return;
  if (g_app.scanner_enabled) {
    m_scanner->scan(g_app.threaded_artifact_scanning, g_app.quick_artifact_scanning);
  }
  m_last_scan_time = elapsed;
}

// Runs after the swap, so the delay adds to each frame's time without changing what is drawn; with
// the limiter off or a non-positive delay it returns at once.
void cKOVADemo::waitForLoadLimiter() {
  const int delay_us = g_app.gpu_load_limiter_delay_us;
  if (!g_app.gpu_load_limiter || delay_us <= 0) return;
  const int64_t start = g_timer.getElapsedTimeUs();
  // Throw-away work keeps the core busy without sleeping; volatile keeps the
  // compiler from dropping it.
  volatile double sink = 1.0;
  while (g_timer.getElapsedTimeUs() - start < delay_us) {
    for (int i = 0; i < 64; ++i) sink = sink * 1.0000001 + 0.5;
  }
}

bool cKOVADemo::render(double) {
  if (!m_initialized) return false;
  m_render_window->makeCurrent(true);

  // The target is used only when post processing or scanning needs the frame off-screen; otherwise
  // drawing goes straight to the back buffer.
  const bool offscreen = m_render_target && (g_app.post_processing || g_app.scanner_enabled);
  if (offscreen) m_render_target->bind();
  glViewport(0, 0, m_width, m_height);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  drawBackground();
  if (g_app.render_scene_enabled) renderScene(0.016);
  if (offscreen) postProcess();

  const bool benchmark = g_app.benchmark_mode;
  // NOTE: the scan reads the frame here, before the overlay and the swap:
  // on-screen texts never count as artifacts, and the back buffer (read when
  // there is no render target) is still defined; after a swap it is not on
  // most drivers.
  if (!benchmark) scanIfDue();

  if (benchmark) {
    // Timer ticks times seconds per tick; e.g. 15 s into a 30 s warm-up on 800 pixels gives a
    // 400-pixel bar.
    const double seconds = g_app.elapsed_time * g_app.seconds_per_tick;
    // During warm-up the scene is cleared away, only the bar is shown, and the frame is presented
    // early without the load-limiter wait.
    if (!g_app.benchmark_measuring) {
      glViewport(0, 0, m_width, m_height);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      drawProgressBar(progressBarLength(seconds, m_width, g_app.benchmark_warmup_sec), 0.0f, true);
      if (g_frame_complete_hook) g_frame_complete_hook();
      m_render_window->swapBuffers();
      return true;
    }
    // While measuring, the bar sits over the scene near the top edge (the overlay's origin is the
    // window centre) and fills over the duration, milliseconds converted to seconds.
    drawProgressBar(progressBarLength(seconds, m_width, g_app.benchmark_duration_ms * 0.001),
                    static_cast<float>(m_height / 2 - 10), false);
  } else if (g_app.enable_osi && g_osi_painter) {
    g_osi_painter(*this);
  }

  if (g_frame_complete_hook) g_frame_complete_hook();
  m_render_window->swapBuffers();
  waitForLoadLimiter();
  return true;
}

// Centre-origin orthographic projection: x runs -w/2..w/2, so the bar starts at the left edge and
// ends at length - w/2; with width 800 and length 400 it spans -400..0, 10 pixels high around y.
void cKOVADemo::drawProgressBar(float length, float y, bool warming_up) {
  // Without the overlay quad or the colour program no bar is drawn.
  if (!m_overlay_quad || !m_color_shader) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);

  const float half_width = m_width * 0.5f;
  const float half_height = m_height * 0.5f;
  float projection[16];
  makeOrtho(projection, -half_width, half_width, -half_height, half_height, -1.0f, 1.0f);
  if (m_color_shader->bind()) {
    m_color_shader->setUniformMatrix4fv("worldViewProjection", projection);
    const float left = -half_width;
    const float right = length - half_width;
    const float corners[4][2] = {{left, y - 5.0f}, {left, y + 5.0f}, {right, y + 5.0f},
                                 {right, y - 5.0f}};
    // Red on the left; green on the right while warming up, else yellow.
    const float right_red = warming_up ? 0.0f : 1.0f;
    for (int c = 0; c < 4; ++c) {
      const bool right_side = c >= 2;
      m_overlay_quad->m_positions[c] = vec4{corners[c][0], corners[c][1], 0.0f, 1.0f};
      m_overlay_quad->m_colors[c] =
          vec4{right_side ? right_red : 1.0f, right_side ? 1.0f : 0.0f, 0.0f, 1.0f};
    }
    m_overlay_quad->draw();
    m_color_shader->unbind();
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

// Shows the last off-screen frame without drawing a new one: the target's colour texture is drawn
// fullscreen, through the post shader when there is one; without a target only the swap happens.
bool cKOVADemo::present() {
  if (!m_initialized) return false;
  m_render_window->makeCurrent(true);
  if (m_render_target) {
    m_render_target->unbind();
    if (m_post_shader) m_post_shader->bind();
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    cTexture* scene = m_render_target->getColorTexture(0);
    glBindTexture(GL_TEXTURE_2D, scene ? scene->m_texture_id : 0);
    m_background_quad->drawFullscreen(m_width, m_height, 0, 0);
    if (m_post_shader) m_post_shader->unbind();
  }
  m_render_window->swapBuffers();
  return true;
}

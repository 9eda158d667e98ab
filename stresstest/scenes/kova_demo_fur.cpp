/*
 * Runs the fur scene's part of a test. initScene takes a hold on the shared layer images and
 * uploads them, copies the fur settings from g_app, loads an optional colour map, optionally
 * builds the animated background, then builds either the toon program or the shell program, and
 * then the base body program. Each renderScene draws the background, swaps in a newly picked
 * colour map, rotates the model, then draws the toon body or the opaque body under blended shells.
 * terminateScene frees what initScene made. reduceLoad may run on another thread and lowers the
 * atomic shell count and fur length.
 */
#include "kova_demo_fur.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "fur_layer_rules.h"
#include "glframework/artifact_scanner.h"
#include "glframework/gpu_shader.h"
#include "glframework/scene_math.h"
#include "glframework/texture.h"
#include "glframework/trelm_gl.h"
#include "layer_image_refusal.h"
#include "message_boxes.h"
#include "owned_object.h"
#include "scene_assets.h"
#include "scene_names.h"
#include "scene_shaders.h"

namespace {

// The length comes from strlen, so each source must be a NUL-terminated string.
bool loadStage(cGpuShader* shader, int stage, const char* source) {
  return shader->loadShaderFromMemory(stage, source, static_cast<int>(std::strlen(source)));
}

const int kVertexStage = 0;
const int kPixelStage = 1;

// The logo mesh takes part with normals and texture coordinates.
MeshDrawOptions logoDrawOptions(MeshDrawOptions options) {
  // Only these four flags are overwritten; every other field of the passed options is kept.
  options.use_normals = 1;
  options.use_texcoords = 1;
  options.use_colors = 0;
  options.use_tangents = 0;
  return options;
}

}  // namespace

// initScene replaces these from g_app. Until then reduceLoad steps from 80 shells and length 6.0,
// giving 70 and 5.8 after one call.
cKOVADemoFur::cKOVADemoFur()
    : m_fur_diffuse_texture(nullptr),
      m_fur_program(nullptr),
      m_base_shell_program(nullptr),
      m_background_program(nullptr),
      m_background_mesh(nullptr),
      m_layer_count(8),
      m_layer_texture_size(256),
      m_hair_count(30000),
      m_fur_length(6.0f),
      m_shell_count(80),
      m_layer_images{nullptr, 0},
      m_holds_layer_images(false),
      m_shell_program_uses_color_map(false) {
  // The "%s" form copies the name, truncated to 127 characters plus the terminator.
  std::snprintf(m_name, sizeof(m_name), "%s", kFurSceneName);
  m_gl_level = 2;
}

bool cKOVADemoFur::uploadLayerTextures() {
  // The hold is marked even when acquire returns no images, so deleteLayerTextures still releases
  // it. A second call never acquires twice.
  if (!m_holds_layer_images) {
    m_layer_images = acquireFurLayerTextures();
    m_holds_layer_images = true;
  }
  if (!m_layer_images.images) return false;
  // At any other GL level the images are held but no GL textures are made.
  if (m_gl_level != 2) return true;
  for (int i = 0; i < m_layer_images.count; ++i) {
    cTexture* image = m_layer_images.images[i];
    if (image) image->createTexture(false, true, 16.0f);
  }
  return true;
}

// Only the GL names are deleted; the images themselves stay with the shared store.
void cKOVADemoFur::deleteLayerTextures() {
  if (!m_holds_layer_images) return;
  if (m_layer_images.images && m_gl_level == 2) {
    for (int i = 0; i < m_layer_images.count; ++i) {
      cTexture* image = m_layer_images.images[i];
      if (image) image->deleteTexture();
    }
  }
  // The scene drops its copy before releasing, so it keeps no pointer to images the release may
  // free.
  m_layer_images = FurLayerImages{nullptr, 0};
  m_holds_layer_images = false;
  releaseFurLayerTextures();
}

cTexture* cKOVADemoFur::loadFurColorMap() {
  // Without a colour map asset the fallback has null data and size 0, so only the file path can
  // give a texture.
  const SceneBlob fallback =
      g_scene_assets.furColorMap ? g_scene_assets.furColorMap() : SceneBlob{nullptr, 0};
  return loadImageTexture(g_app.custom_fur_diffuse_map, &g_app.custom_fur_diffuse_map_changed,
                          fallback.data, fallback.size, 4.0f);
}

bool cKOVADemoFur::createBackgroundProgram() {
  m_background_program = new cGpuShader;
  if (!loadStage(m_background_program, kVertexStage, kFurBackgroundVertexShader) ||
      !loadStage(m_background_program, kPixelStage, kFurBackgroundPixelShader)) {
    const char* log = m_background_program->getInfoLog();
    showError("%s - %s", m_name, log ? log : "");
    deleteGpuShader(m_background_program);
    return false;
  }
  // On a link failure linkProgram has already deleted the program, so the pointer is null here.
  if (!linkProgram(m_background_program, "%s - Shader program creation failed: %s")) return false;
  float projection[16];
  // The ortho box is centred on the origin; a 128x128 window gives -64..64 on both axes, matching
  // the window-sized quad.
  makeOrtho(projection, -m_width * 0.5f, m_width * 0.5f, -m_height * 0.5f, m_height * 0.5f, -1.0f,
            1.0f);
  m_background_program->setUniformMatrix4fv("worldViewProjection", projection);
  m_background_program->setUniform1f("time", 1.0f);
  m_background_program->unbind();

  // The animated background replaces the static image.
  destroyOwned(m_background_texture);
  m_background_mesh = new cMesh;
  m_background_mesh->createQuad(static_cast<float>(m_width), static_cast<float>(m_height));
  return true;
}

bool cKOVADemoFur::createToonProgram() {
  // Uses the m_fur_program that initScene allocated. Only the view matrix is set here; the
  // model-view and MVP matrices are set in drawToon.
  if (!loadStage(m_fur_program, kVertexStage, kFurToonVertexShader) ||
      !loadStage(m_fur_program, kPixelStage, kFurToonPixelShader)) {
    const char* log = m_fur_program->getInfoLog();
    if (log) {
      writeLog("(%s) ERROR: shader program: %s", m_name, log);
      showError("%s", log);
    }
    deleteGpuShader(m_fur_program);
    return false;
  }
  // NOTE: a failed link is not reported here; the program then draws nothing.
  if (m_fur_program->bind()) {
    m_fur_program->setUniformMatrix4fv("viewMatrix", m_view_matrix);
    m_fur_program->unbind();
  }
  return true;
}

bool cKOVADemoFur::createShellProgram() {
  // Fixed once per build; drawFur picks its texture units from this flag, not from the current
  // map.
  m_shell_program_uses_color_map = m_fur_diffuse_texture != nullptr;
  const char* pixel =
      m_shell_program_uses_color_map ? kFurShellPixelShaderColorMap : kFurShellPixelShaderPlain;
  if (!loadStage(m_fur_program, kVertexStage, kFurShellVertexShader) ||
      !loadStage(m_fur_program, kPixelStage, pixel)) {
    if (m_fur_program->getInfoLog()) {
      showError("(%s) ERROR: unable to create the shader program!\r\nUpdate the graphics driver and "
                "try again.",
                m_name);
    }
    deleteGpuShader(m_fur_program);
    return false;
  }
  if (!linkProgram(m_fur_program, "(%s) ERROR: unable to create the shader program: %s")) {
    return false;
  }
  const bool heavy = g_app.heavy_power_draw;
  m_fur_program->setUniform1f("yv", heavy ? 4.0f : 3.0f);
  m_fur_program->setUniform1f("offset_xyz", heavy ? 2.0f : 4.0f);
  // Unit layout: with a colour map it is cmap on 0 and layers on 1, otherwise layers on 0.
  // drawFur's layer_unit follows the same choice.
  if (m_shell_program_uses_color_map) {
    m_fur_program->setUniform1i("cmap", 0);
    m_fur_program->setUniform1i("amap", 1);
  } else {
    m_fur_program->setUniform1i("amap", 0);
  }
  m_fur_program->setUniformMatrix4fv("viewMatrix", m_view_matrix);
  m_fur_program->setUniformMatrix4fv("projectionMatrix", m_projection_matrix);
  m_fur_program->unbind();
  return true;
}

void cKOVADemoFur::createBaseShellProgram() {
  // The object is allocated even if a stage fails, so terminateScene always has something to
  // delete.
  m_base_shell_program = new cGpuShader;
  // NOTE: without its vertex stage the body stays unlinked and undrawn; the
  // shells still run.
  if (!loadStage(m_base_shell_program, kVertexStage, kFurBaseVertexShader)) return;
  loadStage(m_base_shell_program, kPixelStage, kFurBasePixelShader);
  if (m_base_shell_program->bind()) {
    m_base_shell_program->setUniformMatrix4fv("viewMatrix", m_view_matrix);
    m_base_shell_program->setUniformMatrix4fv("projectionMatrix", m_projection_matrix);
    m_base_shell_program->unbind();
  }
}

bool cKOVADemoFur::initScene() {
  // Without its layer images the fur would run as blank shells.
  if (!uploadLayerTextures()) return refuseLayerImages(m_name, g_app.fur_layer_texture_size);
  // Copied only after the upload succeeds. m_layer_count may exceed the images actually held;
  // drawFur clamps it.
  m_layer_count = g_app.fur_layer_texture_count;
  m_layer_texture_size = g_app.fur_layer_texture_size;
  m_hair_count = g_app.fur_hair_count;
  m_fur_length = g_app.fur_length;
  m_shell_count = g_app.fur_shell_count;

  m_fur_diffuse_texture = loadFurColorMap();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);

  if (g_app.fur_test_dyn_bkg && !createBackgroundProgram()) return false;

  m_fur_program = new cGpuShader;
  // Each builder deletes m_fur_program on a stage failure and returns false, which aborts the
  // set-up.
  if (g_app.toon ? !createToonProgram() : !createShellProgram()) return false;

  createBaseShellProgram();
  return true;
}

bool cKOVADemoFur::terminateScene() {
  // GL names go first, while the context is current and the image array is still held.
  deleteLayerTextures();
  destroyOwned(m_background_mesh);
  destroyOwned(m_fur_diffuse_texture);
  deleteGpuShader(m_fur_program);
  deleteGpuShader(m_base_shell_program);
  deleteGpuShader(m_background_program);
  return true;
}

void cKOVADemoFur::reduceLoad() {
  // Runs on the monitoring thread; each store is atomic, and drawFur reads both once per frame.
  m_shell_count = reducedFurShellCount(m_shell_count);
  m_fur_length = reducedFurLength(m_fur_length);
}

void cKOVADemoFur::drawAnimatedBackground(float seconds) {
  glDisable(GL_CULL_FACE);
  // Depth test is off so the full-screen quad does not occlude the logo; it is re-enabled
  // afterwards, but culling stays off.
  glDisable(GL_DEPTH_TEST);
  if (m_background_program->bind()) {
    // The background stands still while the scanner compares frames.
    if (!g_app.scanner_enabled) m_background_program->setUniform1f("time", seconds);
    MeshDrawOptions options = {};
    options.use_texcoords = 1;
    m_background_mesh->drawVBO(options);
    m_background_program->unbind();
  }
  glEnable(GL_DEPTH_TEST);
}

void cKOVADemoFur::drawToon() {
  glDisable(GL_CULL_FACE);
  if (m_fur_program->bind()) {
    // The matrices are rebuilt only after renderScene marks them dirty: model times view, then
    // times projection.
    if (m_matrices_dirty) {
      multiplyMatrix(m_model_view_matrix, m_model_matrix, m_view_matrix);
      multiplyMatrix(m_model_view_projection_matrix, m_model_view_matrix, m_projection_matrix);
      m_fur_program->setUniformMatrix4fv("modelViewMatrix", m_model_view_matrix);
      m_fur_program->setUniformMatrix4fv("worldViewProjection", m_model_view_projection_matrix);
      m_matrices_dirty = false;
    }
    MeshDrawOptions options = logoDrawOptions(m_post_draw_options);
    m_logo_mesh->drawVBO(options);
    // The logo flags carry into m_post_draw_options for the frames that follow.
    m_post_draw_options = options;
    m_fur_program->unbind();
  }
  glDisable(GL_CULL_FACE);
}

void cKOVADemoFur::drawFur() {
  MeshDrawOptions options = logoDrawOptions(m_post_draw_options);

  glDisable(GL_CULL_FACE);
  // The body is drawn opaque with blending off; only the shells after it are blended over it.
  glDisable(GL_BLEND);
  if (m_base_shell_program->bind()) {
    m_base_shell_program->setUniform1f("offset_xyz", 4.0f);
    m_base_shell_program->setUniformMatrix4fv("modelMatrix", m_model_matrix);
    m_logo_mesh->drawVBO(options);
    m_base_shell_program->unbind();
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // NOTE: the layer unit follows the program that was built, not the colour
  // map of the moment: a map picked later must not move the layer images
  // off the unit the plain program samples.
  GLenum layer_unit = GL_TEXTURE0;
  if (m_shell_program_uses_color_map) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_fur_diffuse_texture ? m_fur_diffuse_texture->m_texture_id : 0);
    layer_unit = GL_TEXTURE1;
  }

  // Without layer images there is nothing to draw the shells with (an
  // unbound texture would give opaque black shells).
  const int layers = m_layer_count < m_layer_images.count ? m_layer_count : m_layer_images.count;
  // The VBO is bound once, and each shell re-issues drawElements with new uniforms.
  m_logo_mesh->bindVBO(options);
  if (layers > 0 && m_fur_program->bind()) {
    m_fur_program->setUniformMatrix4fv("modelMatrix", m_model_matrix);
    // One snapshot per frame: reduceLoad may lower both while we draw.
    const int shells = m_shell_count;
    const float fur_length = m_fur_length;
    GLuint bound = 0;
    for (int i = 0; i < shells; ++i) {
      // With 80 shells and length 6, shell 0 gets L 1.0 and _4 0.075, and shell 79 gets L 0.0125
      // and _4 6.0.
      m_fur_program->setUniform1f("L", 1.0f - static_cast<float>(i) / shells);
      m_fur_program->setUniform1f("_4", static_cast<float>(i + 1) / shells * fur_length);
      // A negative layer binds texture 0 for that shell.
      const int layer = furShellLayer(i, shells, layers);
      const cTexture* image = layer >= 0 ? m_layer_images.images[layer] : nullptr;
      const GLuint name = image ? image->m_texture_id : 0;
      // Rebinds only when the texture changes, so consecutive shells on one layer cost no bind.
      if (name != bound) {
        glActiveTexture(layer_unit);
        glBindTexture(GL_TEXTURE_2D, name);
        bound = name;
      }
      m_logo_mesh->drawElements();
    }
    m_fur_program->unbind();
  }
  m_logo_mesh->unbindVBO(options);
  m_post_draw_options = options;

  // Both units are cleared, so later draws find no fur texture bound.
  glActiveTexture(layer_unit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Gives up the rest of the thread's time slice.
  Sleep(0);
}

bool cKOVADemoFur::renderScene(double) {
  const float seconds = static_cast<float>(g_app.elapsed_time * g_app.seconds_per_tick);

  if (m_background_program && m_background_mesh) drawAnimatedBackground(seconds);

  // A new map replaces the old one only if it loads. The flag is cleared even when the load fails,
  // so a failed file is not retried until it changes again.
  if (g_app.custom_fur_diffuse_map_changed) {
    cTexture* map = loadFurColorMap();
    if (map) {
      destroyOwned(m_fur_diffuse_texture);
      m_fur_diffuse_texture = map;
      // The picture legitimately changes here, so the scanner's counts restart.
      if (m_scanner) m_scanner->resetCounters();
    }
    g_app.custom_fur_diffuse_map_changed = false;
  }

  float tilt = 90.0f, sway = 0.0f;
  // While scanning, and not benchmarking, the pose stays at a fixed tilt of 90 so that successive
  // frames match. Otherwise, at 0 seconds the tilt is 105 and the sway is 0.
  if (g_app.benchmark_mode || !g_app.scanner_enabled) {
    tilt = 90.0f + 15.0f * std::cos(seconds);
    sway = 10.0f * std::sin(seconds);
  }
  makeRotation(m_model_matrix, tilt, sway, 0.0f);
  m_matrices_dirty = true;

  if (!g_app.vsync_disabled || !m_fur_program || !m_logo_mesh) return true;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  if (g_app.toon) {
    drawToon();
  } else {
    drawFur();
  }
  return true;
}

#include "kova_demo_tess.h"

#include <cstdio>

#include "app_state.h"
#include "glframework/gpu_shader.h"
#include "glframework/scene_math.h"
#include "glframework/texture.h"
#include "glframework/trelm_gl.h"
#include "tess_load_rules.h"
#include "tess_scene_assets.h"
#include "scene_names.h"
#include "tess_scene_common.h"
#include "tess_shaders.h"

namespace {

const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
const float kUp[3] = {0.0f, 1.0f, 0.0f};

// The camera of initScene; each frame looks from nearer (kFrameCameraZ).
const float kSetupCameraZ = 105.0f;
const float kFrameCameraZ = 90.0f;
const float kFarPlane = 5000.0f;

void bindUnit(int unit, const cTexture* texture) {
  if (texture) bindTextureUnit(unit, texture->m_texture_id);
}

}  // namespace

cKOVADemoTess::cKOVADemoTess()
    : m_background_mesh(nullptr),
      m_background_program(nullptr),
      m_background_map(nullptr),
      m_tess_program(nullptr),
      m_bump_scale(kTessBumpScale),
      m_uv_scale(kTessUvScale),
      m_tess_level_outer(kTessLevel),
      m_tess_level_inner(kTessLevel),
      m_diffuse_texture(nullptr),
      m_bump_texture(nullptr),
      m_normal_texture(nullptr) {
  std::snprintf(m_name, sizeof(m_name), "%s", kTessSceneName);
  m_gl_level = 4;
}

bool cKOVADemoTess::createTessProgram() {
  const ProgramStage stages[] = {{kVertexStage, kTessVertexShader},
                                 {kTessControlStage, kTessControlShader},
                                 {kTessEvaluationStage, kTessEvaluationShader},
                                 {kPixelStage, kTessPixelShader}};
  m_tess_program = createSceneProgram(m_name, stages, 4);
  if (!m_tess_program) return false;
  cGpuShader* p = m_tess_program;
  setTessProgramCommons(p, m_projection_matrix, m_view_matrix, m_model_matrix);
  p->setUniform1i("diffuseMap", 0);
  p->setUniform1i("bumpMap", 1);
  p->setUniform1i("normalMap", 2);
  p->setUniform1f("bumpScale", m_bump_scale);
  p->setUniform4f("LightPosition", 0.0f, 50.0f, 100.0f, 1.0f);
  p->setUniform4f("LightAmbient", 0.6f, 0.5f, 0.5f, 1.0f);
  p->setUniform4f("LightDiffuse", 0.6f, 0.5f, 0.5f, 1.0f);
  p->setUniform4f("LightSpecular", 0.8f, 0.8f, 0.8f, 1.0f);
  startTessLevels(p, kTessLevel, kTessLevel, &m_tess_level_outer, &m_tess_level_inner);
  p->unbind();
  return true;
}

bool cKOVADemoTess::createBackgroundProgram() {
  const ProgramStage stages[] = {{kVertexStage, kTessBackgroundVertexShader},
                                 {kPixelStage, kTessBackgroundPixelShader}};
  m_background_program = createSceneProgram(m_name, stages, 2);
  if (!m_background_program) return false;
  const float eye[3] = {0.0f, 0.0f, 2.0f};
  float view[16], projection[16], view_projection[16];
  makeLookAt(kOrigin, eye, kUp, view);
  makeOrtho(projection, -m_width * 0.5f, m_width * 0.5f, -m_height * 0.5f, m_height * 0.5f, 1.0f,
            10.0f);
  multiplyMatrix(view_projection, view, projection);
  m_background_program->setUniform1i("tex0", 0);
  m_background_program->setUniform1f("time", 0.0f);
  m_background_program->setUniformMatrix4fv("WorldViewProjectionMatrix", view_projection);
  m_background_program->unbind();
  return true;
}

void cKOVADemoTess::prepareLogoMesh() {
  if (!m_logo_mesh) return;
  m_logo_mesh->computeFaceNormals();
  m_logo_mesh->computeTangents();
  wireMeshToProgram(m_logo_mesh, m_tess_program);
}

bool cKOVADemoTess::initScene() {
  makePerspective(m_projection_matrix, 60.0f, static_cast<float>(m_width) / m_height, 1.0f,
                  kFarPlane, 0.0f);
  m_camera_position[0] = 0.0f;
  m_camera_position[1] = 0.0f;
  m_camera_position[2] = kSetupCameraZ;
  m_camera_position[3] = 1.0f;
  makeLookAt(kOrigin, m_camera_position, kUp, m_view_matrix);

  if (!createTessProgram()) return false;
  if (!loadSurfaceMaps(m_name, &m_diffuse_texture, &m_bump_texture, &m_normal_texture))
    return false;
  if (!createBackgroundProgram()) return false;

  // The animated background replaces the static image.
  destroyOwned(m_background_texture);
  prepareLogoMesh();

  m_background_mesh = new cMesh;
  m_background_mesh->createQuad(static_cast<float>(m_width), static_cast<float>(m_height));
  wireMeshToProgram(m_background_mesh, m_background_program);

  // NOTE: without its picture the scene runs on without a background.
  const SceneBlob picture =
      g_tess_scene_assets.background ? g_tess_scene_assets.background() : SceneBlob{nullptr, 0};
  m_background_map = loadSceneTexture(picture.data, picture.size);
  return true;
}

bool cKOVADemoTess::terminateScene() {
  destroyOwned(m_background_mesh);
  deleteGpuShader(m_background_program);
  destroyOwned(m_background_map);
  deleteGpuShader(m_tess_program);
  destroyOwned(m_diffuse_texture);
  destroyOwned(m_bump_texture);
  destroyOwned(m_normal_texture);
  return true;
}

void cKOVADemoTess::reduceLoad() {
  m_tess_level_outer = reducedTessLevel(m_tess_level_outer);
  m_tess_level_inner = reducedTessLevel(m_tess_level_inner);
}

void cKOVADemoTess::drawBackground(float seconds) {
  if (!m_background_program || !m_background_mesh) return;
  bindUnit(0, m_background_map);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  if (m_background_program->bind()) {
    // The background stands still while the scanner compares frames.
    if (!g_app.scanner_enabled) m_background_program->setUniform1f("time", seconds);
    drawQuadThroughAttributes(m_background_mesh);
    m_background_program->unbind();
  }
  glEnable(GL_DEPTH_TEST);
}

void cKOVADemoTess::drawLogo() {
  bindUnit(0, m_diffuse_texture);
  bindUnit(1, m_bump_texture);
  bindUnit(2, m_normal_texture);
  glDisable(GL_CULL_FACE);
  if (!m_tess_program || !m_logo_mesh || !m_tess_program->bind()) return;
  cGpuShader* p = m_tess_program;
  p->setUniform1f("time", 0.0f);
  p->setUniformMatrix4fv("ViewMatrix", m_view_matrix);
  p->setUniformMatrix4fv("ModelMatrix", m_model_matrix);
  p->setUniform4f("LightPosition", m_camera_position[0], m_camera_position[1] + 5.0f,
                  m_camera_position[2], 1.0f);
  p->setUniform1f("bumpScale", m_bump_scale);
  p->setUniform4f("UVScale", m_uv_scale, m_uv_scale, 0.0f, 0.0f);
  p->setUniform1f("tessLevelOuter", m_tess_level_outer);
  p->setUniform1f("tessLevelInner", m_tess_level_inner);

  MeshDrawOptions options = {};
  options.use_normals = 1;
  options.use_texcoords = 1;
  options.use_tangents = 1;
  options.patches = true;
  options.instance_count = 1;
  m_logo_mesh->bindVertexAttribs(options);
  m_logo_mesh->drawVertexAttribs(options);
  m_logo_mesh->unbindVertexAttribs();
  p->unbind();
}

bool cKOVADemoTess::renderScene(double) {
  const double seconds = g_app.elapsed_time * g_app.seconds_per_tick;
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  drawBackground(static_cast<float>(seconds));

  m_camera_position[0] = 0.0f;
  m_camera_position[1] = 0.0f;
  m_camera_position[2] = kFrameCameraZ;
  m_camera_position[3] = 1.0f;
  makeLookAt(kOrigin, m_camera_position, kUp, m_view_matrix);

  const ScenePose pose = scenePose(seconds, g_app.benchmark_mode, g_app.scanner_enabled);
  makeRotation(m_model_matrix, pose.tilt, pose.sway, 0.0f);
  m_matrices_dirty = true;

  drawLogo();

  glDisable(GL_CULL_FACE);
  bindTextureUnit(2, 0);
  bindTextureUnit(1, 0);
  bindTextureUnit(0, 0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  return true;
}

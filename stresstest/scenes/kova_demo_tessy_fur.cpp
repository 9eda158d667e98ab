#include "kova_demo_tessy_fur.h"

#include <cstdio>

#include "app_state.h"
#include "fur_layer_rules.h"
#include "glframework/gpu_shader.h"
#include "glframework/scene_math.h"
#include "glframework/texture.h"
#include "glframework/trelm_gl.h"
#include "layer_image_refusal.h"
#include "tess_load_rules.h"
#include "scene_names.h"
#include "tess_scene_common.h"
#include "tess_shaders.h"
#include "tessy_fur_layers.h"

namespace {

const float kTorusMajorRadius = 10.0f;
const float kTorusMinorRadius = 3.0f;
const int kTorusSegments = 20;
const float kCameraZ = 30.0f;

// Units of the fur program's samplers.
const int kLayerUnit = 0;
const int kBumpUnit = 1;
const int kNormalUnit = 2;
const int kDiffuseUnit = 3;

GLuint textureName(const cTexture* texture) { return texture ? texture->m_texture_id : 0; }

}  // namespace

cKOVADemoTessyFur::cKOVADemoTessyFur()
    : m_background_mesh(nullptr),
      m_background_program(nullptr),
      m_torus_mesh(nullptr),
      m_fur_program(nullptr),
      m_body_program(nullptr),
      m_bump_scale(kTessyFurBumpScale),
      m_uv_scale(kTessyFurUvScale),
      m_diffuse_texture(nullptr),
      m_bump_texture(nullptr),
      m_normal_texture(nullptr),
      m_layer_textures(nullptr),
      m_layer_count(kTessyFurLayerCount),
      m_layer_texture_size(kTessyFurLayerSize),
      m_hair_count(kTessyFurHairCount),
      // NOTE: the constructor's levels; initScene sets the ones drawn with.
      m_tess_level_outer(8.0f),
      m_tess_level_inner(16.0f),
      m_fur_length(kTessyFurLength),
      m_shell_count(kTessyFurShellCount) {
  std::snprintf(m_name, sizeof(m_name), "%s", kTessyFurSceneName);
  m_gl_level = 4;
}

bool cKOVADemoTessyFur::createLayerTextures() {
  freeLayerTextures();
  if (m_layer_count <= 0 || m_layer_texture_size <= 0) return false;
  m_layer_textures = new cTexture*[m_layer_count]();
  for (int i = 0; i < m_layer_count; ++i) {
    cTexture* image = new cTexture;
    m_layer_textures[i] = image;
    const unsigned int size = static_cast<unsigned int>(m_layer_texture_size);
    if (!image->allocRGBA(size, size) ||
        !fillTessyFurLayerImage(image->getRGBAData(), m_layer_texture_size, i, m_layer_count,
                                m_hair_count, kRuntimeHairRandom)) {
      freeLayerTextures();
      return false;
    }
  }
  return true;
}

bool cKOVADemoTessyFur::uploadLayerTextures() {
  if (!m_layer_textures) return false;
  for (int i = 0; i < m_layer_count; ++i) {
    // Nearest filtering keeps every hair a sharp single texel.
    if (m_layer_textures[i]) m_layer_textures[i]->createTexture(false, false, 1.0f);
  }
  return true;
}

void cKOVADemoTessyFur::freeLayerTextures() {
  if (!m_layer_textures) return;
  for (int i = 0; i < m_layer_count; ++i) {
    if (!m_layer_textures[i]) continue;
    m_layer_textures[i]->freeData();
    delete m_layer_textures[i];
  }
  delete[] m_layer_textures;
  m_layer_textures = nullptr;
}

void cKOVADemoTessyFur::deleteLayerTextureNames() {
  if (!m_layer_textures) return;
  for (int i = 0; i < m_layer_count; ++i)
    if (m_layer_textures[i]) m_layer_textures[i]->deleteTexture();
}

bool cKOVADemoTessyFur::createFurProgram() {
  const ProgramStage stages[] = {{kVertexStage, kTessyFurVertexShader},
                                 {kTessControlStage, kTessyFurControlShader},
                                 {kTessEvaluationStage, kTessyFurEvaluationShader},
                                 {kPixelStage, kTessyFurPixelShader}};
  m_fur_program = createSceneProgram(m_name, stages, 4);
  if (!m_fur_program) return false;
  cGpuShader* p = m_fur_program;
  setTessProgramCommons(p, m_projection_matrix, m_view_matrix, m_model_matrix);
  p->setUniform1i("diffuseMap", kDiffuseUnit);
  p->setUniform1i("bumpMap", kBumpUnit);
  p->setUniform1i("normalMap", kNormalUnit);
  p->setUniform1i("fur_noise_map", kLayerUnit);
  p->setUniform1f("bumpScale", m_bump_scale);
  p->setUniform1f("UVScale", m_uv_scale);
  startTessLevels(p, kTessyFurLevelOuter, kTessyFurLevelInner, &m_tess_level_outer,
                  &m_tess_level_inner);
  p->unbind();
  return true;
}

bool cKOVADemoTessyFur::createBodyProgram() {
  const ProgramStage stages[] = {{kVertexStage, kTessyFurBodyVertexShader},
                                 {kPixelStage, kTessyFurBodyPixelShader}};
  m_body_program = createSceneProgram(m_name, stages, 2);
  if (!m_body_program) return false;
  cGpuShader* p = m_body_program;
  p->setUniformMatrix4fv("ProjectionMatrix", m_projection_matrix);
  p->setUniformMatrix4fv("ViewMatrix", m_view_matrix);
  p->setUniformMatrix4fv("ModelMatrix", m_model_matrix);
  p->setUniform1i("diffuseMap", kDiffuseUnit);
  p->setUniform4f("MaterialAmbient", 0.7f, 0.7f, 0.7f, 1.0f);
  p->setUniform4f("MaterialDiffuse", 0.7f, 0.7f, 0.7f, 1.0f);
  p->setUniform1f("UVScale", m_uv_scale);
  p->unbind();
  return true;
}

bool cKOVADemoTessyFur::createBackground() {
  const ProgramStage stages[] = {{kVertexStage, kTessyFurBackgroundVertexShader},
                                 {kPixelStage, kTessyFurBackgroundPixelShader}};
  m_background_program = createSceneProgram(m_name, stages, 2);
  if (!m_background_program) return false;
  float projection[16];
  makeOrtho(projection, -m_width * 0.5f, m_width * 0.5f, -m_height * 0.5f, m_height * 0.5f, -1.0f,
            1.0f);
  m_background_program->setUniformMatrix4fv("WorldViewProjectionMatrix", projection);
  m_background_program->setUniform1i("tex0", 0);
  m_background_program->unbind();
  m_background_mesh = new cMesh;
  m_background_mesh->createQuad(static_cast<float>(m_width), static_cast<float>(m_height));
  wireMeshToProgram(m_background_mesh, m_background_program);
  return true;
}

bool cKOVADemoTessyFur::initScene() {
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  makePerspective(m_projection_matrix, 60.0f, static_cast<float>(m_width) / m_height, 1.0f, 500.0f,
                  0.0f);
  m_camera_position[0] = 0.0f;
  m_camera_position[1] = 0.0f;
  m_camera_position[2] = kCameraZ;
  m_camera_position[3] = 1.0f;
  makeLookAt(origin, m_camera_position, up, m_view_matrix);
  makeRotation(m_model_matrix, 0.0f, 0.0f, 0.0f);

  if (!createFurProgram() || !createBodyProgram()) return false;
  if (!loadSurfaceMaps(m_name, &m_diffuse_texture, &m_bump_texture, &m_normal_texture))
    return false;
  // NOTE: a shell whose layer image is missing would be drawn without its
  // hairs; the test is refused instead.
  if (!createLayerTextures()) return refuseLayerImages(m_name, m_layer_texture_size);
  uploadLayerTextures();
  m_torus_mesh = new cMesh;
  m_torus_mesh->createTorus(kTorusMajorRadius, kTorusMinorRadius, kTorusSegments);
  return createBackground();
}

bool cKOVADemoTessyFur::terminateScene() {
  // NOTE: any step of initScene may have failed; everything here is
  // checked for null, the layer array included.
  deleteLayerTextureNames();
  freeLayerTextures();
  destroyOwned(m_background_mesh);
  deleteGpuShader(m_background_program);
  destroyOwned(m_torus_mesh);
  deleteGpuShader(m_fur_program);
  deleteGpuShader(m_body_program);
  destroyOwned(m_diffuse_texture);
  destroyOwned(m_bump_texture);
  destroyOwned(m_normal_texture);
  return true;
}

void cKOVADemoTessyFur::reduceLoad() {
  const TessyFurLoad now = {m_shell_count, m_fur_length, m_tess_level_outer, m_tess_level_inner};
  const TessyFurLoad next = reducedTessyFurLoad(now);
  m_shell_count = next.shell_count;
  m_fur_length = next.fur_length;
  m_tess_level_outer = next.tess_level_outer;
  m_tess_level_inner = next.tess_level_inner;
}

void cKOVADemoTessyFur::drawBackground() {
  if (!m_background_program || !m_background_mesh || !m_background_program->bind()) return;
  // The base class's background image again, stretched over the whole
  // window. NOTE: bound here because the base's background step leaves no
  // texture bound behind it.
  bindTextureUnit(0, textureName(m_background_texture));
  drawQuadThroughAttributes(m_background_mesh);
  m_background_program->unbind();
}

void cKOVADemoTessyFur::drawBody() {
  glEnable(GL_CULL_FACE);
  if (!m_body_program->bind()) return;
  m_body_program->setUniformMatrix4fv("ModelMatrix", m_model_matrix);
  wireMeshToProgram(m_torus_mesh, m_body_program);
  MeshDrawOptions options = {};
  options.use_normals = 1;
  options.use_texcoords = 1;
  options.instance_count = 1;
  m_torus_mesh->bindVertexAttribs(options);
  m_torus_mesh->drawVertexAttribs(options);
  m_torus_mesh->unbindVertexAttribs();
  m_body_program->unbind();
}

void cKOVADemoTessyFur::drawFur() {
  if (!m_layer_textures || !m_fur_program->bind()) return;
  // One snapshot per frame: reduceLoad may lower these while we draw.
  const int shells = m_shell_count;
  const float fur_length = m_fur_length;
  const float level_outer = m_tess_level_outer;
  const float level_inner = m_tess_level_inner;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  cGpuShader* p = m_fur_program;
  p->setUniformMatrix4fv("ModelMatrix", m_model_matrix);
  p->setUniform1f("bumpScale", m_bump_scale);
  p->setUniform1f("UVScale", m_uv_scale);
  p->setUniform1f("tessLevelOuter", level_outer);
  p->setUniform1f("tessLevelInner", level_inner);

  wireMeshToProgram(m_torus_mesh, m_fur_program);
  MeshDrawOptions options = {};
  options.use_normals = 1;
  options.use_texcoords = 1;
  options.patches = true;
  options.instance_count = 1;
  m_torus_mesh->bindVertexAttribs(options);
  GLuint bound = 0;
  bool any_bound = false;
  for (int i = 0; i < shells; ++i) {
    const float f = static_cast<float>(i + 1) / shells;
    p->setUniform1f("FurLength", f * fur_length);
    p->setUniform1f("Layer", f);
    const int layer = furShellLayer(i, shells, m_layer_count);
    const GLuint name = layer >= 0 ? textureName(m_layer_textures[layer]) : 0;
    if (!any_bound || name != bound) {
      bindTextureUnit(kLayerUnit, name);
      bound = name;
      any_bound = true;
    }
    m_torus_mesh->drawVertexAttribs(options);
  }
  m_torus_mesh->unbindVertexAttribs();
  p->unbind();
}

bool cKOVADemoTessyFur::renderScene(double) {
  const double seconds = g_app.elapsed_time * g_app.seconds_per_tick;
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  drawBackground();
  glEnable(GL_DEPTH_TEST);

  const ScenePose pose = scenePose(seconds, g_app.benchmark_mode, g_app.scanner_enabled);
  makeRotation(m_model_matrix, pose.tilt, pose.sway, 0.0f);
  m_matrices_dirty = true;

  if (m_layer_textures && m_layer_count > 0)
    bindTextureUnit(kLayerUnit, textureName(m_layer_textures[0]));
  if (m_bump_texture) bindTextureUnit(kBumpUnit, textureName(m_bump_texture));
  if (m_normal_texture) bindTextureUnit(kNormalUnit, textureName(m_normal_texture));
  if (m_diffuse_texture) bindTextureUnit(kDiffuseUnit, textureName(m_diffuse_texture));

  if (m_torus_mesh && m_body_program && m_fur_program) {
    drawBody();
    drawFur();
  }

  glDisable(GL_CULL_FACE);
  for (int unit = kDiffuseUnit; unit >= kLayerUnit; --unit) bindTextureUnit(unit, 0);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  return true;
}

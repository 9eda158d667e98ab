#include "tess_scene_common.h"

#include <cmath>
#include <cstring>

#include "glframework/gpu_shader.h"
#include "glframework/texture.h"
#include "glframework/trelm_gl.h"
#include "message_boxes.h"
#include "tess_scene_assets.h"

const int kVertexStage = 0;
const int kPixelStage = 1;
const int kTessControlStage = 3;
const int kTessEvaluationStage = 4;

namespace {

const char* textOrEmpty(const char* text) { return text ? text : ""; }

const float kSurfaceAnisotropy = 16.0f;

}  // namespace

cGpuShader* createSceneProgram(const char* scene_name, const ProgramStage* stages, int count) {
  cGpuShader* program = new cGpuShader;
  for (int i = 0; i < count; ++i) {
    const char* source = stages[i].source;
    if (!program->loadShaderFromMemory(stages[i].stage, source,
                                       static_cast<int>(std::strlen(source)))) {
      showError("%s - %s", scene_name, textOrEmpty(program->getInfoLog()));
      destroyOwned(program);
      return nullptr;
    }
  }
  if (!program->bind()) {
    showError("%s - Shader program creation failed: %s", scene_name,
              textOrEmpty(program->getInfoLog()));
    destroyOwned(program);
    return nullptr;
  }
  return program;
}

cTexture* loadSceneTexture(const void* data, size_t size) {
  if (!data || size == 0) return nullptr;
  cTexture* texture = new cTexture;
  if (!texture->loadFromMemory(static_cast<const unsigned char*>(data), size) ||
      !texture->createTexture(true, true, kSurfaceAnisotropy)) {
    destroyOwned(texture);
  }
  return texture;
}

bool loadSurfaceMaps(const char* scene_name, cTexture** diffuse, cTexture** bump,
                     cTexture** normal) {
  const SceneBlob surface =
      g_tess_scene_assets.surface ? g_tess_scene_assets.surface() : SceneBlob{nullptr, 0};
  const SceneBlob normals =
      g_tess_scene_assets.normalMap ? g_tess_scene_assets.normalMap() : SceneBlob{nullptr, 0};
  *diffuse = loadSceneTexture(surface.data, surface.size);
  if (!*diffuse) {
    showError("%s - Diffuse texture loading failed", scene_name);
    return false;
  }
  // The colour map's red channel doubles as the height map.
  *bump = loadSceneTexture(surface.data, surface.size);
  if (!*bump) {
    showError("%s - Bump texture loading failed", scene_name);
    return false;
  }
  *normal = loadSceneTexture(normals.data, normals.size);
  if (!*normal) {
    showError("%s - Normal texture loading failed", scene_name);
    return false;
  }
  return true;
}

ScenePose scenePose(double seconds, bool benchmark_mode, bool scanner_enabled) {
  // Frames of a scanned stress test must be comparable: the object stands still.
  if (!benchmark_mode && scanner_enabled) return ScenePose{90.0f, 0.0f};
  const float t = static_cast<float>(seconds);
  return ScenePose{90.0f + 15.0f * std::cos(t), 10.0f * std::sin(t)};
}

void bindTextureUnit(int unit, GLuint name) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, name);
}

void setTessProgramCommons(cGpuShader* program, const float* projection, const float* view,
                           const float* model) {
  program->setUniformMatrix4fv("ProjectionMatrix", projection);
  program->setUniformMatrix4fv("ViewMatrix", view);
  program->setUniformMatrix4fv("ModelMatrix", model);
  program->setUniform4f("MatAmbient", 0.9f, 0.9f, 0.9f, 1.0f);
  program->setUniform4f("MatDiffuse", 0.9f, 0.9f, 0.9f, 1.0f);
  program->setUniform4f("MatSpecular", 0.1f, 0.1f, 0.1f, 1.0f);
}

void startTessLevels(cGpuShader* program, float outer, float inner,
                     std::atomic<float>* outer_member, std::atomic<float>* inner_member) {
  *outer_member = outer;
  *inner_member = inner;
  program->setUniform1f("tessLevelOuter", outer);
  program->setUniform1f("tessLevelInner", inner);
}

void drawQuadThroughAttributes(cMesh* quad) {
  MeshDrawOptions options = {};
  options.use_texcoords = 1;
  options.instance_count = 1;
  quad->bindVertexAttribs(options);
  quad->drawVertexAttribs(options);
  quad->unbindVertexAttribs();
}

void wireMeshToProgram(cMesh* mesh, cGpuShader* program) {
  mesh->m_position_location = program->getAttribLocation("In_Position");
  mesh->m_normal_location = program->getAttribLocation("In_Normal");
  mesh->m_texcoord_location = program->getAttribLocation("In_UV");
  mesh->m_tangent_location = program->getAttribLocation("In_Tangent");
  mesh->m_color_location = -1;
}

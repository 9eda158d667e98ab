// cKOVADemoTessyFur, "Furry-Tessy Donut" (OpenGL 4): a torus drawn once as
// a lit body and then as many fur shells, each pushed out along the normal,
// tessellated on the GPU with height displacement and blended over the
// body with a random-hair mask from the scene's own layer images.
//
// The render thread makes one with `new cKOVADemoTessyFur` and drives it
// through the cKOVADemo operations.
#pragma once

#include <atomic>

#include "kova_demo.h"

class cKOVADemoTessyFur : public cKOVADemo {
 public:
  cKOVADemoTessyFur();

  bool initScene() override;
  bool terminateScene() override;
  bool renderScene(double dt) override;
  void reduceLoad() override;

  // The layer images on the CPU (replacing any earlier ones; false, with
  // none left, when any of them cannot be had), their GL textures (false
  // without images) and their release.
  bool createLayerTextures();
  bool uploadLayerTextures();
  void freeLayerTextures();

  cMesh* m_background_mesh;
  cGpuShader* m_background_program;
  cMesh* m_torus_mesh;
  cGpuShader* m_fur_program;
  cGpuShader* m_body_program;
  float m_bump_scale;
  float m_uv_scale;
  cTexture* m_diffuse_texture;
  cTexture* m_bump_texture;
  cTexture* m_normal_texture;
  cTexture** m_layer_textures;  // m_layer_count images, or null
  int m_layer_count;
  int m_layer_texture_size;
  int m_hair_count;
  // NOTE: lowered by reduceLoad on the monitoring thread while the render
  // thread draws; each frame reads them once and derives every count and
  // image index from that snapshot.
  std::atomic<float> m_tess_level_outer;
  std::atomic<float> m_tess_level_inner;
  std::atomic<float> m_fur_length;
  std::atomic<int> m_shell_count;

 private:
  bool createFurProgram();
  bool createBodyProgram();
  bool createBackground();
  void deleteLayerTextureNames();
  void drawBackground();
  void drawBody();
  void drawFur();
};

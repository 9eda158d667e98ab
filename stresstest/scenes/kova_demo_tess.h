// cKOVADemoTess, "Tessy KOVA" (OpenGL 4): the logo mesh drawn as patches
// through a four-stage program that subdivides every triangle on the GPU,
// displaces the new vertices by a height map and lights them through a
// normal map, in front of an animated background. The load comes from the
// tessellation levels, which the load limiter lowers step by step.
//
// The render thread makes one with `new cKOVADemoTess` and drives it through
// the cKOVADemo operations.
#pragma once

#include <atomic>

#include "kova_demo.h"

class cKOVADemoTess : public cKOVADemo {
 public:
  cKOVADemoTess();

  bool initScene() override;
  bool terminateScene() override;
  bool renderScene(double dt) override;
  void reduceLoad() override;

  cMesh* m_background_mesh;
  cGpuShader* m_background_program;
  cTexture* m_background_map;
  cGpuShader* m_tess_program;
  float m_bump_scale;
  float m_uv_scale;
  // NOTE: lowered by reduceLoad on the monitoring thread while the render
  // thread draws; each frame reads them once.
  std::atomic<float> m_tess_level_outer;
  std::atomic<float> m_tess_level_inner;
  cTexture* m_diffuse_texture;
  cTexture* m_bump_texture;
  cTexture* m_normal_texture;

 private:
  bool createTessProgram();
  bool createBackgroundProgram();
  void prepareLogoMesh();
  void drawBackground(float seconds);
  void drawLogo();
};

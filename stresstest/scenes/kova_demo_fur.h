// cKOVADemoFur, "Furry KOVA" (OpenGL 2): the logo mesh drawn as a solid
// inner body wrapped in many stacked, semi-transparent shells textured with
// the shared random-hair layer images; a toon-shaded body with "/toon"; an
// optional animated background.
#pragma once

#include <atomic>

#include "fur_layers.h"
#include "kova_demo.h"

class cKOVADemoFur : public cKOVADemo {
 public:
  cKOVADemoFur();

  bool initScene() override;
  bool terminateScene() override;
  bool renderScene(double dt) override;
  void reduceLoad() override;

  // GL textures of the layer images (level 2 only); false without images.
  bool uploadLayerTextures();
  void deleteLayerTextures();

  cTexture* m_fur_diffuse_texture;
  cGpuShader* m_fur_program;
  cGpuShader* m_base_shell_program;
  cGpuShader* m_background_program;
  cMesh* m_background_mesh;
  int m_layer_count;
  int m_layer_texture_size;
  int m_hair_count;
  // NOTE: lowered by reduceLoad on the monitoring thread while the render
  // thread draws; each frame reads both once.
  std::atomic<float> m_fur_length;
  std::atomic<int> m_shell_count;
  FurLayerImages m_layer_images;  // held from initScene to terminateScene

 private:
  bool createBackgroundProgram();
  bool createToonProgram();
  bool createShellProgram();
  void createBaseShellProgram();
  cTexture* loadFurColorMap();
  void drawAnimatedBackground(float seconds);
  void drawToon();
  void drawFur();

  bool m_holds_layer_images;
  bool m_shell_program_uses_color_map;
};

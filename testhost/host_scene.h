// What the test host draws every frame: a turning torus and text lines
// about the loaded plug-in, with the host library's own objects.
#pragma once

#include "vexa3d/vexa3d.h"

namespace kova_host {

class HostScene {
 public:
  HostScene();
  ~HostScene();
  // False (logged) when an object cannot be made.
  bool create(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window);
  void render(float time_s, const char* const* lines, int num_lines);
  void destroy();

 private:
  vexa3d::Renderer* m_renderer;
  vexa3d::RenderWindow* m_window;
  vexa3d::Camera* m_camera;
  vexa3d::MeshTorus* m_torus;
  vexa3d::Font* m_font;
  vexa3d::GpuProgram* m_program;
};

}  // namespace kova_host

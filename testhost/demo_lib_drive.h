// What the test host does with the demo-objects plug-in besides listing its
// catalogue: the fur set up as a script would and drawn every frame in a
// corner, and the Julia4D renderer (kernel text from the data library
// beside host.exe) computing into a texture every frame.
#pragma once

#include "demo_lib_plugin.h"
#include "vexa3d/vexa3d.h"

namespace kova_host {

class DemoLibDrive {
 public:
  DemoLibDrive(DemoLibPlugin* demo, vexa3d::Renderer* renderer, vexa3d::RenderWindow* window)
      : m_demo(demo), m_renderer(renderer), m_window(window) {}
  void begin();
  // After the host scene: the shells over it, the Julia frame into its texture.
  void draw();
  void end();

 private:
  bool begin_fur();
  bool begin_julia();

  DemoLibPlugin* m_demo;
  vexa3d::Renderer* m_renderer;
  vexa3d::RenderWindow* m_window;
  vexa3d::Camera* m_camera = nullptr;
  vexa3d::Texture* m_julia_texture = nullptr;
  bool m_fur = false;
  bool m_julia = false;
  int m_frame = 0;  // frames drawn, for the animation and the first frame's lines
};

}  // namespace kova_host

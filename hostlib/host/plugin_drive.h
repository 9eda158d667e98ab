// What the test host does with a plug-in of a kind it knows the interface
// of (the host's own interface classes): a short, logged exercise of its
// operations, once after start and then every frame.
#pragma once

#include "demo_lib_drive.h"
#include "vexa3d/plugin.h"

namespace kova_host {

class PluginDrive {
 public:
  PluginDrive(vexa3d::Plugin* plugin, vexa3d::Renderer* renderer, vexa3d::RenderWindow* window)
      : m_plugin(plugin),
        m_demo(static_cast<DemoLibPlugin*>(plugin), renderer, window) {}
  // Once after start; writes what it found to the host log.
  void begin();
  // Once per frame with the frame time in seconds.
  void frame(float dt_s, int frame_index);
  // Once per frame after the host scene, with the time since the start.
  void draw(float time_s, int frame_index);
  // Before stop: releases what begin() made.
  void end();

 private:
  vexa3d::Plugin* m_plugin;
  DemoLibDrive m_demo;  // used only with a demo-objects plug-in
  int m_scene = 0;
  int m_ball = -1;
};

}  // namespace kova_host

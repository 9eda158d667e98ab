// What the test host does with a plug-in of a kind it knows the interface
// of (the host's own interface classes): a short, logged exercise of its
// operations, once after start and then every frame.
#pragma once

#include <memory>

#include "vexa3d/plugin.h"
#include "vexa3d/renderer.h"

namespace kova_host {

class DemoLibDrive;
class GpuMonitorDrive;

class PluginDrive {
 public:
  // The renderer and window are for plug-ins that draw into the frame.
  PluginDrive(vexa3d::Plugin* plugin, vexa3d::Renderer* renderer = nullptr,
              vexa3d::RenderWindow* window = nullptr);
  ~PluginDrive();
  // Once after start; writes what it found to the host log.
  void begin();
  // Once per frame with the frame time in seconds.
  void frame(float dt_s, int frame_index);
  // Once per frame after the host's scene: what the plug-in draws over it.
  void draw();
  // Before stop: releases what begin() made.
  void end();

 private:
  vexa3d::Plugin* m_plugin;
  vexa3d::Renderer* m_renderer;
  vexa3d::RenderWindow* m_window;
  std::unique_ptr<GpuMonitorDrive> m_gpu_monitor;
  std::unique_ptr<DemoLibDrive> m_demo;
  int m_scene = 0;
  int m_ball = -1;
};

}  // namespace kova_host

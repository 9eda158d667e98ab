// What the test host does with a plug-in of a kind it knows the interface
// of (the host's own interface classes): a short, logged exercise of its
// operations, once after start and then every frame.
#pragma once

#include "vexa3d/plugin.h"

namespace kova_host {

class PluginDrive {
 public:
  explicit PluginDrive(vexa3d::Plugin* plugin) : m_plugin(plugin) {}
  // Once after start; writes what it found to the host log.
  void begin();
  // Once per frame with the frame time in seconds.
  void frame(float dt_s, int frame_index);
  // Before stop: releases what begin() made.
  void end();

 private:
  vexa3d::Plugin* m_plugin;
  int m_scene = 0;
  int m_ball = -1;
};

}  // namespace kova_host

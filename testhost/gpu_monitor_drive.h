// What the test host does with a GPU monitor, as a host's scene script
// would: use an overclocking tool's block when one is published, else the
// drivers; draw the overlay with its text lines every frame. The host's own
// refresh (PluginDrive::frame) keeps the values fresh.
#pragma once

#include "gpu_monitor.h"
#include "vexa3d/vexa3d.h"

namespace kova_host {

class GpuMonitorDrive {
 public:
  GpuMonitorDrive(GpuMonitor* monitor, vexa3d::Renderer* renderer, vexa3d::RenderWindow* window)
      : m_monitor(monitor), m_renderer(renderer), m_window(window) {}
  ~GpuMonitorDrive() { end(); }
  void begin();
  void draw();
  // Logs the last values and frees the overlay.
  void end();

 private:
  GpuMonitorDrive(const GpuMonitorDrive&) = delete;
  GpuMonitorDrive& operator=(const GpuMonitorDrive&) = delete;

  GpuMonitor* m_monitor;
  vexa3d::Renderer* m_renderer;
  vexa3d::RenderWindow* m_window;
  vexa3d::Font* m_font = nullptr;
  bool m_overlay = false;
  bool m_begun = false;
};

}  // namespace kova_host

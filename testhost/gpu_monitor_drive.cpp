#include "gpu_monitor_drive.h"

#include "vexa3d/log_mgr.h"

namespace kova_host {

namespace {

struct ToolBlock {
  GpuMonitor::u32 signature;
  const char* name;
};

// The two overclocking tools, by the signature their block starts with.
const ToolBlock kTools[] = {{0x5152484D, "Thrustline"}, {0x4B56484D, "Kovatune"}};

// Where the overlay sits in the window, in pixels from the lower-left.
const int kOverlayX = 20, kOverlayY = 20, kOverlayWidth = 400, kOverlayHeight = 150;

vexa3d::LogMgr* host_log() { return vexa3d::LogMgr::get(); }

}  // namespace

void GpuMonitorDrive::begin() {
  m_begun = true;
  for (const ToolBlock& tool : kTools) {
    if (m_monitor->shm_connect(tool.signature)) {
      host_log()->tracef("host: GPU monitor reads %s's hardware-monitor block", tool.name);
      break;
    }
  }
  const GpuMonitor::u64 count = m_monitor->get_num_gpus();
  host_log()->tracef("host: GPU monitor: %llu GPU(s)", static_cast<unsigned long long>(count));
  for (GpuMonitor::u64 i = 0; i < count; ++i) {
    host_log()->tracef("host: - GPU%llu: %s", static_cast<unsigned long long>(i),
                       m_monitor->get_gpu_data(i)->fullname);
  }
  m_font = new vexa3d::Font();
  if (m_font && !m_font->create_win32_bitmap_font(m_renderer, m_window, "Arial", 14, false)) {
    m_font->release(m_renderer, nullptr);
    m_font = nullptr;
  }
  m_overlay = m_monitor->init_overlay(m_renderer);
  if (!m_overlay) host_log()->tracef_warning("host: GPU monitor overlay not made");
  m_monitor->set_viewport(0, 0, m_window->get_width(), m_window->get_height());
  // The first frame shows values.
  m_monitor->update_dynamic_data();
}

void GpuMonitorDrive::draw() {
  if (!m_overlay) return;
  m_monitor->draw_gpu_data_v2(m_renderer, kOverlayX, kOverlayY, kOverlayWidth, kOverlayHeight, m_window, m_font);
}

void GpuMonitorDrive::end() {
  if (!m_begun) return;
  m_begun = false;
  for (GpuMonitor::u64 i = 0; i < m_monitor->get_num_gpus(); ++i) {
    const GpuData* gpu = m_monitor->get_gpu_data(i);
    host_log()->tracef("host: GPU%llu: core %.0f degC, usage %.0f %%, core clock %.0f MHz",
                       static_cast<unsigned long long>(i), gpu->core_temp, gpu->core_usage, gpu->core_clock);
  }
  m_monitor->cleanup_overlay(m_renderer);
  m_overlay = false;
  if (m_font) m_font->release(m_renderer, nullptr);
  m_font = nullptr;
}

}  // namespace kova_host

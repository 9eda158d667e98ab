// Slots of features this plug-in does not offer yet (hardware-monitor shared
// memory, polling thread, overlay, OpenGL facts of the host renderer): each
// answers as a monitor without the feature would, so a host that calls them
// gets a plain "no" rather than a crash.
#include "gpu_monitor_kosm.h"

bool GpuMonitorKOSM::shm_update_dynamic_data(u32) { return true; }
bool GpuMonitorKOSM::start_polling_thread() { return false; }
bool GpuMonitorKOSM::stop_polling_thread() { return true; }
bool GpuMonitorKOSM::init_overlay(vexa3d::Renderer*) { return false; }
bool GpuMonitorKOSM::cleanup_overlay(vexa3d::Renderer*) { return true; }
void GpuMonitorKOSM::set_viewport(int x, int y, int width, int height) { m_viewport.set(x, y, width, height); }
vexa3d::Viewport GpuMonitorKOSM::get_viewport() { return m_viewport; }
bool GpuMonitorKOSM::render_overlay(vexa3d::Renderer*, void*, void*) { return false; }
bool GpuMonitorKOSM::draw_gpu_data(vexa3d::Renderer*, int, int, int, int) { return false; }
bool GpuMonitorKOSM::draw_gpu_data_v2(vexa3d::Renderer*, int, int, int, int, vexa3d::RenderWindow*, vexa3d::Font*) {
  return false;
}
bool GpuMonitorKOSM::draw_gpu_data_v3(vexa3d::Renderer*, int, int, int, int, vexa3d::Font*, vexa3d::GpuProgram*,
                                      vexa3d::Camera*, float, int, int, int) {
  return false;
}
void GpuMonitorKOSM::set_bkg_quad_color(float r, float g, float b, float a) {
  m_bkg_quad_color[0] = r;
  m_bkg_quad_color[1] = g;
  m_bkg_quad_color[2] = b;
  m_bkg_quad_color[3] = a;
}
void GpuMonitorKOSM::set_bkg_quad_vertex_color(u64, float, float, float, float) {}
bool GpuMonitorKOSM::set_gpu_data_color(u64, float, float, float, float) { return false; }
const char* GpuMonitorKOSM::get_gl_string_1() { return m_gl_strings[0]; }
const char* GpuMonitorKOSM::get_gl_string_2() { return m_gl_strings[1]; }
const char* GpuMonitorKOSM::get_gl_string_3() { return m_gl_strings[2]; }
int GpuMonitorKOSM::get_gl_version_major() { return m_gl_version[0]; }
int GpuMonitorKOSM::get_gl_version_minor() { return m_gl_version[1]; }
GpuMonitor::u64 GpuMonitorKOSM::get_gl_num_extensions() { return m_gl_extension_count; }
const char* GpuMonitorKOSM::get_gl_extension(u64 index) {
  return m_gl_extensions && index < m_gl_extension_count ? m_gl_extensions[index] : nullptr;
}
bool GpuMonitorKOSM::capture_gl_info(vexa3d::Renderer*, vexa3d::ExtensionList*) { return false; }
bool GpuMonitorKOSM::get_gl_limit(const char*, int*, int*, int*, int*) { return false; }
bool GpuMonitorKOSM::shm_connect(u32) { return false; }
bool GpuMonitorKOSM::shm_disconnect() {
  m_shm_signature = 0;
  return true;
}
bool GpuMonitorKOSM::shm_open(u32) { return false; }
bool GpuMonitorKOSM::shm_close() { return true; }
bool GpuMonitorKOSM::shm_read(u32) { return false; }
bool GpuMonitorKOSM::shm_build_gpu_list() { return false; }
bool GpuMonitorKOSM::shm_get_num_gpus(u64* count) {
  if (count) *count = 0;
  return false;
}
bool GpuMonitorKOSM::shm_get_gpu_name(u64, char*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_core_temperature(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_mem_temperature(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_vrm_temperature(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_core_usage(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_mem_usage(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_core_clock(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_mem_clock(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_power(u64, float*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_power_limit(u64, int*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_temperature_limit(u64, int*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_voltage_limit(u64, int*) { return false; }
bool GpuMonitorKOSM::shm_get_gpu_overvoltage_limit(u64, int*) { return false; }
bool GpuMonitorKOSM::shm_get_all_limiting_policies(u64, int*, int*, int*, int*) { return false; }

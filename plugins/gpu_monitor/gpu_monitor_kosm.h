// The GPU monitor plug-in object: finds the GPUs once at initialize, keeps a
// GpuData record per GPU for the host to read in place, and refreshes the
// live values from the NVIDIA and AMD drivers.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "amd_backend.h"
#include "display_devices.h"
#include "gpu_data.h"
#include "gpu_monitor.h"
#include "nv_backend.h"
#include "plugin_frame.h"
#include "system_facts.h"

namespace vexa3d {
class Graph2d;
class MeshQuad;
}  // namespace vexa3d

class GpuMonitorKOSM : public kova_frame::PluginFrame<GpuMonitorKOSM, GpuMonitor> {
 public:
  GpuMonitorKOSM();
  ~GpuMonitorKOSM();

  bool initialize() override;
  bool terminate() override;
  bool start() override;
  bool stop() override;

  bool update_dynamic_data() override;
  bool shm_update_dynamic_data(u32 signature) override;
  bool start_polling_thread() override;
  bool stop_polling_thread() override;
  bool init_overlay(vexa3d::Renderer* renderer) override;
  bool cleanup_overlay(vexa3d::Renderer* renderer) override;
  void set_viewport(int x, int y, int width, int height) override;
  vexa3d::Viewport get_viewport() override;
  bool render_overlay(vexa3d::Renderer* renderer, void* first, void* second) override;
  bool draw_gpu_data(vexa3d::Renderer* renderer, int x, int y, int width, int height) override;
  bool draw_gpu_data_v2(vexa3d::Renderer* renderer, int x, int y, int width, int height,
                        vexa3d::RenderWindow* window, vexa3d::Font* font) override;
  bool draw_gpu_data_v3(vexa3d::Renderer* renderer, int x, int y, int width, int height, vexa3d::Font* font,
                        vexa3d::GpuProgram* program, vexa3d::Camera* camera, float scale, int text_x,
                        int text_y, int line_step) override;
  void set_bkg_quad_color(float r, float g, float b, float a) override;
  void set_bkg_quad_vertex_color(u64 vertex, float r, float g, float b, float a) override;
  bool set_gpu_data_color(u64 gpu, float r, float g, float b, float a) override;
  u64 get_num_gpus() override;
  GpuData* get_gpu_data(u64 gpu) override;
  bool set_power_target(u64 gpu, float percent) override;
  bool is_illumination_supported(u64 gpu) override;
  bool set_illumination_level(u64 gpu, float level) override;
  bool get_illumination_level(u64 gpu, float* level) override;
  const char* get_cpu_name() override;
  u64 get_cpu_speed_mhz() override;
  u64 get_total_memory_kb() override;
  u64 get_installed_memory_mb() override;
  const char* get_os_description() override;
  const char* get_gl_string_1() override;
  const char* get_gl_string_2() override;
  const char* get_gl_string_3() override;
  int get_gl_version_major() override;
  int get_gl_version_minor() override;
  u64 get_gl_num_extensions() override;
  const char* get_gl_extension(u64 index) override;
  bool capture_gl_info(vexa3d::Renderer* renderer, vexa3d::ExtensionList* extensions) override;
  bool get_gl_limit(const char* name, int* first, int* second, int* third, int* fourth) override;
  bool shm_connect(u32 signature) override;
  bool shm_disconnect() override;
  bool shm_open(u32 signature) override;
  bool shm_close() override;
  bool shm_read(u32 signature) override;
  bool shm_build_gpu_list() override;
  bool shm_get_num_gpus(u64* count) override;
  bool shm_get_gpu_name(u64 gpu, char* name) override;
  bool shm_get_gpu_core_temperature(u64 gpu, float* value) override;
  bool shm_get_gpu_mem_temperature(u64 gpu, float* value) override;
  bool shm_get_gpu_vrm_temperature(u64 gpu, float* value) override;
  bool shm_get_gpu_core_usage(u64 gpu, float* value) override;
  bool shm_get_gpu_mem_usage(u64 gpu, float* value) override;
  bool shm_get_gpu_core_clock(u64 gpu, float* value) override;
  bool shm_get_gpu_mem_clock(u64 gpu, float* value) override;
  bool shm_get_gpu_power(u64 gpu, float* value) override;
  bool shm_get_gpu_power_limit(u64 gpu, int* value) override;
  bool shm_get_gpu_temperature_limit(u64 gpu, int* value) override;
  bool shm_get_gpu_voltage_limit(u64 gpu, int* value) override;
  bool shm_get_gpu_overvoltage_limit(u64 gpu, int* value) override;
  bool shm_get_all_limiting_policies(u64 gpu, int* power_limit, int* temperature_limit, int* voltage_limit,
                                     int* overvoltage_limit) override;

  // The current clocks of one GPU (NVIDIA or AMD); false for other vendors.
  bool update_clocks(u64 gpu);
  // Refreshes the live values of every active record from the drivers.
  bool update_driver_records();

  u64 get_active_gpu_count() const { return m_active_gpu_count; }
  NvBackend& nvidia() { return m_nvidia; }
  AmdBackend& amd() { return m_amd; }

  static const int kGlTextSize = 128;
  static const int kGlLimitCount = 55;

 private:
  void detect_gpus();
  // The GPUs detection found become the list, or wait aside while the list
  // shows a tool's block.
  void take_driver_gpus(const GpuList& found);
  // Hardware-monitor updates (the caller holds m_update_lock).
  bool shm_update_records(u32 signature);
  // The GPU list's switch between the drivers' GPUs and a tool's (the
  // caller holds m_update_lock).
  void keep_driver_gpus();
  void show_driver_gpus();
  // Appends copies of `gpus` to the list, counting the active ones.
  void append_gpus(const std::vector<GpuData>& gpus);
  void clear_shm_live_values(GpuData* gpu);
  // The overlay graph's curve of GPU i, -1 for none. The curves were made
  // for the active GPUs in list order, so curve c is the c-th active GPU's:
  // an inactive GPU has none, nor has an active one past the curves made.
  int curve_of(u64 gpu) const;
  // Feeds a core temperature to GPU i's curve of the overlay graph.
  void add_temperature_sample(u64 gpu, float core_temp);
  // The graph's axes and curves, drawn with the line program.
  void draw_graph(vexa3d::Renderer* renderer, float x, float y, float width, float height);
  static DWORD WINAPI gpu_monitor_polling_thread(void* self);
  void log_gpus(const GpuList& found);
  void free_gl_extensions();
  static void log_amd_adapters(void* self, int adapters);

  GpuList m_gpus;
  // Polling (run by the polling thread). The update lock keeps the thread's
  // updates and the host's GPU-list rebuilds from running over each other.
  std::atomic<bool> m_polling_stop{false};
  std::atomic<bool> m_polling_enabled{true};
  u64 m_polling_interval_ms = 1000;
  HANDLE m_polling_thread = nullptr;
  SRWLOCK m_update_lock = SRWLOCK_INIT;
  // Held around every use of the overlay graph: the polling thread grows its
  // curves while the host's frame draws them. Apart from the update lock, so
  // a frame never waits behind a driver call that does not return.
  SRWLOCK m_graph_lock = SRWLOCK_INIT;
  // True while the GPU list holds the GPUs of a hardware-monitor block.
  bool m_gpu_list_from_shm = false;
  // The drivers' GPUs, aside while a block's GPUs are the list: as they were
  // when the block's GPUs replaced them, or as detection found them.
  std::vector<GpuData> m_driver_gpus;
  SystemFacts m_system;
  DisplayDeviceTable m_displays;
  // Overlay.
  vexa3d::Viewport m_viewport;
  float m_bkg_quad_color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  vexa3d::Camera* m_camera = nullptr;
  vexa3d::Graph2d* m_graph = nullptr;
  u64 m_curve_samples = 1000;
  vexa3d::GpuProgram* m_line_program = nullptr;
  vexa3d::MeshQuad* m_bkg_quad = nullptr;
  vexa3d::MeshQuad* m_bar_quad = nullptr;
  vexa3d::GpuProgram* m_quad_program = nullptr;
  bool m_gl3 = false;
  u64 m_active_gpu_count = 0;
  NvBackend m_nvidia;
  AmdBackend m_amd;
  // Set by the host's connect and disconnect, read by the polling thread.
  std::atomic<u32> m_shm_signature{0};
  // OpenGL facts of the host's renderer.
  char m_gl_strings[3][kGlTextSize];
  int m_gl_version[2] = {0, 0};
  u64 m_gl_extension_count = 0;
  char (*m_gl_extensions)[64] = nullptr;
  int m_gl_limits[kGlLimitCount][4];
};

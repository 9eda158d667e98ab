// The GPU monitor's interface: slots 9 to 64 after the Plugin base, binding
// in this order (the host calls them by slot and must be built against this
// declaration). GPU indices count from 0 in list order; an index at or past
// the list end makes a GPU operation return false or null.
#pragma once

#include "gpu_data.h"
#include "vexa3d/api.h"
#include "vexa3d/plugin.h"
#include "vexa3d/renderer.h"

namespace vexa3d {
// Only declared here: the interface passes them by pointer, so their definitions are not needed to
// compile it.
class Font;
class Camera;
}  // namespace vexa3d

// A pure interface with no data. Each method's trailing number is its slot, and inserting,
// removing or moving a declaration shifts every later slot, so a host built against the old order
// would call the wrong method.
class GpuMonitor : public vexa3d::Plugin {
 public:
  // Short names for the overrides; implementations outside the class write them as
  // GpuMonitor::u64.
  typedef vexa3d::u32 u32;
  typedef vexa3d::u64 u64;

  virtual bool update_dynamic_data() = 0;                                              // 9
  // Takes a hardware-monitor block's signature, as shm_connect, shm_open and shm_read do.
  virtual bool shm_update_dynamic_data(u32 signature) = 0;                             // 10
  // In GpuMonitorKOSM, terminate and the destructor both call stop_polling_thread, so the thread
  // is stopped on either path even if the host never calls this.
  virtual bool start_polling_thread() = 0;                                             // 11
  virtual bool stop_polling_thread() = 0;                                              // 12
  virtual bool init_overlay(vexa3d::Renderer* renderer) = 0;                           // 13
  virtual bool cleanup_overlay(vexa3d::Renderer* renderer) = 0;                        // 14
  virtual void set_viewport(int x, int y, int width, int height) = 0;                  // 15
  virtual vexa3d::Viewport get_viewport() = 0;                                         // 16
  virtual bool render_overlay(vexa3d::Renderer* renderer, void* first, void* second) = 0;  // 17
  // Three drawing entry points that differ in what the host supplies: v2 adds a window and a font;
  // v3 drops the window and adds a font, a program, a camera, a text scale, a text origin and a
  // line step.
  virtual bool draw_gpu_data(vexa3d::Renderer* renderer, int x, int y, int width,
                             int height) = 0;                                          // 18
  virtual bool draw_gpu_data_v2(vexa3d::Renderer* renderer, int x, int y, int width, int height,
                                vexa3d::RenderWindow* window, vexa3d::Font* font) = 0;  // 19
  virtual bool draw_gpu_data_v3(vexa3d::Renderer* renderer, int x, int y, int width, int height,
                                vexa3d::Font* font, vexa3d::GpuProgram* program,
                                vexa3d::Camera* camera, float scale, int text_x, int text_y,
                                int line_step) = 0;                                    // 20
  // Colours are RGBA floats; set_bkg_quad_vertex_color sets one vertex of the background quad,
  // chosen by its index.
  virtual void set_bkg_quad_color(float r, float g, float b, float a) = 0;             // 21
  virtual void set_bkg_quad_vertex_color(u64 vertex, float r, float g, float b,
                                         float a) = 0;                                 // 22
  // Returns bool because gpu may be at or past the end of the list.
  virtual bool set_gpu_data_color(u64 gpu, float r, float g, float b, float a) = 0;    // 23
  virtual u64 get_num_gpus() = 0;                                                      // 24
  // The live record, not a copy: the host reads it in place while the polling thread writes it. In
  // GpuMonitorKOSM it stays valid until terminate deletes the list's records.
  virtual GpuData* get_gpu_data(u64 gpu) = 0;                                          // 25
  // In GpuMonitorKOSM these four controls all go to the NVIDIA backend, whatever the GPU's vendor.
  virtual bool set_power_target(u64 gpu, float percent) = 0;                           // 26
  virtual bool is_illumination_supported(u64 gpu) = 0;                                 // 27
  virtual bool set_illumination_level(u64 gpu, float level) = 0;                       // 28
  virtual bool get_illumination_level(u64 gpu, float* level) = 0;                      // 29
  // System facts gathered once by initialize; the returned texts belong to the plug-in.
  virtual const char* get_cpu_name() = 0;                                              // 30
  virtual u64 get_cpu_speed_mhz() = 0;                                                 // 31
  virtual u64 get_total_memory_kb() = 0;                                               // 32
  virtual u64 get_installed_memory_mb() = 0;                                           // 33
  virtual const char* get_os_description() = 0;                                        // 34
  // These hold what capture_gl_info last copied, and zeros or empty texts before it runs;
  // get_gl_extension returns null at or past the count.
  virtual const char* get_gl_string_1() = 0;                                           // 35
  virtual const char* get_gl_string_2() = 0;                                           // 36
  virtual const char* get_gl_string_3() = 0;                                           // 37
  virtual int get_gl_version_major() = 0;                                              // 38
  virtual int get_gl_version_minor() = 0;                                              // 39
  virtual u64 get_gl_num_extensions() = 0;                                             // 40
  virtual const char* get_gl_extension(u64 index) = 0;                                 // 41
  // Either argument may be null, which refreshes only the other part; both null returns false.
  virtual bool capture_gl_info(vexa3d::Renderer* renderer,
                               vexa3d::ExtensionList* extensions) = 0;                 // 42
  // Up to four outputs for a named limit, and each pointer may be null; GpuMonitorKOSM always
  // writes 0 to the fourth.
  virtual bool get_gl_limit(const char* name, int* first, int* second, int* third,
                            int* fourth) = 0;                                          // 43
  // The shm_ calls name a hardware-monitor block by its signature; the list behind get_gpu_data
  // can hold that block's GPUs instead of the drivers' ones.
  virtual bool shm_connect(u32 signature) = 0;                                         // 44
  virtual bool shm_disconnect() = 0;                                                   // 45
  virtual bool shm_open(u32 signature) = 0;                                            // 46
  virtual bool shm_close() = 0;                                                        // 47
  virtual bool shm_read(u32 signature) = 0;                                            // 48
  virtual bool shm_build_gpu_list() = 0;                                               // 49
  // Each getter writes through its out pointer and reports success by its result.
  virtual bool shm_get_num_gpus(u64* count) = 0;                                       // 50
  virtual bool shm_get_gpu_name(u64 gpu, char* name) = 0;                              // 51
  virtual bool shm_get_gpu_core_temperature(u64 gpu, float* value) = 0;                // 52
  virtual bool shm_get_gpu_mem_temperature(u64 gpu, float* value) = 0;                 // 53
  virtual bool shm_get_gpu_vrm_temperature(u64 gpu, float* value) = 0;                 // 54
  virtual bool shm_get_gpu_core_usage(u64 gpu, float* value) = 0;                      // 55
  virtual bool shm_get_gpu_mem_usage(u64 gpu, float* value) = 0;                       // 56
  virtual bool shm_get_gpu_core_clock(u64 gpu, float* value) = 0;                      // 57
  virtual bool shm_get_gpu_mem_clock(u64 gpu, float* value) = 0;                       // 58
  virtual bool shm_get_gpu_power(u64 gpu, float* value) = 0;                           // 59
  virtual bool shm_get_gpu_power_limit(u64 gpu, int* value) = 0;                       // 60
  virtual bool shm_get_gpu_temperature_limit(u64 gpu, int* value) = 0;                 // 61
  virtual bool shm_get_gpu_voltage_limit(u64 gpu, int* value) = 0;                     // 62
  virtual bool shm_get_gpu_overvoltage_limit(u64 gpu, int* value) = 0;                 // 63
  // Returns all four limits of one GPU in a single call, each written through its own pointer.
  virtual bool shm_get_all_limiting_policies(u64 gpu, int* power_limit, int* temperature_limit,
                                             int* voltage_limit,
                                             int* overvoltage_limit) = 0;              // 64

 protected:
  // Protected and non-virtual: only derived classes construct or destroy it, and deleting through
  // a GpuMonitor pointer does not compile.
  GpuMonitor() {}
  ~GpuMonitor() {}
};

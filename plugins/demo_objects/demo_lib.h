// The demo-objects plug-in object: fur shells on a torus, the Julia4D
// OpenCL renderer and the OpenCL catalogue behind one interface. Each
// concern has its own source file: the object and life cycle
// (demo_lib.cpp), the fur (demo_lib_fur.cpp), the Julia renderer
// (demo_lib_julia.cpp) and the catalogue slots (demo_lib_catalogue.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "cl_entry_points.h"
#include "demo_lib_plugin.h"
#include "julia4d_renderer.h"
#include "plugin_frame.h"

namespace vexa3d {
class GpuProgram;
class MeshTorus;
}  // namespace vexa3d

class DemoLib : public kova_frame::PluginFrame<DemoLib, DemoLibPlugin> {
 public:
  DemoLib();
  ~DemoLib();

  bool initialize() override;
  bool terminate() override;
  bool start() override;
  bool stop() override;

  bool is_available() override;
  void set_progress_callback(vexa3d::Renderer* renderer, DemoLibProgressCallback callback,
                             void* user_data) override;

  bool set_fur_params(vexa3d::u64 num_textures, vexa3d::u64 texture_size, int density,
                      int num_shells, float fur_length) override;
  bool release_fur_resources(vexa3d::Renderer* renderer) override;
  bool create_fur_program(vexa3d::Renderer* renderer) override;
  bool release_fur_program(vexa3d::Renderer* renderer) override;
  bool load_base_texture(vexa3d::Renderer* renderer, const char* path) override;
  bool release_base_texture(vexa3d::Renderer* renderer) override;
  bool release_layer_textures(vexa3d::Renderer* renderer) override;
  bool add_layer_texture(vexa3d::Texture* texture) override;
  vexa3d::Texture* get_layer_texture(vexa3d::u64 index) override;
  bool generate_layer_textures(vexa3d::Renderer* renderer, float progress_range) override;
  bool upload_layer_textures(vexa3d::Renderer* renderer, float progress_range) override;
  bool create_torus(float a, float b, int n) override;
  bool release_torus(vexa3d::Renderer* renderer) override;
  bool render_fur(vexa3d::Renderer* renderer, float time, vexa3d::Camera* camera) override;

  bool julia4d_init_from_file(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window,
                              vexa3d::u64 platform, vexa3d::u64 width, vexa3d::u64 height,
                              const char* kernel_path, bool gl_sharing, vexa3d::Texture* texture,
                              float progress_range) override;
  bool julia4d_init_from_source(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window,
                                vexa3d::u64 platform, vexa3d::u64 width, vexa3d::u64 height,
                                const char* source, vexa3d::u64 source_length, bool gl_sharing,
                                vexa3d::Texture* texture, float progress_range) override;
  bool julia4d_cleanup() override;
  bool julia4d_compute(vexa3d::Renderer* renderer, float elapsed_time,
                       vexa3d::Texture* texture) override;
  void julia4d_update_render_params(int enable_shadow, int super_sampling, int fast_rendering,
                                    int max_iterations, float epsilon,
                                    int show_device_rendering) override;
  void julia4d_update_global_params(int processing_ratio_mode, bool one_context_per_device) override;
  void julia4d_set_current_cl_platform(vexa3d::u64 platform) override;
  void julia4d_update_device_params(vexa3d::u64 device, const float (*colour)[4],
                                    float ratio) override;
  void julia4d_update_light_params(const float (*light)[3]) override;
  void julia4d_update_camera_params(const float (*origin)[3], const float (*target)[3]) override;
  void julia4d_update_mu_params(const float (*mu)[4]) override;

  bool ensure_cl_catalogue() override;
  bool get_num_cl_platforms(vexa3d::u64* count) override;
  bool get_cl_platform_name(vexa3d::u64 platform, char* name) override;
  bool get_num_cl_devices_by_type(vexa3d::u64 platform, int type, vexa3d::u64* count) override;
  bool get_num_cl_devices(vexa3d::u64 platform, vexa3d::u64* count) override;
  bool get_cl_device_type(vexa3d::u64 platform, vexa3d::u64 device, int* type) override;
  bool get_cl_device_name(vexa3d::u64 platform, vexa3d::u64 device, char* name) override;
  bool get_cl_device_config(vexa3d::u64 platform, vexa3d::u64 device, vexa3d::u64* compute_units,
                            vexa3d::u64* clock_mhz) override;
  bool set_cl_device_texture(vexa3d::u64 platform, vexa3d::u64 device,
                             vexa3d::Texture* texture) override;
  bool get_cl_device_texture_id(vexa3d::u64 platform, vexa3d::u64 device, int* id) override;
  bool cl_device_indices_init(vexa3d::u64 platform, vexa3d::u64 count) override;
  bool cl_device_indices_count(vexa3d::u64 platform, vexa3d::u64* count) override;
  bool cl_device_indices_set_value(vexa3d::u64 platform, vexa3d::u64 position,
                                   vexa3d::u64 device) override;
  bool cl_device_indices_get_value(vexa3d::u64 platform, vexa3d::u64 position,
                                   vexa3d::u64* device) override;

  // The Julia renderer itself, for the tests and the bench.
  Julia4DRenderer& julia() { return m_julia; }

 private:
  // Hands one progress increment to the host's callback, when one is set.
  void report_progress(float increment, const char* caption);
  // Frees the selected-device list, the catalogue and the runtime; the next
  // ensure loads and lists anew.
  void release_cl_catalogue();
  // Frees the selected-device list and sets its count to 0, so that the
  // count never names a list that is gone.
  void forget_selected_devices();
  // The device record after ensuring the catalogue; null for bad indices.
  ClDeviceRecord* catalogue_device(vexa3d::u64 platform, vexa3d::u64 device);

  // Fur.
  std::vector<vexa3d::Texture*> m_layer_textures;  // not owned by the list
  vexa3d::Texture* m_base_texture;
  vexa3d::GpuProgram* m_fur_program;
  vexa3d::MeshTorus* m_torus;
  vexa3d::u64 m_num_layer_textures;
  vexa3d::u64 m_layer_texture_size;  // pixels per edge
  int m_density;                     // dots in the first layer texture
  int m_num_shells;
  float m_fur_length;

  // Progress reports.
  vexa3d::Renderer* m_progress_renderer;
  DemoLibProgressCallback m_progress_callback;
  void* m_progress_user_data;

  // OpenCL.
  ClEntryPoints m_cl;
  bool m_cl_catalogue_ready;  // the result of the last successful load
  vexa3d::u64 m_num_selected_devices;  // 0: every device of the platform
  std::vector<vexa3d::u64> m_selected_devices;
  bool m_has_selected_devices;
  Julia4DRenderer m_julia;  // uses m_cl, so declared after it
};

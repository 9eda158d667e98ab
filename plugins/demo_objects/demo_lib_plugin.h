// The demo-objects plug-in's interface: slots 9 to 49 after the Plugin base,
// binding in this order (the host calls by slot and carries this same
// declaration). Platform and device indices count from 0.
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/plugin.h"

namespace vexa3d {
// Declarations are enough because the interface takes these types only by pointer.
class Camera;
class Texture;
}  // namespace vexa3d

// Progress of a long operation: the increment (a share of the range the
// caller gave the operation), a caption or null, and the caller's data.
typedef void (*DemoLibProgressCallback)(float progress, const char* caption, void* user_data);

// The trailing numbers are vtable indices: the test maps initialize, terminate, start and stop
// from the Plugin base to slots 5 to 8, and the rest follow in declaration order. Adding, removing
// or reordering any virtual here, or in the base, moves every later slot and makes the host call
// the wrong method.
class DemoLibPlugin : public vexa3d::Plugin {
 public:
  virtual bool is_available() = 0;                                                    // 9
  // The callback gets increments, not totals, and user_data is handed back with each report.
  virtual void set_progress_callback(vexa3d::Renderer* renderer, DemoLibProgressCallback callback,
                                     void* user_data) = 0;                            // 10

  // Fur shells on a torus.
  virtual bool set_fur_params(vexa3d::u64 num_textures, vexa3d::u64 texture_size, int density,
                              int num_shells, float fur_length) = 0;                  // 11
  // Releases the program, the layer textures, the colour texture and the torus.
  virtual bool release_fur_resources(vexa3d::Renderer* renderer) = 0;                 // 12
  virtual bool create_fur_program(vexa3d::Renderer* renderer) = 0;                    // 13
  virtual bool release_fur_program(vexa3d::Renderer* renderer) = 0;                   // 14
  // Fails on a null path. On any other failure the previous colour texture is already gone.
  virtual bool load_base_texture(vexa3d::Renderer* renderer, const char* path) = 0;   // 15
  virtual bool release_base_texture(vexa3d::Renderer* renderer) = 0;                  // 16
  virtual bool release_layer_textures(vexa3d::Renderer* renderer) = 0;                // 17
  // A texture added here is released with the list by slot 17.
  virtual bool add_layer_texture(vexa3d::Texture* texture) = 0;                       // 18
  // Null for any index past the end of the list.
  virtual vexa3d::Texture* get_layer_texture(vexa3d::u64 index) = 0;                  // 19
  // Reports add up to progress_range over the layers, one report per layer.
  virtual bool generate_layer_textures(vexa3d::Renderer* renderer, float progress_range) = 0;  // 20
  virtual bool upload_layer_textures(vexa3d::Renderer* renderer, float progress_range) = 0;    // 21
  // The torus is built without a renderer.
  virtual bool create_torus(float a, float b, int n) = 0;                             // 22
  virtual bool release_torus(vexa3d::Renderer* renderer) = 0;                         // 23
  // False unless the program, colour texture, torus, camera, renderer and at least one layer
  // texture are all present.
  virtual bool render_fur(vexa3d::Renderer* renderer, float time, vexa3d::Camera* camera) = 0;  // 24

  // Julia4D OpenCL renderer.
  virtual bool julia4d_init_from_file(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window,
                                      vexa3d::u64 platform, vexa3d::u64 width, vexa3d::u64 height,
                                      const char* kernel_path, bool gl_sharing,
                                      vexa3d::Texture* texture, float progress_range) = 0;  // 25
  // source_length counts the characters only; slot 25 passes a buffer that is also
  // null-terminated.
  virtual bool julia4d_init_from_source(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window,
                                        vexa3d::u64 platform, vexa3d::u64 width,
                                        vexa3d::u64 height, const char* source,
                                        vexa3d::u64 source_length, bool gl_sharing,
                                        vexa3d::Texture* texture, float progress_range) = 0;  // 26
  virtual bool julia4d_cleanup() = 0;                                                 // 27
  // elapsed_time is ignored by DemoLib.
  virtual bool julia4d_compute(vexa3d::Renderer* renderer, float elapsed_time,
                               vexa3d::Texture* texture) = 0;                         // 28
  virtual void julia4d_update_render_params(int enable_shadow, int super_sampling,
                                            int fast_rendering, int max_iterations, float epsilon,
                                            int show_device_rendering) = 0;           // 29
  virtual void julia4d_update_global_params(int processing_ratio_mode,
                                            bool one_context_per_device) = 0;         // 30
  virtual void julia4d_set_current_cl_platform(vexa3d::u64 platform) = 0;             // 31
  // Addresses a device on the current platform set by slot 31. A null colour leaves the colour as
  // it was.
  virtual void julia4d_update_device_params(vexa3d::u64 device, const float (*colour)[4],
                                            float ratio) = 0;                         // 32
  virtual void julia4d_update_light_params(const float (*light)[3]) = 0;              // 33
  // Either pointer may be null.
  virtual void julia4d_update_camera_params(const float (*origin)[3],
                                            const float (*target)[3]) = 0;            // 34
  virtual void julia4d_update_mu_params(const float (*mu)[4]) = 0;                    // 35

  // OpenCL platform and device catalogue.
  virtual bool ensure_cl_catalogue() = 0;                                             // 36
  // On a fresh object the count comes back as 0; a null pointer makes the call fail.
  virtual bool get_num_cl_platforms(vexa3d::u64* count) = 0;                          // 37
  virtual bool get_cl_platform_name(vexa3d::u64 platform, char* name) = 0;            // 38
  virtual bool get_num_cl_devices_by_type(vexa3d::u64 platform, int type,
                                          vexa3d::u64* count) = 0;                    // 39
  virtual bool get_num_cl_devices(vexa3d::u64 platform, vexa3d::u64* count) = 0;      // 40
  virtual bool get_cl_device_type(vexa3d::u64 platform, vexa3d::u64 device, int* type) = 0;  // 41
  virtual bool get_cl_device_name(vexa3d::u64 platform, vexa3d::u64 device, char* name) = 0;  // 42
  virtual bool get_cl_device_config(vexa3d::u64 platform, vexa3d::u64 device,
                                    vexa3d::u64* compute_units, vexa3d::u64* clock_mhz) = 0;  // 43
  virtual bool set_cl_device_texture(vexa3d::u64 platform, vexa3d::u64 device,
                                     vexa3d::Texture* texture) = 0;                   // 44
  virtual bool get_cl_device_texture_id(vexa3d::u64 platform, vexa3d::u64 device, int* id) = 0;  // 45
  // Per-platform list of device indices: size it with slot 46, then write and read positions with
  // slots 48 and 49.
  virtual bool cl_device_indices_init(vexa3d::u64 platform, vexa3d::u64 count) = 0;   // 46
  virtual bool cl_device_indices_count(vexa3d::u64 platform, vexa3d::u64* count) = 0;  // 47
  virtual bool cl_device_indices_set_value(vexa3d::u64 platform, vexa3d::u64 position,
                                           vexa3d::u64 device) = 0;                   // 48
  virtual bool cl_device_indices_get_value(vexa3d::u64 platform, vexa3d::u64 position,
                                           vexa3d::u64* device) = 0;                  // 49

  // Device kinds as slots 39 and 41 take and answer them.
  enum ClDeviceKind { ClDeviceKind_Other = 0, ClDeviceKind_Cpu = 1, ClDeviceKind_Gpu = 2 };

 protected:
  // The protected, non-virtual destructor stops deletion through this interface: objects are
  // destroyed as the concrete class. A virtual destructor would also add vtable entries and shift
  // the slot numbers.
  DemoLibPlugin() {}
  ~DemoLibPlugin() {}
};

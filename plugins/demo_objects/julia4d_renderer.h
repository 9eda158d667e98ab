// The Julia4D renderer: a quaternion Julia set ray-marched by OpenCL, the
// picture split into bands of rows over one or several devices of one
// platform, shown in host textures either through OpenGL sharing or by
// reading the bands back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "cl_entry_points.h"
#include "cl_objects_api.h"
#include "rendering_config.h"

namespace vexa3d {
class Plugin;
class Renderer;
class RenderWindow;
class Texture;
}  // namespace vexa3d

// What the renderer needs to start: everything the host passes to the init
// slot besides the kernel text.
struct JuliaInitRequest {
  vexa3d::Renderer* renderer = nullptr;
  vexa3d::RenderWindow* window = nullptr;
  std::uint64_t platform = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool gl_sharing = false;
  vexa3d::Texture* texture = nullptr;
  // The devices to use, in order; empty: every device of the platform.
  std::vector<std::uint64_t> devices;
};

// One row band of a frame.
struct JuliaBand {
  std::uint32_t rows;
  std::uint32_t row_offset;
};

// Splits `height` rows over the devices by their ratios: each band is
// (int)(height x ratio) rows, ratios clamped to [0, 1], no band running past
// the picture. Rows that the cut-off loses against the ratios' sum (three
// thirds of 1000 rows ask for 1000, not 999) go to the last band.
std::vector<JuliaBand> split_bands(std::uint32_t height, const std::vector<float>& ratios);

// The smallest multiple of `step` (at least 1) not below `value`; false on
// overflow.
bool round_up(std::size_t value, std::size_t step, std::size_t* out);

class Julia4DRenderer {
 public:
  typedef std::function<void(float fraction, const char* caption)> Progress;

  Julia4DRenderer(ClEntryPoints* cl, vexa3d::Plugin* log);
  ~Julia4DRenderer();
  Julia4DRenderer(const Julia4DRenderer&) = delete;
  Julia4DRenderer& operator=(const Julia4DRenderer&) = delete;

  // Makes every OpenCL object; on any failure writes its error line,
  // releases what was made and answers false. `progress` gets fractions of
  // the caller's range that add up to 1 on success.
  bool init(const JuliaInitRequest& request, const char* source, std::size_t length,
            const Progress& progress);
  // One frame into `texture` (and the devices' own textures). False when
  // not initialised or when no device could be launched.
  bool compute(vexa3d::Renderer* renderer, vexa3d::Texture* texture);
  // Releases every OpenCL object and host array; back to uninitialised.
  void release();
  bool initialized() const { return m_initialized; }

  // Keeps, with one line each, a negative iteration count and an epsilon
  // that is not finite; writes the rest.
  void set_render_params(int enable_shadow, int super_sampling, int fast_rendering,
                         int max_iterations, float epsilon, int show_device_rendering);
  void set_global_params(int processing_ratio_mode, bool one_context_per_device);
  void set_current_platform(std::uint64_t platform) { m_platform = platform; }
  std::uint64_t current_platform() const { return m_platform; }
  // Each keeps, with one line, values that are not all finite.
  void set_light(const float (&light)[3]);
  // False (nothing changed, one line) when a value is not finite, the origin
  // would equal the target, or the way between them passes the float range.
  bool set_camera(const float* origin, const float* target);
  void set_mu(const float (&mu)[4]);
  const RenderingConfig& config() const { return m_config; }
  // Runs at the end of every release, also the one of a failed init.
  void set_release_listener(std::function<void()> listener) { m_release_listener = std::move(listener); }

  // After a frame: the host arrays, for tests and the read-back paths.
  const std::vector<std::uint8_t>& host_pixels() const { return m_host_pixels; }
  std::size_t num_devices() const { return m_devices.size(); }
  const std::vector<std::uint8_t>& device_pixels(std::size_t i) const {
    return m_devices[i].host_pixels;
  }
  // The config the last frame wrote to device i's buffer for its kernel.
  const RenderingConfig& device_config(std::size_t i) const { return m_devices[i].config; }
  bool image_output() const { return m_image_output; }
  bool gl_buffer_output() const { return m_gl_buffer_output; }
  bool gl_sharing_active() const { return m_gl_sharing_active; }
  // A catalogue record and the device query, for figures about a device.
  ClDeviceRecord* device_record(std::uint64_t platform, std::uint64_t device) {
    return m_cl->device(platform, device);
  }
  PFN_clGetDeviceInfo device_info_entry() const {
    return m_cl->entry_as<PFN_clGetDeviceInfo>(ClEntry_GetDeviceInfo);
  }
  // The bands of the last frame, in device order.
  const std::vector<JuliaBand>& last_bands() const { return m_last_bands; }

 private:
  struct Device {
    std::uint64_t index = 0;  // in the platform's catalogue
    ClDeviceRecord* record = nullptr;
    cl_context context = nullptr;
    cl_program program = nullptr;
    cl_kernel kernel = nullptr;
    cl_command_queue queue = nullptr;
    std::size_t work_group_size = 0;
    cl_mem config_buffer = nullptr;
    cl_mem pixels = nullptr;     // buffer or image
    cl_mem gl_buffer = nullptr;  // from the texture's OpenGL pixel buffer
    bool image_output = false;
    std::vector<std::uint8_t> host_pixels;
    RenderingConfig config{};
  };

  void reset_config(std::uint32_t width, std::uint32_t height);
  void derive_camera_basis();
  bool has_frame_entry_points(bool gl_sharing);
  void log_gl_devices(const cl_context_properties* properties, const ClPlatformRecord& platform);
  bool create_programs(const char* source, std::size_t length,
                       const cl_context_properties* properties);
  // On failure writes each device's build log.
  bool build_program(cl_program program, const std::vector<const Device*>& devices,
                     const char* options);
  bool create_queues_and_configs();
  bool create_pixel_objects(const JuliaInitRequest& request);
  bool create_gl_object(cl_context context, vexa3d::Texture* texture, Device* device);
  bool create_kernels();
  bool set_common_args(cl_kernel kernel);
  float device_ratio(const Device& device) const;
  std::size_t local_size(const Device& device) const;
  bool launch(std::size_t i, const JuliaBand& band, std::size_t pixel_offset);
  void wait_all();
  bool read_back(vexa3d::Renderer* renderer, vexa3d::Texture* texture);
  void release_object(ClEntry which, void* object);
  std::size_t pixel_bytes() const;

  template <class Fn>
  Fn fn(ClEntry which) const {
    return m_cl->entry_as<Fn>(which);
  }

  ClEntryPoints* m_cl;
  vexa3d::Plugin* m_log;
  RenderingConfig m_config{};
  std::uint64_t m_platform = 0;
  ClPlatformRecord* m_platform_record = nullptr;
  int m_vendor = 0;
  int m_ratio_mode = 0;
  bool m_one_context_per_device = true;
  int m_show_device_rendering = 0;
  bool m_initialized = false;
  bool m_image_output = false;
  bool m_gl_buffer_output = false;
  bool m_gl_sharing_active = false;
  std::vector<Device> m_devices;
  cl_context m_shared_context = nullptr;
  cl_program m_shared_program = nullptr;
  cl_kernel m_shared_kernel = nullptr;
  cl_mem m_shared_pixels = nullptr;
  std::vector<std::uint8_t> m_host_pixels;
  std::vector<JuliaBand> m_last_bands;
  std::function<void()> m_release_listener;
};

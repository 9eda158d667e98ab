// The Julia4D slots: argument checks and the hand-over to the renderer
// (julia4d_renderer.cpp), which owns every OpenCL object it makes.
#include <cstdio>
#include <vector>

#include "demo_lib.h"

using vexa3d::u64;

// The file is read whole, in binary, in 64 KiB chunks. An unopenable or empty file fails. The
// length passed on does not count the terminator added at the end, which is there so the text can
// also be read as a C string.
bool DemoLib::julia4d_init_from_file(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window,
                                     u64 platform, u64 width, u64 height, const char* kernel_path,
                                     bool gl_sharing, vexa3d::Texture* texture,
                                     float progress_range) {
  if (kernel_path == nullptr) return false;
  std::FILE* file = std::fopen(kernel_path, "rb");
  if (file == nullptr) return false;
  std::vector<char> text;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) {
    text.insert(text.end(), chunk, chunk + got);
  }
  std::fclose(file);
  if (text.empty()) return false;
  const u64 length = text.size();
  text.push_back('\0');
  return julia4d_init_from_source(renderer, window, platform, width, height, text.data(), length,
                                  gl_sharing, texture, progress_range);
}

bool DemoLib::julia4d_init_from_source(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window,
                                       u64 platform, u64 width, u64 height, const char* source,
                                       u64 source_length, bool gl_sharing,
                                       vexa3d::Texture* texture, float progress_range) {
  if (!ensure_cl_catalogue()) return false;
  report_progress(progress_range * 0.2f, "Julia4D init...");
  JuliaInitRequest request;
  request.renderer = renderer;
  request.window = window;
  request.platform = platform;
  request.width = width;
  request.height = height;
  request.gl_sharing = gl_sharing;
  request.texture = texture;
  // Devices chosen earlier are passed on only when a selection has been made; otherwise the
  // request keeps its own default.
  if (m_has_selected_devices) request.devices = m_selected_devices;
  const float range = progress_range * 0.8f;
  return m_julia.init(request, source, static_cast<std::size_t>(source_length),
                      [this, range](float fraction, const char* caption) {
                        report_progress(range * fraction, caption);
                      });
}

// The renderer is released before the catalogue. The call always reports true.
bool DemoLib::julia4d_cleanup() {
  m_julia.release();
  release_cl_catalogue();
  return true;
}

// The elapsed time is not used.
bool DemoLib::julia4d_compute(vexa3d::Renderer* renderer, float, vexa3d::Texture* texture) {
  return m_julia.compute(renderer, texture);
}

void DemoLib::julia4d_update_render_params(int enable_shadow, int super_sampling,
                                           int fast_rendering, int max_iterations, float epsilon,
                                           int show_device_rendering) {
  m_julia.set_render_params(enable_shadow, super_sampling, fast_rendering, max_iterations, epsilon,
                            show_device_rendering);
}

void DemoLib::julia4d_update_global_params(int processing_ratio_mode,
                                           bool one_context_per_device) {
  m_julia.set_global_params(processing_ratio_mode, one_context_per_device);
}

void DemoLib::julia4d_set_current_cl_platform(u64 platform) {
  m_julia.set_current_platform(platform);
}

// Writes the catalogue's record as it stands: without a catalogue there is
// no device to set, and nothing is loaded for it.
void DemoLib::julia4d_update_device_params(u64 device, const float (*colour)[4], float ratio) {
  // The device is looked up on the renderer's current platform, not a platform argument, so
  // julia4d_set_current_cl_platform must come first to reach another platform's devices. The ratio
  // is always written; the colour only when it is given.
  ClDeviceRecord* record = m_cl.device(m_julia.current_platform(), device);
  if (record == nullptr) return;
  record->ratio = ratio;
  if (colour != nullptr) {
    for (int k = 0; k < 4; ++k) record->colour[k] = (*colour)[k];
  }
}

void DemoLib::julia4d_update_light_params(const float (*light)[3]) {
  if (light != nullptr) m_julia.set_light(*light);
}

// A null origin or target is passed on as null.
void DemoLib::julia4d_update_camera_params(const float (*origin)[3], const float (*target)[3]) {
  m_julia.set_camera(origin != nullptr ? *origin : nullptr, target != nullptr ? *target : nullptr);
}

void DemoLib::julia4d_update_mu_params(const float (*mu)[4]) {
  if (mu != nullptr) m_julia.set_mu(*mu);
}

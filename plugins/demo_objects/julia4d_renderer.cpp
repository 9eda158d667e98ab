#include "julia4d_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "vexa3d/plugin.h"
#include "vexa3d/renderer.h"
#include "vexa3d/texture.h"

namespace {

// NOTE: fast relaxed math includes finite math only: the kernel built this
// way (one context per device) has no defined result for a NaN or infinite
// value, so the setters keep such values out of the configuration.
const char* const kFastMathOptions = "-cl-mad-enable -cl-fast-relaxed-math";
constexpr std::size_t kConfigBytes = sizeof(RenderingConfig);

// The length is taken in double: the squares of a float vector's parts
// neither overflow nor underflow there, so every finite vector that is not
// zero comes out of unit length.
void normalize3(float* v) {
  const double length = std::sqrt(static_cast<double>(v[0]) * v[0] +
                                   static_cast<double>(v[1]) * v[1] +
                                   static_cast<double>(v[2]) * v[2]);
  if (length > 0.0) {
    for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(v[k] / length);
  }
}

template <std::size_t N>
bool all_finite(const float (&values)[N]) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

int vendor_of(const char* platform_name) {
  if (std::strstr(platform_name, "NVIDIA") != nullptr) return 1;
  if (std::strstr(platform_name, "AMD") != nullptr) return 2;
  if (std::strstr(platform_name, "Intel") != nullptr) return 3;
  return 0;
}

}  // namespace

bool round_up(std::size_t value, std::size_t step, std::size_t* out) {
  step = std::max<std::size_t>(step, 1);
  const std::size_t remainder = value % step;
  if (remainder == 0) {
    *out = value;
    return true;
  }
  if (value > std::numeric_limits<std::size_t>::max() - (step - remainder)) return false;
  *out = value + (step - remainder);
  return true;
}

std::vector<JuliaBand> split_bands(std::uint32_t height, const std::vector<float>& ratios) {
  std::vector<JuliaBand> bands;
  std::uint32_t offset = 0;
  double wanted = 0.0;  // rows the ratios ask for, before the cut-off
  for (float r : ratios) {
    // NOTE: a NaN ratio fails both comparisons and counts as 0.
    const float ratio = r > 0.0f ? std::min(r, 1.0f) : 0.0f;
    const float exact = static_cast<float>(height) * ratio;
    const std::uint32_t rows = std::min(height - offset, static_cast<std::uint32_t>(exact));
    bands.push_back(JuliaBand{rows, offset});
    offset += rows;
    wanted += exact;
  }
  if (!bands.empty()) {
    const double asked = std::min(std::floor(wanted + 0.5), static_cast<double>(height));
    if (asked > offset) bands.back().rows += static_cast<std::uint32_t>(asked) - offset;
  }
  return bands;
}

Julia4DRenderer::Julia4DRenderer(ClEntryPoints* cl, vexa3d::Plugin* log) : m_cl(cl), m_log(log) {
  reset_config(0, 0);
}

Julia4DRenderer::~Julia4DRenderer() { release(); }

void Julia4DRenderer::reset_config(std::uint32_t width, std::uint32_t height) {
  RenderingConfig c{};
  c.height_per_gpu = height;
  c.width = width;
  c.height = height;
  c.superSamplingSize = 2;
  c.actvateFastRendering = 1;
  c.enableShadow = 1;
  c.maxIterations = 10;
  c.epsilon = 0.00225f;
  const float mu[4] = {-0.278f, -0.479f, -0.231f, 0.235f};
  std::memcpy(c.mu, mu, sizeof(mu));
  const float light[3] = {5.0f, 10.0f, 15.0f};
  std::memcpy(c.light, light, sizeof(light));
  c.device_color[1] = 0.7f;
  const float orig[3] = {5.0f, 2.0f, 6.0f};
  std::memcpy(c.camera.orig, orig, sizeof(orig));
  m_config = c;
  derive_camera_basis();
}

void Julia4DRenderer::derive_camera_basis() {
  RenderingCamera& cam = m_config.camera;
  for (int k = 0; k < 3; ++k) cam.dir[k] = cam.target[k] - cam.orig[k];
  normalize3(cam.dir);
  float x[3] = {-cam.dir[2], 0.0f, cam.dir[0]};
  // A camera straight above or below its target has no right vector across
  // the vertical, which would leave every ray on the direction and the
  // frame one colour. It takes (1, 0, 0): the right vector of a camera just
  // off vertical on the +z side of its target (where the default camera
  // stands), so a camera rising over its target from there turns smoothly.
  // Any other tilt, however small, still normalises (in double).
  if (x[0] == 0.0f && x[2] == 0.0f) x[0] = 1.0f;
  normalize3(x);
  const float aspect = m_config.height != 0
                           ? static_cast<float>(m_config.width) * 0.51f / m_config.height
                           : 0.51f;
  for (int k = 0; k < 3; ++k) cam.x[k] = x[k] * aspect;
  float y[3] = {cam.x[1] * cam.dir[2] - cam.x[2] * cam.dir[1],
                cam.x[2] * cam.dir[0] - cam.x[0] * cam.dir[2],
                cam.x[0] * cam.dir[1] - cam.x[1] * cam.dir[0]};
  normalize3(y);
  for (int k = 0; k < 3; ++k) cam.y[k] = y[k] * 0.51f;
}

void Julia4DRenderer::set_render_params(int enable_shadow, int super_sampling, int fast_rendering,
                                        int max_iterations, float epsilon,
                                        int show_device_rendering) {
  m_config.enableShadow = enable_shadow;
  m_config.superSamplingSize = super_sampling;
  m_config.actvateFastRendering = fast_rendering;
  // NOTE: a negative count has no meaning; the kernel would read -1 as 4.29
  // billion iterations an estimate.
  if (max_iterations >= 0) {
    m_config.maxIterations = static_cast<std::uint32_t>(max_iterations);
  } else {
    m_log->tracef_error("Julia4D iterations refused: %d is negative; %u kept.", max_iterations,
                        static_cast<unsigned>(m_config.maxIterations));
  }
  // NOTE: epsilon also sets the steps of a hit's normal and shadow ray: an
  // infinite one makes every ray hit at once and puts those estimates at
  // non-finite points, which never escape and so run every iteration; a NaN
  // one has no defined result under finite math (PoCL ran every iteration).
  if (std::isfinite(epsilon)) {
    m_config.epsilon = epsilon;
  } else {
    m_log->tracef_error("Julia4D epsilon refused: not a finite number; %g kept.",
                        static_cast<double>(m_config.epsilon));
  }
  m_show_device_rendering = show_device_rendering;
}

void Julia4DRenderer::set_global_params(int processing_ratio_mode, bool one_context_per_device) {
  m_ratio_mode = processing_ratio_mode;
  m_one_context_per_device = one_context_per_device;
}

void Julia4DRenderer::set_light(const float (&light)[3]) {
  // A non-finite light has no direction: every pixel is left unlit.
  if (!all_finite(light)) {
    const float* kept = m_config.light;
    m_log->tracef_error("Julia4D light refused: not finite numbers; (%g, %g, %g) kept.",
                        static_cast<double>(kept[0]), static_cast<double>(kept[1]),
                        static_cast<double>(kept[2]));
    return;
  }
  std::memcpy(m_config.light, light, sizeof(light));
}

void Julia4DRenderer::set_mu(const float (&mu)[4]) {
  // NOTE: a NaN mu makes every orbit NaN: it never escapes, so every distance
  // estimate runs all its iterations. An infinite one has no defined result
  // under finite math.
  if (!all_finite(mu)) {
    const float* kept = m_config.mu;
    m_log->tracef_error("Julia4D mu refused: not finite numbers; (%g, %g, %g, %g) kept.",
                        static_cast<double>(kept[0]), static_cast<double>(kept[1]),
                        static_cast<double>(kept[2]), static_cast<double>(kept[3]));
    return;
  }
  std::memcpy(m_config.mu, mu, sizeof(mu));
}

bool Julia4DRenderer::set_camera(const float* origin, const float* target) {
  float orig[3], targ[3];
  std::memcpy(orig, origin != nullptr ? origin : m_config.camera.orig, sizeof(orig));
  std::memcpy(targ, target != nullptr ? target : m_config.camera.target, sizeof(targ));
  // Each of these leaves the camera without a direction (a NaN or zero one),
  // and every ray with it.
  if (!all_finite(orig) || !all_finite(targ)) {
    m_log->tracef_error("Julia4D camera refused: not finite numbers.");
    return false;
  }
  if (orig[0] == targ[0] && orig[1] == targ[1] && orig[2] == targ[2]) {
    m_log->tracef_error("Julia4D camera refused: the origin equals the target.");
    return false;
  }
  const float way[3] = {targ[0] - orig[0], targ[1] - orig[1], targ[2] - orig[2]};
  if (!all_finite(way)) {
    m_log->tracef_error("Julia4D camera refused: the target is past the float range from the origin.");
    return false;
  }
  std::memcpy(m_config.camera.orig, orig, sizeof(orig));
  std::memcpy(m_config.camera.target, targ, sizeof(targ));
  derive_camera_basis();
  return true;
}

std::size_t Julia4DRenderer::pixel_bytes() const {
  return static_cast<std::size_t>(m_config.width) * m_config.height * 4;
}

void Julia4DRenderer::release_object(ClEntry which, void* object) {
  PFN_clReleaseObject release_fn = fn<PFN_clReleaseObject>(which);
  if (object != nullptr && release_fn != nullptr) release_fn(object);
}

void Julia4DRenderer::release() {
  // Nothing is released while a queue may still use it.
  PFN_clQueueOp finish = fn<PFN_clQueueOp>(ClEntry_Finish);
  for (Device& d : m_devices) {
    if (d.queue != nullptr && finish != nullptr) finish(d.queue);
  }
  m_host_pixels.clear();
  m_host_pixels.shrink_to_fit();
  for (Device& d : m_devices) {
    release_object(ClEntry_ReleaseKernel, d.kernel);
    release_object(ClEntry_ReleaseMemObject, d.pixels);
    release_object(ClEntry_ReleaseMemObject, d.gl_buffer);
    release_object(ClEntry_ReleaseMemObject, d.config_buffer);
    release_object(ClEntry_ReleaseCommandQueue, d.queue);
    release_object(ClEntry_ReleaseProgram, d.program);
    release_object(ClEntry_ReleaseContext, d.context);
  }
  m_devices.clear();
  release_object(ClEntry_ReleaseKernel, m_shared_kernel);
  release_object(ClEntry_ReleaseMemObject, m_shared_pixels);
  release_object(ClEntry_ReleaseProgram, m_shared_program);
  release_object(ClEntry_ReleaseContext, m_shared_context);
  m_shared_kernel = nullptr;
  m_shared_pixels = nullptr;
  m_shared_program = nullptr;
  m_shared_context = nullptr;
  m_image_output = m_gl_buffer_output = m_gl_sharing_active = false;
  m_last_bands.clear();
  m_initialized = false;
  if (m_release_listener) m_release_listener();
}

bool Julia4DRenderer::init(const JuliaInitRequest& request, const char* source,
                           std::size_t length, const Progress& progress) {
  if (m_initialized) return true;
  if (source == nullptr || length == 0) return false;
  progress(0.0f, "Julia4D init...");
  const std::uint64_t max_edge = std::numeric_limits<std::uint32_t>::max();
  if (request.width == 0 || request.height == 0 || request.width > max_edge ||
      request.height > max_edge ||
      request.width > std::numeric_limits<std::size_t>::max() / 4 / request.height ||
      request.width * request.height > max_edge) {  // the kernel indexes pixels in 32 bits
    m_log->tracef_error("Julia4D init - invalid picture size %llux%llu.",
                        static_cast<unsigned long long>(request.width),
                        static_cast<unsigned long long>(request.height));
    return false;
  }
  if (!has_frame_entry_points(request.gl_sharing)) return false;
  m_platform = request.platform;
  m_platform_record = m_cl->platform(m_platform);
  if (m_platform_record == nullptr) {
    m_log->tracef_error("Julia4D init - no OpenCL platform %llu.",
                        static_cast<unsigned long long>(m_platform));
    return false;
  }
  const ClPlatformRecord& platform = *m_platform_record;
  std::vector<std::uint64_t> chosen = request.devices;
  if (chosen.empty()) {
    for (std::uint64_t d = 0; d < platform.devices.size(); ++d) chosen.push_back(d);
  }
  if (chosen.empty()) {
    m_log->tracef_error("Julia4D init - the platform %s has no OpenCL device.", platform.name);
    return false;
  }
  // Every run starts from the defaults; the scripts set their own after.
  reset_config(static_cast<std::uint32_t>(request.width),
               static_cast<std::uint32_t>(request.height));
  m_config.num_gpus = static_cast<std::uint32_t>(chosen.size());
  m_vendor = vendor_of(platform.name);

  std::vector<cl_context_properties> properties;
  if (request.gl_sharing && request.window != nullptr) {
    const vexa3d::GLContextData* gl = request.window->get_gl_context_data();
    properties.push_back(ClGl_GlContext);
    properties.push_back(reinterpret_cast<cl_context_properties>(gl != nullptr ? gl->hglrc : nullptr));
    properties.push_back(ClGl_WglHdc);
    properties.push_back(reinterpret_cast<cl_context_properties>(request.window->get_dc()));
  }
  properties.push_back(ClContext_Platform);
  properties.push_back(reinterpret_cast<cl_context_properties>(platform.platformId));
  properties.push_back(0);
  if (request.gl_sharing) log_gl_devices(properties.data(), platform);

  for (std::uint64_t index : chosen) {
    Device d;
    d.index = index;
    d.record = m_cl->device(m_platform, index);
    if (d.record == nullptr) {
      m_log->tracef_error("Julia4D init - no OpenCL device %llu on platform %s.",
                          static_cast<unsigned long long>(index), platform.name);
      release();
      return false;
    }
    m_devices.push_back(d);
  }

  progress(0.1f, "Julia4D init - OpenCL contextes and programs...");
  if (!create_programs(source, length, properties.data())) return release(), false;
  progress(0.4f, "Julia4D init - OpenCL command queues and config buffers...");
  if (!create_queues_and_configs()) return release(), false;
  progress(0.1f, "Julia4D init - OpenCL pixel buffers...");
  if (!create_pixel_objects(request)) return release(), false;
  progress(0.2f, "Julia4D init - OpenCL kernels...");
  if (!create_kernels()) return release(), false;
  progress(0.1f, "Julia4D init - Misc mem allocs...");
  m_host_pixels.assign(pixel_bytes(), 0);
  for (Device& d : m_devices) d.host_pixels.assign(pixel_bytes(), 0);
  progress(0.1f, "Julia4D init DONE.");
  m_initialized = true;
  return true;
}

// A frame calls these without looking again, so a runtime that lacks one is
// refused before anything is made.
bool Julia4DRenderer::has_frame_entry_points(bool gl_sharing) {
  static const ClEntry kFrameEntries[] = {
      ClEntry_SetKernelArg,      ClEntry_EnqueueWriteBuffer, ClEntry_EnqueueNDRangeKernel,
      ClEntry_EnqueueReadBuffer, ClEntry_Finish,             ClEntry_EnqueueAcquireGLObjects,
      ClEntry_EnqueueReleaseGLObjects};
  for (ClEntry which : kFrameEntries) {
    const bool gl_only =
        which == ClEntry_EnqueueAcquireGLObjects || which == ClEntry_EnqueueReleaseGLObjects;
    if (gl_only && !gl_sharing) continue;
    if (m_cl->entry(which) == nullptr) {
      m_log->tracef_error("Julia4D init - the OpenCL runtime has no %s.", kClEntryNames[which]);
      return false;
    }
  }
  return true;
}

void Julia4DRenderer::log_gl_devices(const cl_context_properties* properties,
                                     const ClPlatformRecord& platform) {
  PFN_clGetExtensionFunctionAddress lookup =
      fn<PFN_clGetExtensionFunctionAddress>(ClEntry_GetExtensionFunctionAddress);
  if (lookup == nullptr) return;
  PFN_clGetGLContextInfoKHR info =
      reinterpret_cast<PFN_clGetGLContextInfoKHR>(lookup("clGetGLContextInfoKHR"));
  if (info == nullptr) return;
  auto log_device = [&](const char* what, cl_device_id id) {
    for (std::size_t i = 0; i < platform.devices.size(); ++i) {
      if (platform.devices[i].deviceId != id) continue;
      m_log->tracef("%s - device %s (index: %d) - platform: %s", what, platform.devices[i].name,
                    static_cast<int>(i), platform.name);
    }
  };
  cl_device_id current = nullptr;
  if (info(properties, ClGl_CurrentDeviceForGlContext, sizeof(current), &current, nullptr) == 0) {
    log_device("CL_CURRENT_DEVICE_FOR_GL_CONTEXT_KHR", current);
  }
  cl_device_id list[256 / sizeof(cl_device_id)] = {};
  std::size_t size = 0;
  if (info(properties, ClGl_DevicesForGlContext, sizeof(list), list, &size) == 0) {
    const std::size_t count = std::min(size / sizeof(cl_device_id), sizeof(list) / sizeof(list[0]));
    for (std::size_t i = 0; i < count; ++i) log_device("CL_DEVICES_FOR_GL_CONTEXT_KHR", list[i]);
  }
}

bool Julia4DRenderer::build_program(cl_program program, const std::vector<const Device*>& devices,
                                    const char* options) {
  std::vector<cl_device_id> ids;
  for (const Device* d : devices) ids.push_back(d->record->deviceId);
  if (fn<PFN_clBuildProgram>(ClEntry_BuildProgram)(program, static_cast<cl_uint>(ids.size()),
                                                   ids.data(), options, nullptr, nullptr) == 0) {
    return true;
  }
  PFN_clGetProgramBuildInfo build_info = fn<PFN_clGetProgramBuildInfo>(ClEntry_GetProgramBuildInfo);
  for (const Device* d : devices) {
    std::vector<char> text(1, '\0');
    std::size_t size = 0;
    if (build_info != nullptr &&
        build_info(program, d->record->deviceId, ClProgram_BuildLog, 0, nullptr, &size) == 0 && size > 0 &&
        size < (64u << 20)) {
      text.assign(size + 1, '\0');
      build_info(program, d->record->deviceId, ClProgram_BuildLog, size, text.data(), nullptr);
    }
    m_log->tracef_error("OpenCL device %d (%s) - program build error: %s",
                        static_cast<int>(d->index), d->record->name, text.data());
  }
  return false;
}

bool Julia4DRenderer::create_programs(const char* source, std::size_t length,
                                      const cl_context_properties* properties) {
  PFN_clCreateContext create_context = fn<PFN_clCreateContext>(ClEntry_CreateContext);
  PFN_clCreateProgramWithSource create_program =
      fn<PFN_clCreateProgramWithSource>(ClEntry_CreateProgramWithSource);
  if (create_context == nullptr || create_program == nullptr ||
      fn<PFN_clBuildProgram>(ClEntry_BuildProgram) == nullptr) {
    m_log->tracef_error("OpenCL context creation failed (error: %d)", -59);
    return false;
  }
  if (m_one_context_per_device) {
    for (Device& d : m_devices) {
      cl_int status = 0;
      d.context = create_context(properties, 1, &d.record->deviceId, nullptr, nullptr, &status);
      if (d.context == nullptr || status != 0) {
        m_log->tracef_error(
            "OpenCL context creation failed (error: %d) - device %s (index: %d) - platform: %s",
            status, d.record->name, static_cast<int>(d.index), m_platform_record->name);
        return false;
      }
      d.program = create_program(d.context, 1, &source, &length, &status);
      if (d.program == nullptr || status != 0) {
        m_log->tracef_error("OpenCL program creation failed (error: %d)", status);
        return false;
      }
      if (!build_program(d.program, {&d}, kFastMathOptions)) return false;
    }
    return true;
  }
  std::vector<cl_device_id> ids;
  std::vector<const Device*> all;
  for (const Device& d : m_devices) {
    ids.push_back(d.record->deviceId);
    all.push_back(&d);
  }
  cl_int status = 0;
  m_shared_context = create_context(properties, static_cast<cl_uint>(ids.size()), ids.data(),
                                    nullptr, nullptr, &status);
  if (m_shared_context == nullptr || status != 0) {
    m_log->tracef_error("OpenCL context creation failed (error: %d)s", status);
    return false;
  }
  m_shared_program = create_program(m_shared_context, 1, &source, &length, &status);
  if (m_shared_program == nullptr || status != 0) {
    m_log->tracef_error("OpenCL program creation failed (error: %d)s", status);
    return false;
  }
  return build_program(m_shared_program, all, nullptr);
}

bool Julia4DRenderer::create_queues_and_configs() {
  PFN_clCreateCommandQueue create_queue = fn<PFN_clCreateCommandQueue>(ClEntry_CreateCommandQueue);
  PFN_clCreateBuffer create_buffer = fn<PFN_clCreateBuffer>(ClEntry_CreateBuffer);
  for (std::size_t i = 0; i < m_devices.size(); ++i) {
    Device& d = m_devices[i];
    cl_context context = m_one_context_per_device ? d.context : m_shared_context;
    cl_int status = -59;
    if (create_queue != nullptr) d.queue = create_queue(context, d.record->deviceId, 0, &status);
    if (d.queue == nullptr || status != 0) {
      m_log->tracef_error("Failed to create OpenCL command queue (CL error = %d) for device %d (%s).",
                          status, static_cast<int>(d.index), d.record->name);
      return false;
    }
    d.config = m_config;
    if (m_one_context_per_device) d.config.gpu_index = static_cast<std::uint32_t>(i);
    const cl_mem_flags access = m_one_context_per_device ? ClMem_ReadWrite : ClMem_ReadOnly;
    status = -59;
    if (create_buffer != nullptr) {
      d.config_buffer =
          create_buffer(context, access | ClMem_CopyHostPtr, kConfigBytes, &d.config, &status);
    }
    if (d.config_buffer == nullptr || status != 0) {
      m_log->tracef_error(
          "Failed to create OpenCL config buffer (CL error = %d) for device %d (%s). Bye...",
          status, static_cast<int>(d.index), d.record->name);
      return false;
    }
  }
  return true;
}

bool Julia4DRenderer::create_gl_object(cl_context context, vexa3d::Texture* texture,
                                       Device* device) {
  vexa3d::TextureData* data = texture->get_data_ptr();
  cl_int status = -59;
  if (device != nullptr && data->gl_pbo != 0) {
    PFN_clCreateFromGLBuffer from_buffer = fn<PFN_clCreateFromGLBuffer>(ClEntry_CreateFromGLBuffer);
    if (from_buffer != nullptr) {
      device->gl_buffer = from_buffer(context, ClMem_WriteOnly, data->gl_pbo, &status);
    }
    if (device->gl_buffer == nullptr || status != 0) {
      m_log->tracef_error("Failed to create OpenCL pixel buffer from OpenGL texture (CL error = %d).",
                          status);
      return false;
    }
    m_gl_buffer_output = true;
    m_gl_sharing_active = true;
    return true;
  }
  PFN_clCreateFromGLTexture2D from_texture =
      fn<PFN_clCreateFromGLTexture2D>(ClEntry_CreateFromGLTexture2D);
  cl_mem image = nullptr;
  if (from_texture != nullptr) {
    image = from_texture(context, ClMem_WriteOnly, GlTexture2D, 0, data->gl_texture, &status);
  }
  if (image == nullptr || status != 0) {
    m_log->tracef_error("Failed to create OpenCL pixel buffer from OpenGL texture (CL error = %d).",
                        status);
    return false;
  }
  if (device != nullptr) {
    device->pixels = image;
    device->image_output = true;
  } else {
    m_shared_pixels = image;
  }
  m_image_output = true;
  m_gl_sharing_active = true;
  return true;
}

bool Julia4DRenderer::create_pixel_objects(const JuliaInitRequest& request) {
  PFN_clCreateBuffer create_buffer = fn<PFN_clCreateBuffer>(ClEntry_CreateBuffer);
  auto make_buffer = [&](cl_context context, cl_mem* out) {
    cl_int status = -59;
    if (create_buffer != nullptr) {
      *out = create_buffer(context, ClMem_ReadWrite, pixel_bytes(), nullptr, &status);
    }
    if (*out == nullptr || status != 0) {
      m_log->tracef_error("Failed to create OpenCL pixel buffer (CL error = %d).", status);
      return false;
    }
    return true;
  };
  if (!m_one_context_per_device) {
    if (request.gl_sharing && request.texture != nullptr) {
      return create_gl_object(m_shared_context, request.texture, nullptr);
    }
    // Made for every platform: without it a buffer frame would have nowhere
    // to write.
    return make_buffer(m_shared_context, &m_shared_pixels);
  }
  for (Device& d : m_devices) {
    vexa3d::Texture* texture = d.record->texture != nullptr ? d.record->texture : request.texture;
    if (request.gl_sharing && texture != nullptr) {
      if (request.renderer != nullptr) texture->bind(request.renderer, 0);
      if (!create_gl_object(d.context, texture, &d)) return false;
    } else if (!make_buffer(d.context, &d.pixels)) {
      return false;
    }
  }
  return true;
}

bool Julia4DRenderer::set_common_args(cl_kernel kernel) {
  PFN_clSetKernelArg set_arg = fn<PFN_clSetKernelArg>(ClEntry_SetKernelArg);
  if (set_arg == nullptr) return false;
  const cl_uint zero = 0;
  const int accumulate = 1;
  const float no_offset = 0.0f;
  cl_int status = 0;
  for (cl_uint a = 2; a <= 5; ++a) status |= set_arg(kernel, a, sizeof(zero), &zero);
  status |= set_arg(kernel, 6, sizeof(int), &m_show_device_rendering);
  status |= set_arg(kernel, 7, sizeof(int), &accumulate);
  status |= set_arg(kernel, 8, sizeof(float), &no_offset);
  status |= set_arg(kernel, 9, sizeof(float), &no_offset);
  return status == 0;
}

bool Julia4DRenderer::create_kernels() {
  PFN_clCreateKernel create_kernel = fn<PFN_clCreateKernel>(ClEntry_CreateKernel);
  PFN_clSetKernelArg set_arg = fn<PFN_clSetKernelArg>(ClEntry_SetKernelArg);
  if (create_kernel == nullptr || set_arg == nullptr) {
    m_log->tracef_error("OpenCL kernel creation failed (error: %d)", -59);
    return false;
  }
  auto make = [&](cl_program program, bool image, cl_kernel* out) {
    cl_int status = 0;
    *out = create_kernel(program, image ? "JuliaGPU_img" : "JuliaGPU_pbo", &status);
    if (*out == nullptr || status != 0) {
      m_log->tracef_error("OpenCL kernel creation failed (error: %d)", status);
      return false;
    }
    return true;
  };
  if (m_one_context_per_device) {
    for (Device& d : m_devices) {
      if (!make(d.program, d.image_output, &d.kernel)) return false;
      cl_mem output = d.gl_buffer != nullptr ? d.gl_buffer : d.pixels;
      if (set_arg(d.kernel, 0, sizeof(cl_mem), &output) != 0 ||
          set_arg(d.kernel, 1, sizeof(cl_mem), &d.config_buffer) != 0 ||
          !set_common_args(d.kernel)) {
        m_log->tracef_error("OpenCL kernel arguments could not be set.");
        return false;
      }
    }
  } else {
    if (!make(m_shared_program, m_image_output, &m_shared_kernel)) return false;
    if (set_arg(m_shared_kernel, 0, sizeof(cl_mem), &m_shared_pixels) != 0 ||
        !set_common_args(m_shared_kernel)) {
      m_log->tracef_error("OpenCL kernel arguments could not be set.");
      return false;
    }
  }
  PFN_clGetKernelWorkGroupInfo group_info =
      fn<PFN_clGetKernelWorkGroupInfo>(ClEntry_GetKernelWorkGroupInfo);
  for (Device& d : m_devices) {
    cl_kernel kernel = d.kernel != nullptr ? d.kernel : m_shared_kernel;
    std::size_t size = 0;
    if (group_info != nullptr) {
      group_info(kernel, d.record->deviceId, ClKernel_WorkGroupSize, sizeof(size), &size, nullptr);
    }
    d.work_group_size = size;
    m_log->tracef("OpenCL device %d (%s) - CL_KERNEL_WORK_GROUP_SIZE: %lu",
                  static_cast<int>(d.index), d.record->name, static_cast<unsigned long>(size));
  }
  return true;
}

float Julia4DRenderer::device_ratio(const Device& device) const {
  const float n = static_cast<float>(m_devices.size());
  switch (m_ratio_mode) {
    case 0:
      return 1.0f / n;
    case 1: {
      std::uint64_t total = 0;
      if (device.record->type & ClDeviceType_Gpu) {
        total = m_platform_record->gpuComputePower;
      } else if (device.record->type & ClDeviceType_Cpu) {
        total = m_platform_record->cpuComputePower;
      } else {
        return 1.0f;
      }
      return total != 0 ? static_cast<float>(device.record->computePower) / total : 1.0f / n;
    }
    case 2:
      return device.record->ratio;
    default:
      return 1.0f;
  }
}

std::size_t Julia4DRenderer::local_size(const Device& device) const {
  std::size_t l = m_vendor == 1 ? 128 : device.work_group_size / 2;
  // A device whose kernels allow fewer items than that gets its limit.
  if (device.work_group_size != 0) l = std::min(l, device.work_group_size);
  return std::max<std::size_t>(l, 1);
}

bool Julia4DRenderer::launch(std::size_t i, const JuliaBand& band, std::size_t pixel_offset) {
  Device& d = m_devices[i];
  const std::size_t l = local_size(d);
  std::size_t aligned_rows = 0, aligned_width = 0, global = 0;
  const std::size_t pixels = static_cast<std::size_t>(band.rows) * m_config.width;
  if (!round_up(band.rows, l, &aligned_rows) || !round_up(m_config.width, l, &aligned_width) ||
      !round_up(pixels, l, &global) || aligned_rows > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  std::memcpy(m_config.device_color, d.record->colour, sizeof(d.record->colour));
  m_config.gpu_index = static_cast<std::uint32_t>(i);
  m_config.height_per_gpu = band.rows;
  m_config.height_offset = band.row_offset;
  m_config.aligned_gpu_height = static_cast<std::uint32_t>(aligned_rows);
  d.config = m_config;
  fn<PFN_clEnqueueBufferCopy>(ClEntry_EnqueueWriteBuffer)(d.queue, d.config_buffer, 0, 0,
                                                          kConfigBytes, &d.config, 0, nullptr,
                                                          nullptr);
  cl_mem output = d.gl_buffer != nullptr ? d.gl_buffer
                  : d.pixels != nullptr  ? d.pixels
                                         : m_shared_pixels;
  if (m_gl_sharing_active) {
    fn<PFN_clEnqueueGLObjects>(ClEntry_EnqueueAcquireGLObjects)(d.queue, 1, &output, 0, nullptr,
                                                                nullptr);
  }
  cl_kernel kernel = d.kernel != nullptr ? d.kernel : m_shared_kernel;
  PFN_clSetKernelArg set_arg = fn<PFN_clSetKernelArg>(ClEntry_SetKernelArg);
  const cl_uint offset = static_cast<cl_uint>(pixel_offset);
  const cl_uint gpu_index = static_cast<cl_uint>(i);
  set_arg(kernel, 0, sizeof(cl_mem), &output);
  set_arg(kernel, 1, sizeof(cl_mem), &d.config_buffer);
  set_arg(kernel, 2, sizeof(cl_uint), &offset);
  set_arg(kernel, 3, sizeof(cl_uint), &band.row_offset);
  set_arg(kernel, 4, sizeof(cl_uint), &band.rows);
  set_arg(kernel, 5, sizeof(cl_uint), &gpu_index);
  set_arg(kernel, 6, sizeof(int), &m_show_device_rendering);
  // Own kernels may mix output kinds; the shared kernel has one kind.
  const bool image = d.kernel != nullptr ? d.image_output : m_image_output;
  cl_int status;
  if (image) {
    const std::size_t global2[2] = {aligned_width, aligned_rows};
    const std::size_t local2[2] = {l, 1};
    status = fn<PFN_clEnqueueNDRangeKernel>(ClEntry_EnqueueNDRangeKernel)(
        d.queue, kernel, 2, nullptr, global2, local2, 0, nullptr, nullptr);
  } else {
    status = fn<PFN_clEnqueueNDRangeKernel>(ClEntry_EnqueueNDRangeKernel)(
        d.queue, kernel, 1, nullptr, &global, &l, 0, nullptr, nullptr);
  }
  if (status != 0) m_log->tracef_error("clEnqueueNDRangeKernel error - CL error = %d).", status);
  if (m_gl_sharing_active) {
    fn<PFN_clEnqueueGLObjects>(ClEntry_EnqueueReleaseGLObjects)(d.queue, 1, &output, 0, nullptr,
                                                                nullptr);
    fn<PFN_clQueueOp>(ClEntry_Finish)(d.queue);
  } else {
    // Started now, so the devices work side by side until the wait.
    PFN_clQueueOp flush = fn<PFN_clQueueOp>(ClEntry_Flush);
    if (flush != nullptr) flush(d.queue);
  }
  return status == 0;
}

// Each queue is finished on its own: events of different contexts cannot be
// awaited together, and a queue holds only this frame's commands.
void Julia4DRenderer::wait_all() {
  PFN_clQueueOp finish = fn<PFN_clQueueOp>(ClEntry_Finish);
  for (Device& d : m_devices) finish(d.queue);
}

bool Julia4DRenderer::compute(vexa3d::Renderer* renderer, vexa3d::Texture* texture) {
  if (!m_initialized) return false;
  if (m_gl_sharing_active && renderer != nullptr) renderer->finish();
  std::vector<float> ratios;
  for (const Device& d : m_devices) ratios.push_back(device_ratio(d));
  m_last_bands = split_bands(m_config.height, ratios);
  std::size_t launched = 0, failed = 0;
  for (std::size_t i = 0; i < m_devices.size(); ++i) {
    const JuliaBand& band = m_last_bands[i];
    // NOTE: an empty range is an error on OpenCL 1.x; a device without rows
    // has nothing to draw this frame.
    if (band.rows == 0) continue;
    const std::size_t pixel_offset = static_cast<std::size_t>(band.row_offset) * m_config.width;
    ++(launch(i, band, pixel_offset) ? launched : failed);
  }
  wait_all();
  if (launched == 0 && failed > 0) return false;
  if (m_gl_buffer_output && renderer != nullptr) {
    for (Device& d : m_devices) {
      if (d.record->texture == nullptr) continue;
      d.record->texture->bind(renderer, 0);
      renderer->update_texture_from_pixel_buffer(d.record->texture->get_data_ptr(), 0, 0,
                                                 static_cast<int>(m_config.width),
                                                 static_cast<int>(m_config.height), false);
    }
    if (texture != nullptr) {
      texture->bind(renderer, 0);
      renderer->update_texture_from_pixel_buffer(texture->get_data_ptr(), 0, 0,
                                                 static_cast<int>(m_config.width),
                                                 static_cast<int>(m_config.height), false);
    }
  }
  if (m_image_output || m_gl_buffer_output) return true;
  return read_back(renderer, texture);
}

bool Julia4DRenderer::read_back(vexa3d::Renderer* renderer, vexa3d::Texture* texture) {
  PFN_clEnqueueBufferCopy read = fn<PFN_clEnqueueBufferCopy>(ClEntry_EnqueueReadBuffer);
  const bool blocking = m_devices.size() == 1;
  const int w = static_cast<int>(m_config.width), h = static_cast<int>(m_config.height);
  bool ok = true;
  for (std::size_t i = 0; i < m_devices.size(); ++i) {
    Device& d = m_devices[i];
    cl_mem source = d.pixels != nullptr ? d.pixels : m_shared_pixels;
    if (texture != nullptr) {
      const std::size_t offset = static_cast<std::size_t>(m_last_bands[i].row_offset) * w * 4;
      const std::size_t bytes = static_cast<std::size_t>(m_last_bands[i].rows) * w * 4;
      if (bytes == 0) continue;
      ok &= read(d.queue, source, blocking, offset, bytes, m_host_pixels.data() + offset, 0,
                 nullptr, nullptr) == 0;
    } else {
      ok &= read(d.queue, source, blocking, 0, pixel_bytes(), d.host_pixels.data(), 0, nullptr,
                 nullptr) == 0;
    }
  }
  if (!blocking) wait_all();
  if (renderer == nullptr) return ok;
  if (texture != nullptr) {
    renderer->update_texture_pixels(texture->get_data_ptr(), 0, 0, w, h,
                                    vexa3d::PIXEL_FORMAT_RGBA_U8, m_host_pixels.data());
    return ok;
  }
  for (Device& d : m_devices) {
    if (d.record->texture == nullptr) continue;
    d.record->texture->bind(renderer, 0);
    renderer->update_texture_pixels(d.record->texture->get_data_ptr(), 0, 0, w, h,
                                    vexa3d::PIXEL_FORMAT_RGBA_U8, d.host_pixels.data());
  }
  return ok;
}

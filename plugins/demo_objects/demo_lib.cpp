#include "demo_lib.h"

DemoLib::DemoLib()
    : m_base_texture(nullptr),
      m_fur_program(nullptr),
      m_torus(nullptr),
      m_num_layer_textures(10),
      m_layer_texture_size(256),
      m_density(30000),
      m_num_shells(100),
      m_fur_length(2.0f),
      m_progress_renderer(nullptr),
      m_progress_callback(nullptr),
      m_progress_user_data(nullptr),
      m_cl_catalogue_ready(false),
      m_num_selected_devices(0),
      m_has_selected_devices(false),
      m_julia(&m_cl, this) {
  set_identity("DemoLib", "DemoLib plugin", vexa3d::PLUGIN_TYPE_DEMO_LIB);
  m_initialized = false;
  m_started = false;
  // The renderer's release, also that of a failed init, ends the selection.
  m_julia.set_release_listener([this] { forget_selected_devices(); });
}

// NOTE: the textures, program, torus and OpenCL objects are released only by
// their own operations, which the host calls; the list's storage and the
// members go with the object.
DemoLib::~DemoLib() { m_julia.set_release_listener(nullptr); }

bool DemoLib::initialize() {
  return run_setting_step(m_initialized, "initialize", true, [] { return true; });
}

bool DemoLib::terminate() {
  return run_clearing_step(m_initialized, "terminate", true, [this] {
    if (m_started) stop();
    return true;
  });
}

bool DemoLib::start() {
  if (m_started) return true;
  if (!m_initialized && !initialize()) return false;
  return run_setting_step(m_started, "start", true, [] { return true; });
}

bool DemoLib::stop() {
  run_clearing_step(m_started, "stop", true, [] { return true; });
  return true;
}

bool DemoLib::is_available() { return true; }

void DemoLib::set_progress_callback(vexa3d::Renderer* renderer, DemoLibProgressCallback callback,
                                    void* user_data) {
  m_progress_renderer = renderer;
  m_progress_callback = callback;
  m_progress_user_data = user_data;
}

void DemoLib::report_progress(float increment, const char* caption) {
  if (m_progress_callback != nullptr) m_progress_callback(increment, caption, m_progress_user_data);
}

#include "demo_lib_drive.h"

#include "solid_bmp.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace kova_host {

namespace {

vexa3d::LogMgr* host_log() { return vexa3d::LogMgr::get(); }

constexpr int kJuliaWidth = 64, kJuliaHeight = 48;

// The fur's colour picture: a small brown BMP in the temporary folder, as a
// script would ship one.
std::string write_fur_colour() {
  char folder[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, folder);
  const std::string path =
      std::string(folder) + "kova_fur_colour_" + std::to_string(GetCurrentProcessId()) + ".bmp";
  return write_solid_bmp(path, 8, 8, 160, 90, 40) ? path : "";
}

}  // namespace

bool DemoLibDrive::begin_fur() {
  m_demo->set_fur_params(4, 64, 2000, 16, 0.3f);
  const std::string colour = write_fur_colour();
  const bool ready = m_demo->create_fur_program(m_renderer) &&
                     m_demo->load_base_texture(m_renderer, colour.c_str()) &&
                     m_demo->generate_layer_textures(m_renderer, 1.0f) &&
                     m_demo->upload_layer_textures(m_renderer, 1.0f) &&
                     m_demo->create_torus(1.0f, 0.35f, 32);
  std::remove(colour.c_str());
  m_camera = new vexa3d::Camera();
  return ready && m_camera != nullptr;
}

bool DemoLibDrive::begin_julia() {
  HMODULE data = LoadLibraryA("torvane_data_x64.dll");
  if (data == nullptr) return false;
  typedef const void* (*GetBuffer)(const char*);
  typedef std::uint64_t (*GetSize)(const char*);
  GetBuffer buffer = reinterpret_cast<GetBuffer>(
      reinterpret_cast<void*>(GetProcAddress(data, "data_get_buffer")));
  GetSize size =
      reinterpret_cast<GetSize>(reinterpret_cast<void*>(GetProcAddress(data, "data_get_buffer_size")));
  if (buffer == nullptr || size == nullptr) return false;
  m_julia_texture = vexa3d::TextureMgr::get()->create_texture();
  if (m_julia_texture == nullptr ||
      !m_julia_texture->get_image_ptr()->create(kJuliaWidth, kJuliaHeight, 1,
                                                vexa3d::PIXEL_FORMAT_RGBA_U8, true) ||
      !vexa3d::TextureMgr::get()->upload_to_renderer(m_renderer, m_julia_texture, 0)) {
    return false;
  }
  // NOTE: the data library stays loaded: the kernel text is read in place.
  return m_demo->julia4d_init_from_source(
      m_renderer, m_window, 0, kJuliaWidth, kJuliaHeight,
      static_cast<const char*>(buffer("opencl_julia4d_prog")), size("opencl_julia4d_prog"), false,
      m_julia_texture, 1.0f);
}

void DemoLibDrive::begin() {
  m_fur = begin_fur();
  host_log()->tracef("host: fur %s", m_fur ? "ready" : "not ready");
  m_julia = begin_julia();
  host_log()->tracef("host: Julia4D %s", m_julia ? "ready" : "not ready");
}

void DemoLibDrive::draw() {
  const int frame_index = m_frame++;
  const float time_s = static_cast<float>(frame_index) / 60.0f;
  if (m_fur) {
    const int w = m_window->get_width(), h = m_window->get_height();
    m_camera->set_viewport(0, 0, w, h);
    m_camera->build_projection_perspective(60.0f, static_cast<float>(w) / h, 0.1f, 100.0f, true);
    m_camera->set_view_params(vexa3d::vec4(0, 0, 4, 1), vexa3d::vec4(0, 0, 0, 1),
                              vexa3d::vec4(0, 1, 0, 0), true);
    const bool drawn = m_demo->render_fur(m_renderer, time_s, m_camera);
    if (frame_index == 0) host_log()->tracef("host: fur frame %s", drawn ? "drawn" : "failed");
  }
  if (m_julia) {
    const bool computed = m_demo->julia4d_compute(m_renderer, time_s, m_julia_texture);
    if (frame_index == 0) {
      host_log()->tracef("host: Julia4D frame %s", computed ? "computed" : "failed");
    }
  }
}

void DemoLibDrive::end() {
  m_demo->release_fur_resources(m_renderer);
  if (m_camera != nullptr) m_camera->release(m_renderer, nullptr);
  m_camera = nullptr;
  // The host's scripts release what they made: the renderer, the catalogue
  // and the runtime.
  m_demo->julia4d_cleanup();
  if (m_julia_texture != nullptr) {
    vexa3d::TextureMgr::get()->release_texture(m_renderer, m_julia_texture, nullptr);
  }
  m_julia_texture = nullptr;
  m_fur = m_julia = false;
}

}  // namespace kova_host

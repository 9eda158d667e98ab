#include "host_scene.h"

#include <cmath>

namespace kova_host {

namespace {

const char kVertexSource[] =
    "#version 150\n"
    "in vec4 vexa3d_Position;\n"
    "in vec4 vexa3d_Normal;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "uniform mat4 vexa3d_ModelViewMatrix;\n"
    "out vec3 v_normal;\n"
    "void main() {\n"
    "  v_normal = (vexa3d_ModelViewMatrix * vec4(vexa3d_Normal.xyz, 0.0)).xyz;\n"
    "  gl_Position = vexa3d_ModelViewProjectionMatrix * vexa3d_Position;\n"
    "}\n";

const char kPixelSource[] =
    "#version 150\n"
    "in vec3 v_normal;\n"
    "uniform vec4 color;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  float light = 0.25 + 0.75 * max(dot(normalize(v_normal), vec3(0.0, 0.0, 1.0)), 0.0);\n"
    "  Out_Color = vec4(color.rgb * light, color.a);\n"
    "}\n";

}  // namespace

HostScene::HostScene()
    : m_renderer(nullptr), m_window(nullptr), m_camera(nullptr), m_torus(nullptr),
      m_font(nullptr), m_program(nullptr) {}

HostScene::~HostScene() { destroy(); }

bool HostScene::create(vexa3d::Renderer* renderer, vexa3d::RenderWindow* window) {
  m_renderer = renderer;
  m_window = window;
  const int w = window->get_width(), h = window->get_height();
  m_camera = new vexa3d::Camera();
  m_torus = new vexa3d::MeshTorus();
  m_font = new vexa3d::Font();
  if (m_camera == nullptr || m_torus == nullptr || m_font == nullptr) return false;
  m_camera->set_viewport(0, 0, w, h);
  m_camera->build_projection_perspective(45.0f, static_cast<float>(w) / h, 0.1f, 100.0f, true);
  m_camera->set_view_params(vexa3d::vec4(0, 0, 6, 1), vexa3d::vec4(0, 0, 0, 1),
                            vexa3d::vec4(0, 1, 0, 0), true);
  m_torus->set_build_params(1.4f, 0.45f, 48);
  if (!m_torus->build(nullptr)) return false;
  m_program = vexa3d::GpuProgramMgr::get()->create_gpu_program_from_shaders(
      renderer, kVertexSource, kPixelSource, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (m_program == nullptr || !m_program->is_valid()) return false;
  m_torus->set_gpu_program(m_program);
  return m_font->create_win32_bitmap_font(renderer, window, "Arial", 14, false);
}

void HostScene::render(float time_s, const char* const* lines, int num_lines) {
  if (m_camera == nullptr) return;
  m_renderer->set_clear_color(0.05f, 0.08f, 0.15f, 1.0f);
  m_camera->bind(m_renderer, true, true, true, true, false);
  m_torus->set_orientation_euler_xyz(std::cos(time_s) * 15.0f + 60.0f, time_s * 40.0f, 0.0f);
  if (m_program != nullptr) {
    m_program->bind(m_renderer);
    m_program->set_uniform_4f(m_renderer, "color", 0.9f, 0.55f, 0.1f, 1.0f);
  }
  m_torus->render(m_renderer, nullptr);
  if (m_program != nullptr) m_program->unbind(m_renderer);
  for (int i = 0; i < num_lines; ++i) {
    m_font->bitmap_font_win32_renderf(m_renderer, m_window, 10, 10 + 18 * i, 1.0f, 1.0f, 1.0f,
                                      1.0f, "%s", lines[i]);
  }
}

void HostScene::destroy() {
  if (m_program != nullptr) {
    vexa3d::GpuProgramMgr::get()->release_gpu_program(m_renderer, m_program, 0);
  }
  if (m_font != nullptr) m_font->release(m_renderer, nullptr);
  if (m_torus != nullptr) m_torus->release(m_renderer, nullptr);
  if (m_camera != nullptr) m_camera->release(m_renderer, nullptr);
  m_program = nullptr;
  m_font = nullptr;
  m_torus = nullptr;
  m_camera = nullptr;
}

}  // namespace kova_host

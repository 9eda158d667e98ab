// The overlay drawn into the host's frame: background, core-temperature
// graph and usage bars, all host objects owned by the plug-in.
#include "gpu_monitor_kosm.h"
#include "overlay_programs.h"
#include "srw_lock_guard.h"
#include "vexa3d/gpu_program.h"
#include "vexa3d/graph2d.h"
#include "vexa3d/mesh.h"

using vexa3d::vec4;

namespace {

const GpuMonitor::u64 kOverlayCurveSamples = 400;
const float kBackgroundMargin = 20.0f;
const float kBarLength = 100.0f, kBarHeight = 10.0f, kUsageBarHeight = 6.0f;
const float kBarRowStep = 30.0f;

// A GPU program from the overlay's sources; an invalid one is logged and kept
// (drawing then goes on with it), as the host's scripts expect.
vexa3d::GpuProgram* create_program(GpuMonitorKOSM* monitor, vexa3d::Renderer* renderer,
                                   const OverlayProgramSource& source, const char* error_format,
                                   const char* no_message) {
  vexa3d::GpuProgram* program = vexa3d::GpuProgramMgr::get()->create_gpu_program_from_shaders(
      renderer, source.vertex, source.pixel, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (program && !program->is_valid()) {
    const char* messages = program->get_shader_error_messages();
    if (messages && messages[0])
      monitor->tracef_error(error_format, messages);
    else
      monitor->tracef_error("%s", no_message);
  }
  return program;
}

vexa3d::MeshQuad* create_quad(float width, float height) {
  vexa3d::MeshQuad* quad = new vexa3d::MeshQuad();
  if (!quad) return nullptr;
  quad->set_build_params(width, height);
  quad->build(nullptr);
  return quad;
}

// The usage bar's length: the percentage itself, held to the bar.
float usage_bar_length(float usage_percent) {
  const float length = usage_percent / 100.0f * kBarLength;
  if (!(length > 0.0f)) return 0.0f;
  return length > kBarLength ? kBarLength : length;
}

template <class T>
void release_node(T*& node, vexa3d::Renderer* renderer) {
  if (node) node->release(renderer, nullptr);
  node = nullptr;
}

}  // namespace

bool GpuMonitorKOSM::init_overlay(vexa3d::Renderer* renderer) {
  if (m_graph) return true;
  if (!renderer || m_active_gpu_count == 0) return false;
  {
    SrwExclusiveGuard lock(&m_graph_lock);
    m_camera = new vexa3d::Camera();
    m_graph = new vexa3d::Graph2d();
    if (m_graph) {
      m_curve_samples = kOverlayCurveSamples;
      for (u64 i = 0; i < m_gpus.size(); ++i) {
        if (m_gpus.at(i)->active) m_graph->create_curve(m_curve_samples);
      }
    }
  }
  m_bkg_quad = create_quad(300, 160);
  m_bar_quad = create_quad(kBarLength, kBarHeight);
  // NOTE: a half-made overlay is taken apart again, so that the next call
  // starts afresh instead of finding the graph and reporting success.
  if (!m_camera || !m_graph || !m_bkg_quad || !m_bar_quad) {
    tracef_error("GPU overlay: out of memory");
    cleanup_overlay(renderer);
    return false;
  }
  int major = 0, minor = 0;
  renderer->get_gl_version(&major, &minor);
  m_gl3 = major >= 3;

  if (!m_line_program) {
    m_line_program = create_program(this, renderer, overlay_line_program(m_gl3), "line GPU program error: %s",
                                    "- line GPU program has erros");
    if (m_line_program && m_line_program->is_valid()) {
      if (!m_line_program->activate(renderer)) return false;
      m_line_program->unbind(renderer);
      m_line_program->bind(renderer);
      m_line_program->set_uniform_4f(renderer, "color", 1, 1, 1, 1);
      m_line_program->unbind(renderer);
    }
  }
  // NOTE: without a line program every draw would fail for good: the
  // overlay is taken apart so that a later call can try again.
  if (!m_line_program) {
    tracef_error("GPU overlay: the host made no line GPU program");
    cleanup_overlay(renderer);
    return false;
  }
  // Without a quad program the overlay goes on without background and bars.
  if (!m_quad_program) {
    m_quad_program = create_program(this, renderer, overlay_quad_program(m_gl3),
                                    "- quad GPU program error: %s", "- quad GPU program has erros");
  }
  return true;
}

bool GpuMonitorKOSM::cleanup_overlay(vexa3d::Renderer* renderer) {
  vexa3d::GpuProgramMgr* programs = vexa3d::GpuProgramMgr::get();
  if (m_line_program) programs->release_gpu_program(renderer, m_line_program, 0);
  if (m_quad_program) programs->release_gpu_program(renderer, m_quad_program, 0);
  m_line_program = m_quad_program = nullptr;
  release_node(m_camera, renderer);
  release_node(m_bkg_quad, renderer);
  release_node(m_bar_quad, renderer);
  // The polling thread feeds the graph: it must not find it half released.
  SrwExclusiveGuard lock(&m_graph_lock);
  release_node(m_graph, renderer);
  return true;
}

void GpuMonitorKOSM::set_viewport(int x, int y, int width, int height) {
  m_viewport.set(x, y, width, height);
  if (m_camera) {
    m_camera->set_viewport(x, y, width, height);
    m_camera->build_projection_ortho(-width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f, 1, -1, true);
    m_camera->set_view_params(vec4(0, 0, 1, 0), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
  }
  SrwExclusiveGuard lock(&m_graph_lock);
  if (m_graph) m_graph->set_viewport(x, y, width, height);
}

vexa3d::Viewport GpuMonitorKOSM::get_viewport() { return m_viewport; }

void GpuMonitorKOSM::set_bkg_quad_color(float r, float g, float b, float a) {
  m_bkg_quad_color[0] = r;
  m_bkg_quad_color[1] = g;
  m_bkg_quad_color[2] = b;
  m_bkg_quad_color[3] = a;
}

void GpuMonitorKOSM::set_bkg_quad_vertex_color(u64 vertex, float r, float g, float b, float a) {
  if (m_bkg_quad && vertex < m_bkg_quad->get_mesh_data()->get_num_vertices())
    m_bkg_quad->set_vertex_color(vertex, vec4(r, g, b, a));
}

int GpuMonitorKOSM::curve_of(u64 gpu) const {
  const GpuData* record = m_gpus.at(gpu);
  if (!m_graph || !record || !record->active) return -1;
  int curve = 0;
  for (u64 i = 0; i < gpu; ++i) curve += m_gpus.at(i)->active ? 1 : 0;
  return curve < m_graph->get_num_curves() ? curve : -1;
}

bool GpuMonitorKOSM::set_gpu_data_color(u64 gpu, float r, float g, float b, float a) {
  {
    SrwExclusiveGuard lock(&m_graph_lock);
    const int curve = curve_of(gpu);
    if (curve >= 0) m_graph->set_curve_color(curve, r, g, b, a);
  }
  if (GpuData* record = m_gpus.at(gpu)) {
    record->curve_color[0] = r;
    record->curve_color[1] = g;
    record->curve_color[2] = b;
    record->curve_color[3] = a;
  }
  // The host's scripts were written against a monitor that answers false
  // here whatever it did.
  return false;
}

void GpuMonitorKOSM::add_temperature_sample(u64 gpu, float core_temp) {
  SrwExclusiveGuard lock(&m_graph_lock);
  const int curve = curve_of(gpu);
  if (curve < 0) return;
  m_graph->add_curve_scalar(curve, core_temp);
  m_graph->sync_curve_scalars(curve);
}

bool GpuMonitorKOSM::draw_gpu_data(vexa3d::Renderer* renderer, int x, int y, int width, int height) {
  if (m_gpus.size() == 0 || !renderer || !m_camera || !m_graph || !m_line_program) return false;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  m_camera->bind(renderer, true, false, true, true, !m_gl3);
  renderer->set_depth_test(false);

  if (m_bkg_quad && m_quad_program) {
    const float vw = static_cast<float>(m_viewport.width / 2), vh = static_cast<float>(m_viewport.height / 2);
    const float back_w = fw + 2 * kBackgroundMargin, back_h = fh + 2 * kBackgroundMargin;
    renderer->set_blending(true);
    renderer->set_blend_factors(vexa3d::BLEND_FACTOR_ZERO, vexa3d::BLEND_FACTOR_SRC_COLOR);
    m_bkg_quad->update_params(back_w, back_h);
    m_quad_program->bind(renderer);
    m_quad_program->set_uniform_4f(renderer, "color", m_bkg_quad_color[0], m_bkg_quad_color[1],
                                   m_bkg_quad_color[2], m_bkg_quad_color[3]);
    m_bkg_quad->set_position(-vw + back_w / 2 + fx - kBackgroundMargin, -vh + back_h / 2 + fy - kBackgroundMargin, 0);
    m_bkg_quad->render(renderer, nullptr);

    const u64 count = m_gpus.size();
    for (u64 i = 0; i < count; ++i) {
      const GpuData* gpu = m_gpus.at(i);
      if (!gpu->active || !gpu->has_usage) continue;
      const float row = -vh + back_h + fy + (10.0f * count - kBarRowStep * i) - 85.0f;
      renderer->set_blend_factors(vexa3d::BLEND_FACTOR_ONE, vexa3d::BLEND_FACTOR_ONE);
      m_bar_quad->update_params(kBarLength, kBarHeight);
      m_bar_quad->set_position(-vw + kBarLength / 2 + fx + 10, row, 0);
      m_quad_program->set_uniform_4f(renderer, "color", 0.1f, 0.2f, 0.4f, 1);
      m_bar_quad->render(renderer, nullptr);
      const float used = usage_bar_length(gpu->core_usage);
      if (used <= 0.0f) continue;
      renderer->set_blend_factors(vexa3d::BLEND_FACTOR_SRC_COLOR, vexa3d::BLEND_FACTOR_ZERO);
      m_bar_quad->update_params(used, kUsageBarHeight);
      m_bar_quad->set_position(-vw + used / 2 + fx + 10, row, 0);
      m_quad_program->set_uniform_4f(renderer, "color", 0, 1, 0, 1);
      m_bar_quad->render(renderer, nullptr);
    }
    renderer->set_blending(false);
  }
  draw_graph(renderer, fx, fy, fw, fh);
  renderer->set_depth_test(true);
  return true;
}

void GpuMonitorKOSM::draw_graph(vexa3d::Renderer* renderer, float x, float y, float width, float height) {
  SrwExclusiveGuard lock(&m_graph_lock);
  if (!m_graph) return;
  m_graph->set_x_axis_position(vec4(x, y, 0, 1), vec4(x + width, y, 0, 1));
  m_graph->set_x_axis_color(vec4(0, 0.8f, 1, 1), vec4(0, 0.8f, 1, 1));
  m_graph->set_y_axis_position(vec4(x, y, 0, 1), vec4(x, y + height, 0, 1));
  m_graph->set_y_axis_color(vec4(0, 0.8f, 1, 1), vec4(1, 0, 0, 1));
  m_line_program->bind(renderer);
  m_graph->render(renderer, nullptr);
}

bool GpuMonitorKOSM::render_overlay(vexa3d::Renderer* renderer, void* first, void* second) {
  if (!renderer || !first || !second) return false;
  if (m_gpus.size() == 0) return true;
  renderer->get_active_program();
  renderer->set_active_program(0);
  renderer->restore_active_program();
  return true;
}

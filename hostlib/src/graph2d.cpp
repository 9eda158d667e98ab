/*
 * Draws a 2D line graph in its own viewport: two axis segments plus up to kMaxCurves curves of
 * scalar samples. Callers create a curve, feed it values with add_curve_scalar, and publish them
 * with sync_curve_scalars. Render reads only synced values, so unsynced ones never appear on
 * screen. During render the renderer's viewport, projection and view are replaced by a pixel-space
 * orthographic setup and restored afterwards. Values are mapped from the value range onto the axis
 * endpoints, with the newest sample at the right end of the x axis.
 */
#include "vexa3d/graph2d.h"

#include <atomic>
#include <vector>

#include "gl_state.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

namespace {
// Largest curve accepted (samples per curve).
const u64 kMaxSamples = 1u << 20;
// Optional callback, run once per render after the axes are drawn and before any curve. It is
// atomic, so setting it while another thread renders is not a data race.
std::atomic<Graph2d::DrawProbe> g_draw_probe(nullptr);
}  // namespace

void Graph2d::set_draw_probe(DrawProbe probe) { g_draw_probe = probe; }

// Both pending and values hold at most `samples` entries, and the oldest entry is dropped on
// overflow.
struct Graph2d::Curve {
  u64 samples = 0;
  vec4 color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
  std::vector<float> pending;  // added since the last sync
  std::vector<float> values;   // drawn, oldest first, at most `samples`
};

Graph2d::Graph2d() : m_curves(), m_num_curves(0), m_min_value(0.0f), m_max_value(100.0f) {
  m_x_axis[0] = vec4(0, 0, 0, 1);
  m_x_axis[1] = vec4(100, 0, 0, 1);
  m_y_axis[0] = vec4(0, 0, 0, 1);
  m_y_axis[1] = vec4(0, 100, 0, 1);
  m_x_axis_color[0] = m_x_axis_color[1] = vec4(1, 1, 1, 1);
  m_y_axis_color[0] = m_y_axis_color[1] = vec4(1, 1, 1, 1);
}

Graph2d::~Graph2d() {
  for (int i = 0; i < m_num_curves; ++i) delete m_curves[i];
}

int Graph2d::get_type() const { return NODE_TYPE_GRAPH2D; }
void Graph2d::release_gpu_resources(Renderer*) {}

void Graph2d::set_viewport(int x, int y, int width, int height) {
  m_viewport.set(x, y, width, height);
}

int Graph2d::create_curve(u64 samples) {
  // Zero or oversized sample counts and a full table return -1. Otherwise the handle is the slot
  // index, so handles run 0, 1, 2 and are never reused, because curves are freed only in the
  // destructor.
  if (samples == 0 || samples > kMaxSamples || m_num_curves >= kMaxCurves) return -1;
  Curve* curve = new Curve();
  curve->samples = samples;
  // The vector is reserved up front. Values never grows past samples, so later push_backs do not
  // reallocate.
  curve->values.reserve(static_cast<std::size_t>(samples));
  m_curves[m_num_curves] = curve;
  return m_num_curves++;
}

Graph2d::Curve* Graph2d::find_curve(int curve) const {
  // Any out-of-range handle, including -1 from a failed create_curve, yields nullptr, and every
  // caller treats that as a no-op.
  return (curve >= 0 && curve < m_num_curves) ? m_curves[curve] : nullptr;
}

void Graph2d::set_curve_color(int curve, float r, float g, float b, float a) {
  if (Curve* c = find_curve(curve)) c->color = vec4(r, g, b, a);
}

void Graph2d::add_curve_scalar(int curve, float value) {
  Curve* c = find_curve(curve);
  if (c == nullptr) return;
  // Once pending is full, the oldest unsynced value is dropped, so only the newest `samples`
  // values survive until the next sync.
  if (c->pending.size() >= c->samples) c->pending.erase(c->pending.begin());
  c->pending.push_back(value);
}

void Graph2d::sync_curve_scalars(int curve) {
  Curve* c = find_curve(curve);
  if (c == nullptr) return;
  // Pending moves into values in order, and each new value evicts the oldest drawn value once
  // values is full. For example, with samples 3, values {1,2,3} and pending {4} become {2,3,4}.
  for (float v : c->pending) {
    if (c->values.size() >= c->samples) c->values.erase(c->values.begin());
    c->values.push_back(v);
  }
  c->pending.clear();
}

u64 Graph2d::get_curve_num_values(int curve) const {
  const Curve* c = find_curve(curve);
  // Counts only synced values; pending ones are not included.
  return c != nullptr ? c->values.size() : 0;
}

void Graph2d::set_x_axis_position(const vec4& start, const vec4& end) {
  m_x_axis[0] = start;
  m_x_axis[1] = end;
}
void Graph2d::set_x_axis_color(const vec4& start, const vec4& end) {
  m_x_axis_color[0] = start;
  m_x_axis_color[1] = end;
}
void Graph2d::set_y_axis_position(const vec4& start, const vec4& end) {
  m_y_axis[0] = start;
  m_y_axis[1] = end;
}
void Graph2d::set_y_axis_color(const vec4& start, const vec4& end) {
  m_y_axis_color[0] = start;
  m_y_axis_color[1] = end;
}
void Graph2d::set_value_range(float min_value, float max_value) {
  // Ranges with max <= min are ignored, which keeps the divisor in render above zero.
  if (max_value > min_value) {
    m_min_value = min_value;
    m_max_value = max_value;
  }
}

namespace {

// Points and colors must be the same length, because one color is read per vertex; both go to the
// client-array helper and are drawn in a single call of the given mode.
void draw_lines(GLenum mode, const std::vector<vec4>& points, const std::vector<vec4>& colors) {
  if (points.empty()) return;
  gl::VertexArrays arrays;
  arrays.positions = &points[0].x;
  arrays.colors = &colors[0].x;
  gl::enable_arrays(arrays);
  glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
  gl::disable_arrays();
}

}  // namespace

bool Graph2d::render(Renderer* renderer, Node*) {
  // Without a viewport of positive size nothing is drawn and false is returned.
  if (renderer == nullptr || m_viewport.width <= 0 || m_viewport.height <= 0) return false;
  // Renderer state is saved here and restored at the end, so the graph leaves viewport, projection
  // and view as it found them.
  const Viewport saved_viewport = renderer->get_viewport();
  const mat4 saved_projection = renderer->get_projection_matrix();
  const mat4 saved_view = renderer->get_view_matrix();
  renderer->set_viewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
  // One unit equals one pixel of the graph's viewport, so axis positions are in pixels from its
  // lower-left corner.
  renderer->set_projection_matrix(mat4::ortho(0.0f, static_cast<float>(m_viewport.width), 0.0f,
                                              static_cast<float>(m_viewport.height), -1.0f, 1.0f));
  renderer->set_view_matrix(mat4());
  renderer->apply_object_matrices(get_model_matrix());

  const std::vector<vec4> axes = {m_x_axis[0], m_x_axis[1], m_y_axis[0], m_y_axis[1]};
  const std::vector<vec4> axis_colors = {m_x_axis_color[0], m_x_axis_color[1], m_y_axis_color[0],
                                         m_y_axis_color[1]};
  draw_lines(GL_LINES, axes, axis_colors);
  if (const DrawProbe probe = g_draw_probe.load()) probe(this);

  // Only the x of the x-axis endpoints and the y of the y-axis endpoints place the curves.
  const float x0 = m_x_axis[0].x, x1 = m_x_axis[1].x;
  const float y0 = m_y_axis[0].y, y1 = m_y_axis[1].y;
  for (int i = 0; i < m_num_curves; ++i) {
    const Curve& c = *m_curves[i];
    if (c.values.empty()) continue;
    // Example: samples 5, x0 0 and x1 100 give dx 25. With 3 values first_slot is 2, so the values
    // land at x 50, 75 and 100.
    const float dx = c.samples > 1 ? (x1 - x0) / static_cast<float>(c.samples - 1) : 0.0f;
    const u64 first_slot = c.samples - c.values.size();  // newest value at the right end
    std::vector<vec4> points, colors;
    for (std::size_t k = 0; k < c.values.size(); ++k) {
      // t is the value's position within [min, max], clamped so that out-of-range values sit on
      // the axis ends. With range 0..100, a value of 150 is drawn at y1.
      float t = (c.values[k] - m_min_value) / (m_max_value - m_min_value);
      t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
      points.push_back(vec4(x0 + dx * static_cast<float>(first_slot + k), y0 + t * (y1 - y0), 0, 1));
      colors.push_back(c.color);
    }
    // A single value cannot form a strip, so it is drawn as a point.
    draw_lines(points.size() > 1 ? GL_LINE_STRIP : GL_POINTS, points, colors);
  }

  renderer->set_viewport(saved_viewport.x, saved_viewport.y, saved_viewport.width,
                         saved_viewport.height);
  renderer->set_projection_matrix(saved_projection);
  renderer->set_view_matrix(saved_view);
  return true;
}

}  // namespace vexa3d

/*
 * Holds a fixed number of points, each with a position and an RGBA colour in two calloc'd arrays,
 * and draws them as GL points. create sizes both arrays and sets every colour to opaque white.
 * Setters change single entries and raise change flags, which render clears after each draw. An
 * index at or past size is ignored by the setters and gives a default vector from
 * get_vertex_position.
 */
#include "vexa3d/vertex_pool.h"

#include <cstdlib>
#include <cstring>

#include "gl_state.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

namespace {
// Upper limit on the point count for create: 2^26, which is 67,108,864.
const u64 kMaxPoints = 1ull << 26;
}

VertexPool::VertexPool() {
  std::memset(&m_data, 0, sizeof(m_data));
  m_data.point_size = 1.0f;
  m_data.positions_plain = 1;
}

VertexPool::~VertexPool() { free_arrays(); }
int VertexPool::get_type() const { return NODE_TYPE_VERTEX_POOL; }

void VertexPool::free_arrays() {
  std::free(m_data.positions);
  std::free(m_data.colors);
  m_data.positions = nullptr;
  m_data.colors = nullptr;
  m_data.size = m_data.capacity = 0;
}

// Old arrays are freed first. If either allocation fails, both are freed, so the pool is left
// either fully built or empty.
bool VertexPool::create(u64 size) {
  free_arrays();
  if (size == 0 || size > kMaxPoints) return false;
  m_data.positions = static_cast<vec3*>(std::calloc(static_cast<std::size_t>(size), sizeof(vec3)));
  m_data.colors = static_cast<vec4*>(std::calloc(static_cast<std::size_t>(size), sizeof(vec4)));
  if (m_data.positions == nullptr || m_data.colors == nullptr) {
    free_arrays();
    return false;
  }
  for (u64 i = 0; i < size; ++i) m_data.colors[i] = vec4(1.0f, 1.0f, 1.0f, 1.0f);
  m_data.size = m_data.capacity = size;
  m_data.positions_changed = m_data.colors_changed = 1;
  return true;
}

vec4 VertexPool::get_vertex_position(u64 index) const {
  if (index >= m_data.size) return vec4();
  const vec3& p = m_data.positions[index];
  return vec4(p.x, p.y, p.z, 1.0f);
}

void VertexPool::set_vertex_position(u64 index, const vec4& position) {
  if (index >= m_data.size) return;
  m_data.positions[index] = vec3(position.x, position.y, position.z);
  m_data.positions_changed = 1;
}

void VertexPool::set_vertex_color(u64 index, const vec4& color) {
  if (index >= m_data.size) return;
  m_data.colors[index] = color;
  m_data.colors_changed = 1;
}

// An empty pool or a null renderer draws nothing. Positions go to GL as 3 floats per point and
// colours as the vec4 array, and every point from 0 to size-1 is drawn.
bool VertexPool::render(Renderer* renderer, Node*) {
  if (renderer == nullptr || m_data.size == 0) return false;
  gl::begin_object_draw(renderer, this);
  gl::VertexArrays arrays;
  arrays.positions = &m_data.positions[0].x;
  arrays.position_size = 3;
  arrays.colors = &m_data.colors[0].x;
  gl::enable_arrays(arrays);
  glPointSize(m_data.point_size > 0.0f ? m_data.point_size : 1.0f);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(m_data.size));
  gl::disable_arrays();
  m_data.positions_changed = m_data.colors_changed = 0;
  return true;
}

}  // namespace vexa3d

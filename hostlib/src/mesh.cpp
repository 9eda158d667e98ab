/*
 * Renders a node from its MeshData through client-side vertex arrays and indexed glDrawElements.
 * It also provides two generated shapes, a quad and a torus, which fill that data in build.
 * Drawing runs in three steps that must be called in order: render_geometry_begin binds the
 * program and vertex arrays, render_geometry issues the draw, and render_geometry_end disables the
 * arrays and clears the data's changed flags. render wraps all three steps.
 */
#include "vexa3d/mesh.h"

#include <cmath>

#include "gl_state.h"
#include "vexa3d/gpu_program.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

Mesh::Mesh() : m_default_color(1.0f, 1.0f, 1.0f, 1.0f), m_extra_vertices(0), m_bound_program(nullptr) {}
Mesh::~Mesh() {}
int Mesh::get_type() const { return NODE_TYPE_MESH; }
void Mesh::release_gpu_resources(Renderer*) {}

// A bare mesh is filled by its owner through get_mesh_data().
bool Mesh::build(Node*) { return m_data.get_num_vertices() > 0; }

void Mesh::set_vertex_color(u64 index, const vec4& color) { m_data.set_vertex_color(index, color); }

void Mesh::set_vertex_alloc_params(bool, int extra_vertices) {
  m_extra_vertices = extra_vertices > 0 ? extra_vertices : 0;
}

bool Mesh::render_geometry_begin(Renderer* renderer) {
  // An empty mesh returns false before any GL state is touched, so callers skip the draw and the
  // end step, as render does.
  if (renderer == nullptr || m_data.get_num_vertices() == 0) return false;
  m_bound_program = gl::begin_object_draw(renderer, this);
  gl::VertexArrays arrays;
  // Taking element 0 is valid only because the vertex count was checked above.
  arrays.positions = &m_data.m_positions[0].x;
  arrays.normals = &m_data.m_normals[0].x;
  arrays.colors = &m_data.m_colors[0].x;
  arrays.texcoords = &m_data.m_texcoords[0].x;
  gl::enable_arrays(arrays);
  return true;
}

void Mesh::render_geometry(Renderer*) {
  // Each face contributes three indices, and the index type follows the width MeshData chose in
  // alloc.
  const GLsizei count = static_cast<GLsizei>(m_data.m_num_faces * 3u);
  if (m_data.m_num_vertices == 0 || count == 0) return;
  if (m_data.m_index_width == 16) {
    glDrawElements(m_data.m_primitive, count, GL_UNSIGNED_SHORT, m_data.m_indices16);
  } else {
    glDrawElements(m_data.m_primitive, count, GL_UNSIGNED_INT, m_data.m_indices32);
  }
}

void Mesh::render_geometry_end(Renderer*) {
  gl::disable_arrays();
  m_bound_program = nullptr;
  // The changed flags are cleared after each draw, which marks all vertex data as drawn since its
  // last edit.
  m_data.m_positions_changed = m_data.m_normals_changed = 0;
  m_data.m_colors_changed = m_data.m_texcoords_changed = 0;
}

bool Mesh::render(Renderer* renderer, Node*) {
  if (!render_geometry_begin(renderer)) return false;
  render_geometry(renderer);
  render_geometry_end(renderer);
  return true;
}

MeshQuad::MeshQuad() : m_width(1.0f), m_height(1.0f) {}
MeshQuad::~MeshQuad() {}

void MeshQuad::set_build_params(float width, float height) {
  m_width = width;
  m_height = height;
}

bool MeshQuad::build(Node*) {
  MeshData* data = get_mesh_data();
  // Allocates four vertices and two faces. 16-bit indices are requested and granted, since four
  // vertices fit.
  if (!data->alloc(4, 2, 16)) return false;
  for (u64 i = 0; i < 4; ++i) {
    data->set_vertex_color(i, m_default_color);
    data->set_vertex_normal(i, vec3(0.0f, 0.0f, 1.0f));
  }
  data->set_vertex_texcoord(0, vec4(0.0f, 0.0f, 0.0f, 0.0f));
  data->set_vertex_texcoord(1, vec4(1.0f, 0.0f, 0.0f, 0.0f));
  data->set_vertex_texcoord(2, vec4(1.0f, 1.0f, 0.0f, 0.0f));
  data->set_vertex_texcoord(3, vec4(0.0f, 1.0f, 0.0f, 0.0f));
  // Two counter-clockwise triangles, 0-1-2 and 0-2-3, split the quad along its diagonal as seen
  // from +z.
  data->set_face(0, 0, 1, 2);
  data->set_face(1, 0, 2, 3);
  write_corners();
  return true;
}

void MeshQuad::update_params(float width, float height) {
  set_build_params(width, height);
  // Only positions are rewritten. Before build, MeshData has no vertices, so these writes are
  // dropped.
  write_corners();
}

void MeshQuad::write_corners() {
  MeshData* data = get_mesh_data();
  // The quad is centred on the origin: width 2 and height 1 give x from -1 to 1 and y from -0.5 to
  // 0.5.
  const float hw = m_width * 0.5f, hh = m_height * 0.5f;
  data->set_vertex_position(0, vec3(-hw, -hh, 0.0f));
  data->set_vertex_position(1, vec3(hw, -hh, 0.0f));
  data->set_vertex_position(2, vec3(hw, hh, 0.0f));
  data->set_vertex_position(3, vec3(-hw, hh, 0.0f));
}

MeshTorus::MeshTorus() : m_ring_radius(1.0f), m_tube_radius(0.25f), m_segments(32) {}
MeshTorus::~MeshTorus() {}

void MeshTorus::set_build_params(float ring_radius, float tube_radius, int segments) {
  m_ring_radius = ring_radius;
  m_tube_radius = tube_radius;
  m_segments = segments;
}

bool MeshTorus::build(Node*) {
  // NOTE: at most 2048 segments: 4 million vertices is already far past any
  // use, and the counts stay inside 32-bit indices.
  if (m_segments < 3 || m_segments > 2048) return false;
  const u32 n = static_cast<u32>(m_segments);
  // Example: 32 segments give 33 x 33 = 1089 vertices and 2 x 32 x 32 = 2048 triangles.
  const u32 ring = n + 1;  // a seam column/row repeats for texture coordinates
  MeshData* data = get_mesh_data();
  if (!data->alloc(static_cast<u64>(ring) * ring, 2 * n * n, 32)) return false;
  const float two_pi = 6.28318530717958647692f;
  for (u32 i = 0; i <= n; ++i) {
    const float u = two_pi * static_cast<float>(i) / static_cast<float>(n);
    for (u32 j = 0; j <= n; ++j) {
      const float v = two_pi * static_cast<float>(j) / static_cast<float>(n);
      // u runs around the ring and v around the tube. The normal is the unit direction from the
      // tube's centre circle to the point.
      const float cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
      const u64 k = static_cast<u64>(i) * ring + j;
      const float r = m_ring_radius + m_tube_radius * cv;
      data->set_vertex_position(k, vec3(r * cu, r * su, m_tube_radius * sv));
      data->set_vertex_normal(k, vec3(cv * cu, cv * su, sv));
      data->set_vertex_texcoord(k, vec4(static_cast<float>(i) / n, static_cast<float>(j) / n, 0, 0));
      data->set_vertex_color(k, m_default_color);
    }
  }
  u32 face = 0;
  for (u32 i = 0; i < n; ++i) {
    for (u32 j = 0; j < n; ++j) {
      // a, b, c and d are the corners of one grid cell in ring-major order, split into two
      // triangles that share the edge a-c.
      const u32 a = i * ring + j, b = (i + 1) * ring + j, c = (i + 1) * ring + j + 1,
                d = i * ring + j + 1;
      data->set_face(face++, a, b, c);
      data->set_face(face++, a, c, d);
    }
  }
  return true;
}

}  // namespace vexa3d

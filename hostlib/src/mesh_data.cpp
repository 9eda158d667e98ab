/*
 * Owns a mesh's vertex attributes (position, normal, color and texcoord, all vec4) and its
 * triangle index list in one of two widths. alloc allocates them together and free_arrays frees
 * them together. Setters write single elements, ignore out-of-range indices and raise
 * per-attribute changed flags, which Mesh clears after drawing. Getters hand out raw arrays or
 * copy one element; position and normal reads past the end give zeros. alloc always starts with
 * free_arrays, so a failed alloc leaves an empty mesh.
 */
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "vexa3d/mesh.h"

namespace vexa3d {

namespace {

// Largest mesh accepted: keeps every byte count far inside 64 bits.
const u64 kMaxVertices = 1ull << 28;
const u64 kMaxFaces = 1ull << 28;

template <class T>
T* zeroed(u64 count) {
  // calloc zero-fills, so normals and texcoords start at zero and unset faces index vertex 0.
  return static_cast<T*>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
}

// x, y, z of element index, zeros past the end.
void read_xyz(const vec4* array, u64 count, u64 index, float* xyz) {
  if (xyz == nullptr) return;
  const bool inside = array != nullptr && index < count;
  xyz[0] = inside ? array[index].x : 0.0f;
  xyz[1] = inside ? array[index].y : 0.0f;
  xyz[2] = inside ? array[index].z : 0.0f;
}

}  // namespace

MeshData::MeshData() {
  // NOTE: the fields form one block after the vtable pointer; zero it all,
  // reserved bytes included, so the in-place readers see defined values.
  std::memset(reinterpret_cast<char*>(this) + sizeof(void*), 0, sizeof(MeshData) - sizeof(void*));
  // Defaults are triangle lists, four position components at a 16-byte stride, and 32-bit indices.
  m_primitive = GL_TRIANGLES;
  m_position_components = 4;
  m_position_stride = 16;
  m_positions_plain = 1;
  m_index_width = 32;
}

MeshData::~MeshData() { free_arrays(); }

bool MeshData::alloc(u64 num_vertices, u32 num_faces, u32 index_width) {
  free_arrays();
  if (num_vertices == 0 || num_vertices > kMaxVertices || num_faces > kMaxFaces) return false;
  m_positions = zeroed<vec4>(num_vertices);
  m_normals = zeroed<vec4>(num_vertices);
  m_colors = zeroed<vec4>(num_vertices);
  m_texcoords = zeroed<vec4>(num_vertices);
  // 16-bit indices are used only when requested and when every vertex index fits in a u16, that
  // is, at most 65536 vertices. Otherwise indices are 32-bit.
  m_index_width = (index_width == 16 && num_vertices <= 65536) ? 16 : 32;
  // Three indices per face, plus one extra face's worth of slots.
  const u64 indices = static_cast<u64>(num_faces) * 3 + 3;
  if (m_index_width == 16) {
    m_indices16 = zeroed<u16>(indices);
  } else {
    m_indices32 = zeroed<u32>(indices);
  }
  // If any allocation failed, everything is released and the mesh is left empty.
  if (m_positions == nullptr || m_normals == nullptr || m_colors == nullptr ||
      m_texcoords == nullptr || (m_indices16 == nullptr && m_indices32 == nullptr)) {
    free_arrays();
    return false;
  }
  m_vertex_capacity = m_num_vertices = num_vertices;
  m_face_capacity = m_num_faces = num_faces;
  for (u64 i = 0; i < num_vertices; ++i) {
    // A w of 1 makes positions points, and colors start opaque white.
    m_positions[i].w = 1.0f;
    m_colors[i] = vec4(1.0f, 1.0f, 1.0f, 1.0f);
  }
  // The flags start raised, so a fresh allocation counts as changed in every attribute.
  m_positions_changed = m_normals_changed = m_colors_changed = m_texcoords_changed = 1;
  return true;
}

void MeshData::free_arrays() {
  // free of a null pointer does nothing, so on an empty mesh this only resets the counts.
  std::free(m_positions);
  std::free(m_normals);
  std::free(m_colors);
  std::free(m_texcoords);
  std::free(m_indices16);
  std::free(m_indices32);
  m_positions = m_normals = m_colors = m_texcoords = nullptr;
  m_indices16 = nullptr;
  m_indices32 = nullptr;
  m_num_vertices = m_vertex_capacity = 0;
  m_num_faces = 0;
  m_face_capacity = 0;
}

u64 MeshData::get_num_vertices() const { return m_num_vertices; }
int MeshData::get_position_stride() const { return static_cast<int>(m_position_stride); }
u32 MeshData::get_num_faces() const { return m_num_faces; }
u32 MeshData::get_index_width() const { return m_index_width; }
void* MeshData::get_index_array() const {
  return m_index_width == 16 ? static_cast<void*>(m_indices16) : static_cast<void*>(m_indices32);
}
vec4* MeshData::get_normal_array() const { return m_normals; }
vec4* MeshData::get_color_array() const { return m_colors; }
int MeshData::get_position_components() const { return static_cast<int>(m_position_components); }
vec4* MeshData::get_texcoord_array() const { return m_texcoords; }
void* MeshData::get_position_array() const { return m_positions; }

void MeshData::get_vertex_position(float* xyz, u64 index) const {
  read_xyz(m_positions, m_num_vertices, index, xyz);
}

void MeshData::get_vertex_normal(float* xyz, u64 index) const {
  read_xyz(m_normals, m_num_vertices, index, xyz);
}

void MeshData::get_vertex_color(vec4* rgba, u64 index) const {
  if (rgba != nullptr) *rgba = index < m_num_vertices ? m_colors[index] : vec4();
}

void MeshData::set_vertex_position(u64 index, const vec3& p) {
  if (index >= m_num_vertices) return;
  m_positions[index].x = p.x;
  m_positions[index].y = p.y;
  m_positions[index].z = p.z;
  m_positions_changed = 1;
}

void MeshData::set_vertex_normal(u64 index, const vec3& n) {
  if (index >= m_num_vertices) return;
  // Normals are stored with w 0 because they are directions.
  m_normals[index] = vec4(n.x, n.y, n.z, 0.0f);
  m_normals_changed = 1;
}

void MeshData::set_vertex_color(u64 index, const vec4& color) {
  if (index >= m_num_vertices) return;
  m_colors[index] = color;
  m_colors_changed = 1;
}

void MeshData::set_vertex_texcoord(u64 index, const vec4& texcoord) {
  if (index >= m_num_vertices) return;
  m_texcoords[index] = texcoord;
  m_texcoords_changed = 1;
}

void MeshData::set_face(u32 face, u32 a, u32 b, u32 c) {
  // A face index or any vertex index out of range drops the whole face. The u16 cast cannot
  // truncate, because 16-bit width implies at most 65536 vertices.
  if (face >= m_num_faces || a >= m_num_vertices || b >= m_num_vertices || c >= m_num_vertices) {
    return;
  }
  if (m_index_width == 16) {
    m_indices16[face * 3 + 0] = static_cast<u16>(a);
    m_indices16[face * 3 + 1] = static_cast<u16>(b);
    m_indices16[face * 3 + 2] = static_cast<u16>(c);
  } else {
    m_indices32[face * 3 + 0] = a;
    m_indices32[face * 3 + 1] = b;
    m_indices32[face * 3 + 2] = c;
  }
}

}  // namespace vexa3d

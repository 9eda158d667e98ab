#include "glframework/mesh.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "glframework/trelm_gl.h"

namespace {

const float kDegToRad = 3.14159265358979f / 180.0f;
const vec4 kDefaultVertex = {0, 0, 0, 1};

vec4* newArray(unsigned int n, const vec4& value) {
  if (n == 0) return nullptr;
  vec4* array = new vec4[n];
  for (unsigned int i = 0; i < n; ++i) array[i] = value;
  return array;
}

void sub3(const vec4& a, const vec4& b, float* out) {
  out[0] = a.x - b.x;
  out[1] = a.y - b.y;
  out[2] = a.z - b.z;
}

void cross3(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Normalises in place; a zero vector stays zero.
void normalize3(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

bool bufferEntriesLoaded() {
  return glGenBuffers && glBindBuffer && glBufferData && glBufferSubData && glDeleteBuffers;
}

bool attribEntriesLoaded() {
  return glVertexAttribPointer && glEnableVertexAttribArray && glDisableVertexAttribArray;
}

void deleteBuffer(GLuint* buffer) {
  if (*buffer && glDeleteBuffers) glDeleteBuffers(1, buffer);
  *buffer = 0;
}

void setClientTextureUnit0() {
  if (glClientActiveTexture) glClientActiveTexture(GL_TEXTURE0);
}

void enableTangentAttribute(int location, const void* pointer) {
  if (location < 0 || !attribEntriesLoaded()) return;
  glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 0, pointer);
  glEnableVertexAttribArray(location);
}

void disableAttribute(int location) {
  if (location >= 0 && glDisableVertexAttribArray) glDisableVertexAttribArray(location);
}

const void* indexData(const cMesh& mesh) {
  return mesh.m_index_kind == 2 ? static_cast<const void*>(mesh.m_indices32)
                                : static_cast<const void*>(mesh.m_indices16);
}

const void* offsetPointer(long offset) {
  return reinterpret_cast<const void*>(static_cast<intptr_t>(offset));
}

int layoutKey(const MeshDrawOptions& o) {
  return (o.use_colors ? 1 : 0) | (o.use_normals ? 2 : 0) | (o.use_tangents ? 4 : 0) |
         (o.use_texcoords ? 8 : 0);
}

// Path 3: makes or binds one array's buffer, points its attribute at it and
// re-uploads it when dirty.
void bindArrayAttribute(GLuint* buffer, const vec4* data, unsigned int count, int location,
                        bool* dirty) {
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * sizeof(vec4);
  if (!*buffer) {
    glGenBuffers(1, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, *buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, *buffer);
  }
  if (location >= 0) {
    glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(location);
  }
  if (dirty && *dirty) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
    *dirty = false;
  }
}

}  // namespace

PackedLayout Trelm_PackedLayout(const MeshDrawOptions& options, unsigned int vertex_count) {
  const long size = static_cast<long>(vertex_count) * static_cast<long>(sizeof(vec4));
  PackedLayout layout = {0, -1, -1, -1, -1, size};
  long* regions[4] = {&layout.colors, &layout.normals, &layout.tangents, &layout.texcoords};
  const int used[4] = {options.use_colors, options.use_normals, options.use_tangents,
                       options.use_texcoords};
  for (int i = 0; i < 4; ++i) {
    if (used[i] != 1) continue;
    *regions[i] = layout.total;
    layout.total += size;
  }
  return layout;
}

cMesh::cMesh()
    : m_positions(nullptr),
      m_normals(nullptr),
      m_colors(nullptr),
      m_texcoords(nullptr),
      m_tangents(nullptr),
      m_vertex_count(0),
      m_indices16(nullptr),
      m_indices32(nullptr),
      m_index_kind(1),
      m_face_normals(nullptr),
      m_triangle_count(0),
      m_vertex_buffer(0),
      m_index_buffer(0),
      m_position_buffer(0),
      m_normal_buffer(0),
      m_color_buffer(0),
      m_texcoord_buffer(0),
      m_tangent_buffer(0),
      m_position_location(0),
      m_normal_location(-1),
      m_color_location(-1),
      m_texcoord_location(-1),
      m_tangent_location(-1),
      m_instance_count(0),
      m_instance_arrays(),
      m_instance_buffers(),
      m_instance_locations{4, 5, 6},
      m_vbo_layout(-1) {}

cMesh::~cMesh() { destroy(); }

void cMesh::allocVertices(unsigned int n) {
  m_vertex_count = n;
  m_positions = newArray(n, kDefaultVertex);
  m_normals = newArray(n, kDefaultVertex);
  m_colors = newArray(n, kDefaultVertex);
  m_texcoords = newArray(n, kDefaultVertex);
  m_tangents = newArray(n, kDefaultVertex);
}

void cMesh::allocTriangles(unsigned int n, bool force32) {
  m_triangle_count = n;
  const size_t count = static_cast<size_t>(n) * 3;
  if (force32 || m_vertex_count > 65535) {
    m_indices32 = count ? new uint32_t[count]() : nullptr;
    m_index_kind = 2;
  } else {
    m_indices16 = count ? new uint16_t[count]() : nullptr;
    m_index_kind = 1;
  }
  m_face_normals = newArray(n, kDefaultVertex);
}

uint32_t cMesh::index(unsigned int triangle, int corner) const {
  const size_t i = static_cast<size_t>(triangle) * 3 + corner;
  return m_index_kind == 2 ? m_indices32[i] : m_indices16[i];
}

void cMesh::setVertexColor(const vec4& color) {
  for (unsigned int i = 0; i < m_vertex_count && m_colors; ++i) m_colors[i] = color;
}

void cMesh::computeFaceNormals() {
  if (!m_vertex_count || !m_face_normals || !m_triangle_count) return;
  for (unsigned int t = 0; t < m_triangle_count; ++t) {
    const vec4& a = m_positions[index(t, 0)];
    const vec4& b = m_positions[index(t, 1)];
    const vec4& c = m_positions[index(t, 2)];
    float u[3], v[3], n[3];
    sub3(c, b, u);
    sub3(a, b, v);
    cross3(u, v, n);
    if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] == 0.0f) {
      m_face_normals[t] = kDefaultVertex;
      continue;
    }
    normalize3(n);
    m_face_normals[t] = {n[0], n[1], n[2], 1.0f};
  }
}

void cMesh::computeTangents() {
  if (!m_vertex_count || !m_tangents || !m_texcoords) return;
  unsigned int* counters = new unsigned int[m_vertex_count]();
  for (unsigned int v = 0; v < m_vertex_count; ++v) m_tangents[v] = {0, 0, 0, 0};
  for (unsigned int t = 0; t < m_triangle_count && m_face_normals; ++t) {
    const uint32_t ia = index(t, 0), ib = index(t, 1), ic = index(t, 2);
    if (ia >= m_vertex_count || ib >= m_vertex_count || ic >= m_vertex_count) continue;
    float dp0[3], dp2[3];
    sub3(m_positions[ia], m_positions[ib], dp0);
    sub3(m_positions[ic], m_positions[ib], dp2);
    const vec4 &sa = m_texcoords[ia], &sb = m_texcoords[ib], &sc = m_texcoords[ic];
    const float ds0 = sa.x - sb.x, ds2 = sc.x - sb.x;
    const float dt0 = sa.y - sb.y, dt2 = sc.y - sb.y;
    float tangent[3], bitangent[3], bxt[3];
    for (int k = 0; k < 3; ++k) {
      tangent[k] = dt2 * dp0[k] - dt0 * dp2[k];
      bitangent[k] = ds2 * dp0[k] - ds0 * dp2[k];
    }
    normalize3(tangent);
    normalize3(bitangent);
    cross3(bitangent, tangent, bxt);
    const vec4& n = m_face_normals[t];
    if (n.x * bxt[0] + n.y * bxt[1] + n.z * bxt[2] < 0.0f) {
      for (float& c : tangent) c = -c;
    }
    for (uint32_t v : {ia, ib, ic}) {
      m_tangents[v].x += tangent[0];
      m_tangents[v].y += tangent[1];
      m_tangents[v].z += tangent[2];
      ++counters[v];
    }
  }
  for (unsigned int v = 0; v < m_vertex_count; ++v) {
    // A vertex no triangle uses keeps the zero tangent.
    const float count = counters[v] ? static_cast<float>(counters[v]) : 1.0f;
    float t[3] = {m_tangents[v].x / count, m_tangents[v].y / count, m_tangents[v].z / count};
    normalize3(t);
    m_tangents[v] = {t[0], t[1], t[2], 0.0f};
  }
  delete[] counters;
}

void cMesh::createQuad(float width, float height) {
  _freeArrays();
  allocVertices(4);
  allocTriangles(2, false);
  const float hw = width * 0.5f;
  const float hh = height * 0.5f;
  const vec4 positions[4] = {{-hw, -hh, 0, 1}, {-hw, hh, 0, 1}, {hw, hh, 0, 1}, {hw, -hh, 0, 1}};
  const vec4 texcoords[4] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}};
  const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
  std::memcpy(m_positions, positions, sizeof(positions));
  std::memcpy(m_texcoords, texcoords, sizeof(texcoords));
  std::memcpy(m_indices16, indices, sizeof(indices));
  setVertexColor({1, 1, 1, 1});
}

void cMesh::createUnitQuad() {
  _freeArrays();
  allocVertices(4);
  allocTriangles(2, false);
  const vec4 positions[4] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}};
  const vec4 texcoords[4] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}};
  const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
  std::memcpy(m_positions, positions, sizeof(positions));
  std::memcpy(m_texcoords, texcoords, sizeof(texcoords));
  std::memcpy(m_indices16, indices, sizeof(indices));
  for (unsigned int i = 0; i < 4; ++i) m_normals[i] = {0, 0, 1, 0};
  setVertexColor({1, 1, 1, 1});
}

bool cMesh::createTorus(float major_radius, float minor_radius, int segments) {
  if (segments < 1 || segments > kMaxTorusSegments) return false;
  const unsigned int n = static_cast<unsigned int>(segments);
  const unsigned int row = n + 1;
  _freeArrays();
  allocVertices(row * row);
  allocTriangles(2 * n * n, false);

  for (unsigned int k = 0; k <= n; ++k) {
    const float phi = static_cast<float>(k) / n * 360.0f * kDegToRad;
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    m_positions[k] = {major_radius + minor_radius * c, minor_radius * s, 0, 1};
    float normal[3] = {minor_radius * c, minor_radius * s, 0};
    normalize3(normal);
    m_normals[k] = {normal[0], normal[1], normal[2], 0};
    m_texcoords[k] = {0, static_cast<float>(k) / n, 0, 1};
  }
  for (unsigned int i = 1; i <= n; ++i) {
    const float theta = static_cast<float>(i) / n * 360.0f * kDegToRad;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    for (unsigned int k = 0; k <= n; ++k) {
      const vec4& p = m_positions[k];
      m_positions[i * row + k] = {p.z * s + p.x * c, p.y, p.z * c - p.x * s, p.w};
      const float x = p.x - major_radius;  // from the tube centre
      float normal[3] = {p.z * s + x * c, p.y, p.z * c - x * s};
      normalize3(normal);
      m_normals[i * row + k] = {normal[0], normal[1], normal[2], 0};
      m_texcoords[i * row + k] = {2.0f * i / n, static_cast<float>(k) / n, 0, 1};
    }
  }
  size_t at = 0;
  for (unsigned int j = 0; j < n; ++j) {
    for (unsigned int k = 0; k < n; ++k) {
      const uint32_t base = row * j + k;
      const uint32_t next = row * (j + 1) + k;
      const uint32_t corners[6] = {base, next, base + 1, base + 1, next, next + 1};
      for (uint32_t v : corners) {
        if (m_index_kind == 2) {
          m_indices32[at++] = v;
        } else {
          m_indices16[at++] = static_cast<uint16_t>(v);
        }
      }
    }
  }
  setVertexColor({1, 1, 1, 1});
  return true;
}

GLenum cMesh::indexType() const {
  return m_index_kind == 2 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

size_t cMesh::indexBytes() const {
  return static_cast<size_t>(m_triangle_count) * 3 * (m_index_kind == 2 ? 4 : 2);
}

void cMesh::drawClientArrays(MeshDrawOptions& options) {
  glVertexPointer(4, GL_FLOAT, 0, m_positions);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (options.use_normals == 1) {
    glNormalPointer(GL_FLOAT, sizeof(vec4), m_normals);
    glEnableClientState(GL_NORMAL_ARRAY);
  }
  if (options.use_colors == 1) {
    glColorPointer(4, GL_FLOAT, 0, m_colors);
    glEnableClientState(GL_COLOR_ARRAY);
  }
  if (options.use_texcoords == 1) {
    setClientTextureUnit0();
    glTexCoordPointer(4, GL_FLOAT, 0, m_texcoords);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  const bool tangents = options.use_tangents == 1 && m_tangent_location >= 0;
  if (tangents) enableTangentAttribute(m_tangent_location, m_tangents);

  glDrawElements(GL_TRIANGLES, m_triangle_count * 3, indexType(), indexData(*this));

  if (options.use_texcoords == 1) {
    setClientTextureUnit0();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if (options.use_normals == 1) glDisableClientState(GL_NORMAL_ARRAY);
  if (options.use_colors == 1) glDisableClientState(GL_COLOR_ARRAY);
  if (tangents) disableAttribute(m_tangent_location);
  glDisableClientState(GL_VERTEX_ARRAY);
}

bool cMesh::bindIndexBuffer(GLenum usage) {
  if (!m_index_buffer) {
    glGenBuffers(1, &m_index_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(), indexData(*this), usage);
  } else {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_index_buffer);
  }
  return true;
}

void cMesh::bindVBO(MeshDrawOptions& options) {
  if (!bufferEntriesLoaded()) return;
  if (options.vertex_usage == 0) options.vertex_usage = GL_STATIC_DRAW;
  if (options.index_usage == 0) options.index_usage = GL_STATIC_DRAW;
  const PackedLayout layout = Trelm_PackedLayout(options, m_vertex_count);
  const long size = static_cast<long>(m_vertex_count * sizeof(vec4));
  struct Region {
    long offset;
    const vec4* data;
    bool* dirty;
  };
  const Region regions[5] = {{layout.positions, m_positions, &options.positions_dirty},
                             {layout.colors, m_colors, &options.colors_dirty},
                             {layout.normals, m_normals, &options.normals_dirty},
                             {layout.tangents, m_tangents, &options.tangents_dirty},
                             {layout.texcoords, m_texcoords, &options.texcoords_dirty}};

  // NOTE: the buffer holds only the regions of the flags it was made for;
  // other flags would point past its end, so it is laid out again.
  if (m_vertex_buffer && m_vbo_layout != layoutKey(options)) deleteBuffer(&m_vertex_buffer);
  if (!m_vertex_buffer) {
    glGenBuffers(1, &m_vertex_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, layout.total, nullptr, options.vertex_usage);
    for (const Region& r : regions) {
      if (r.offset >= 0) glBufferSubData(GL_ARRAY_BUFFER, r.offset, size, r.data);
    }
    m_vbo_layout = layoutKey(options);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, m_vertex_buffer);
  }
  for (const Region& r : regions) {
    if (r.offset < 0 || !*r.dirty) continue;
    glBufferSubData(GL_ARRAY_BUFFER, r.offset, size, r.data);
    *r.dirty = false;
  }
  bindIndexBuffer(options.index_usage);

  glVertexPointer(4, GL_FLOAT, 0, offsetPointer(layout.positions));
  glEnableClientState(GL_VERTEX_ARRAY);
  if (layout.colors >= 0) {
    glColorPointer(4, GL_FLOAT, 0, offsetPointer(layout.colors));
    glEnableClientState(GL_COLOR_ARRAY);
  }
  if (layout.normals >= 0) {
    glNormalPointer(GL_FLOAT, sizeof(vec4), offsetPointer(layout.normals));
    glEnableClientState(GL_NORMAL_ARRAY);
  }
  if (layout.tangents >= 0) enableTangentAttribute(m_tangent_location, offsetPointer(layout.tangents));
  if (layout.texcoords >= 0) {
    setClientTextureUnit0();
    glTexCoordPointer(4, GL_FLOAT, 0, offsetPointer(layout.texcoords));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}

void cMesh::drawElements() {
  if (!m_index_buffer) return;
  glDrawElements(GL_TRIANGLES, m_triangle_count * 3, indexType(), nullptr);
}

void cMesh::unbindVBO(MeshDrawOptions& options) {
  if (!bufferEntriesLoaded()) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (options.use_colors == 1) glDisableClientState(GL_COLOR_ARRAY);
  if (options.use_normals == 1) glDisableClientState(GL_NORMAL_ARRAY);
  if (options.use_tangents == 1) disableAttribute(m_tangent_location);
  if (options.use_texcoords == 1) {
    setClientTextureUnit0();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

void cMesh::drawVBO(MeshDrawOptions& options) {
  bindVBO(options);
  drawElements();
  unbindVBO(options);
}

void cMesh::bindVertexAttribs(MeshDrawOptions& options) {
  if (!bufferEntriesLoaded() || !attribEntriesLoaded()) return;
  if (m_positions) {
    bindArrayAttribute(&m_position_buffer, m_positions, m_vertex_count, m_position_location,
                       &options.positions_dirty);
  }
  if (options.use_colors == 1 && m_colors) {
    bindArrayAttribute(&m_color_buffer, m_colors, m_vertex_count, m_color_location,
                       &options.colors_dirty);
  }
  if (options.use_normals == 1 && m_normals) {
    bindArrayAttribute(&m_normal_buffer, m_normals, m_vertex_count, m_normal_location,
                       &options.normals_dirty);
  }
  if (options.use_tangents == 1 && m_tangents) {
    bindArrayAttribute(&m_tangent_buffer, m_tangents, m_vertex_count, m_tangent_location,
                       &options.tangents_dirty);
  }
  if (options.use_texcoords == 1 && m_texcoords) {
    bindArrayAttribute(&m_texcoord_buffer, m_texcoords, m_vertex_count, m_texcoord_location,
                       &options.texcoords_dirty);
  }
  if (m_instance_count > 1 && glVertexAttribDivisor) {
    for (int k = 0; k < kInstanceArrays; ++k) {
      if (!m_instance_arrays[k]) continue;
      bindArrayAttribute(&m_instance_buffers[k], m_instance_arrays[k], m_instance_count,
                         m_instance_locations[k], nullptr);
      if (m_instance_locations[k] >= 0) glVertexAttribDivisor(m_instance_locations[k], 1);
    }
  }
  bindIndexBuffer(GL_STATIC_DRAW);
}

void cMesh::drawVertexAttribs(MeshDrawOptions& options) {
  if (!m_index_buffer) return;
  const int count = m_instance_count > 1 ? static_cast<int>(m_instance_count)
                                         : options.instance_count;
  const GLenum mode = options.patches ? GL_PATCHES : GL_TRIANGLES;
  if (count > 1 && glDrawElementsInstancedARB) {
    glDrawElementsInstancedARB(mode, m_triangle_count * 3, indexType(), nullptr, count);
  } else {
    glDrawElements(mode, m_triangle_count * 3, indexType(), nullptr);
  }
}

void cMesh::unbindVertexAttribs() {
  if (!bufferEntriesLoaded() || !attribEntriesLoaded()) return;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  disableAttribute(m_position_location);
  disableAttribute(m_color_location);
  disableAttribute(m_normal_location);
  disableAttribute(m_tangent_location);
  disableAttribute(m_texcoord_location);
  if (m_instance_count > 1) {
    for (int location : m_instance_locations) {
      disableAttribute(location);
      if (location >= 0 && glVertexAttribDivisor) glVertexAttribDivisor(location, 0);
    }
  }
}

void cMesh::_releaseVBOs() {
  for (GLuint* buffer : {&m_vertex_buffer, &m_index_buffer, &m_position_buffer, &m_normal_buffer,
                         &m_color_buffer, &m_texcoord_buffer, &m_tangent_buffer}) {
    deleteBuffer(buffer);
  }
  for (GLuint& buffer : m_instance_buffers) deleteBuffer(&buffer);
  m_vbo_layout = -1;
}

void cMesh::_freeArrays() {
  if (m_vertex_count) {
    for (vec4** array : {&m_positions, &m_normals, &m_colors, &m_texcoords, &m_tangents}) {
      delete[] *array;
      *array = nullptr;
    }
    m_vertex_count = 0;
  }
  if (m_triangle_count) {
    delete[] m_indices16;
    delete[] m_indices32;
    delete[] m_face_normals;
    m_indices16 = nullptr;
    m_indices32 = nullptr;
    m_face_normals = nullptr;
    m_triangle_count = 0;
  }
  for (vec4*& array : m_instance_arrays) array = nullptr;
}

void cMesh::destroy() {
  _releaseVBOs();
  _freeArrays();
}

// An indexed triangle mesh in CPU arrays of vec4 with 16- or 32-bit
// indices, shape builders, face normals and tangents, and three ways to
// draw: client arrays, one packed buffer, or one buffer per array bound to
// generic attributes (with instancing and patches).
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <cstdint>

#include "glframework/vec4.h"

// What takes part in a draw and what changed since the last one; owned by
// the caller and reused from frame to frame.
struct MeshDrawOptions {
  int use_normals = 0;
  int use_texcoords = 0;
  int use_colors = 0;
  int use_tangents = 0;
  GLenum vertex_usage = 0;  // 0 becomes GL_STATIC_DRAW at the first packed-buffer bind
  GLenum index_usage = 0;   // likewise
  bool positions_dirty = false;
  bool normals_dirty = false;
  bool texcoords_dirty = false;
  bool colors_dirty = false;
  bool tangents_dirty = false;
  bool patches = false;    // per-array path draws GL_PATCHES
  int instance_count = 0;  // per-array path, when the mesh has no instance arrays
};

class cMesh {
 public:
  static const int kInstanceArrays = 3;
  // Largest torus built: (N + 1)^2 vertices of 80 bytes must fit a 32-bit process.
  static const int kMaxTorusSegments = 1024;

  cMesh();
  ~cMesh();

  void allocVertices(unsigned int n);
  void allocTriangles(unsigned int n, bool force32);
  void setVertexColor(const vec4& color);
  void computeFaceNormals();
  void computeTangents();

  void createQuad(float width, float height);
  void createUnitQuad();
  // False (and no change) for fewer than 1 or more than kMaxTorusSegments.
  bool createTorus(float major_radius, float minor_radius, int segments);

  // Path 1: client-side vertex arrays.
  void drawClientArrays(MeshDrawOptions& options);
  // Path 2: one packed vertex buffer and an index buffer.
  void bindVBO(MeshDrawOptions& options);
  void drawElements();
  void unbindVBO(MeshDrawOptions& options);
  void drawVBO(MeshDrawOptions& options);
  // Path 3: one buffer per array on generic attributes.
  void bindVertexAttribs(MeshDrawOptions& options);
  void drawVertexAttribs(MeshDrawOptions& options);
  void unbindVertexAttribs();

  void _releaseVBOs();
  void _freeArrays();
  void destroy();

  // Vertex v of triangle t (0..2), whatever the index width.
  uint32_t index(unsigned int triangle, int corner) const;

  vec4* m_positions;
  vec4* m_normals;
  vec4* m_colors;
  vec4* m_texcoords;
  vec4* m_tangents;
  unsigned int m_vertex_count;
  uint16_t* m_indices16;
  uint32_t* m_indices32;
  int m_index_kind;  // 1: 16-bit indices, 2: 32-bit
  vec4* m_face_normals;
  unsigned int m_triangle_count;

  GLuint m_vertex_buffer;
  GLuint m_index_buffer;
  GLuint m_position_buffer;
  GLuint m_normal_buffer;
  GLuint m_color_buffer;
  GLuint m_texcoord_buffer;
  GLuint m_tangent_buffer;

  int m_position_location;
  int m_normal_location;
  int m_color_location;
  int m_texcoord_location;
  int m_tangent_location;

  unsigned int m_instance_count;
  vec4* m_instance_arrays[kInstanceArrays];  // not owned
  GLuint m_instance_buffers[kInstanceArrays];
  int m_instance_locations[kInstanceArrays];

 private:
  bool bindIndexBuffer(GLenum usage);
  GLenum indexType() const;
  size_t indexBytes() const;

  // Use flags the packed buffer was laid out for; another set rebuilds it.
  int m_vbo_layout;
};

// Byte offsets of the arrays in the packed buffer (-1 when not present) and
// its total size, for `vertex_count` vertices.
struct PackedLayout {
  long positions, colors, normals, tangents, texcoords;
  long total;
};
PackedLayout Trelm_PackedLayout(const MeshDrawOptions& options, unsigned int vertex_count);

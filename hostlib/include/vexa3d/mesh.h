// Meshes and their vertex and face arrays. MeshData is read and written in
// place by plug-ins: the byte offsets noted on its fields and the slots noted
// on its virtual operations are part of the interface (tests check both).
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/math.h"
#include "vexa3d/node.h"

namespace vexa3d {

class VEXA3D_API MeshData {
 public:
  MeshData();
  virtual ~MeshData();                                            // slots 0, 1
  // Makes room for the vertices and faces (three indices each) and clears
  // them; index_width 16 or 32 picks the index array. False when too big.
  virtual bool alloc(u64 num_vertices, u32 num_faces, u32 index_width);  // 2
  virtual void free_arrays();                                     // 3
  virtual u64 get_num_vertices() const;                           // 4
  virtual int get_position_stride() const;                        // 5: bytes per position
  virtual u32 get_num_faces() const;                              // 6
  virtual u32 get_index_width() const;                            // 7
  virtual void* get_index_array() const;                          // 8
  virtual vec4* get_normal_array() const;                         // 9
  virtual vec4* get_color_array() const;                          // 10
  virtual int get_position_components() const;                    // 11: 3 or 4
  virtual vec4* get_texcoord_array() const;                       // 12
  VEXA3D_RESERVED_SLOT(13);
  VEXA3D_RESERVED_SLOT(14);
  VEXA3D_RESERVED_SLOT(15);
  VEXA3D_RESERVED_SLOT(16);
  VEXA3D_RESERVED_SLOT(17);
  VEXA3D_RESERVED_SLOT(18);
  VEXA3D_RESERVED_SLOT(19);
  VEXA3D_RESERVED_SLOT(20);
  VEXA3D_RESERVED_SLOT(21);
  VEXA3D_RESERVED_SLOT(22);
  virtual void* get_position_array() const;                       // 23: plain array
  VEXA3D_RESERVED_SLOT(24);
  VEXA3D_RESERVED_SLOT(25);
  VEXA3D_RESERVED_SLOT(26);
  VEXA3D_RESERVED_SLOT(27);
  VEXA3D_RESERVED_SLOT(28);
  virtual void get_vertex_position(float* xyz, u64 index) const;  // 29
  virtual void get_vertex_normal(float* xyz, u64 index) const;    // 30
  virtual void get_vertex_color(vec4* rgba, u64 index) const;     // 31
  VEXA3D_RESERVED_SLOT(32);
  VEXA3D_RESERVED_SLOT(33);
  VEXA3D_RESERVED_SLOT(34);
  VEXA3D_RESERVED_SLOT(35);
  VEXA3D_RESERVED_SLOT(36);
  VEXA3D_RESERVED_SLOT(37);
  virtual void set_vertex_position(u64 index, const vec3& position);  // 38
  virtual void set_vertex_normal(u64 index, const vec3& normal);      // 39
  virtual void set_vertex_color(u64 index, const vec4& color);        // 40
  virtual void set_vertex_texcoord(u64 index, const vec4& texcoord);  // 41
  virtual void set_face(u32 face, u32 a, u32 b, u32 c);               // 42

  // Fields, with their byte offsets from the start of the object.
  u32 m_primitive;               // 0x08: GL primitive (GL_TRIANGLES)
  u32 m_reserved_0c;             // 0x0C
  vec4* m_normals;               // 0x10: one per vertex (w = 0)
  vec4* m_colors;                // 0x18: RGBA, one per vertex
  vec4* m_texcoords;             // 0x20: u, v in x, y
  u64 m_vertex_capacity;         // 0x28
  u64 m_face_capacity;           // 0x30
  u64 m_num_vertices;            // 0x38
  u32 m_position_components;     // 0x40: 4
  u32 m_position_stride;         // 0x44: 16 bytes
  u64 m_reserved_48;             // 0x48
  u8 m_positions_plain;          // 0x50: positions may be copied in one block
  u8 m_reserved_51[15];          // 0x51
  vec4* m_positions;             // 0x60: x, y, z, w per vertex
  u64 m_reserved_68;             // 0x68
  u32 m_num_faces;               // 0x70: triangles
  u32 m_reserved_74;             // 0x74
  u64 m_reserved_78;             // 0x78
  u16* m_indices16;              // 0x80: three per face when m_index_width is 16
  u32* m_indices32;              // 0x88: three per face otherwise
  u64 m_reserved_90[2];          // 0x90
  u32 m_index_width;             // 0xA0: 16 or 32
  u8 m_reserved_a4[0x1A9 - 0xA4];  // 0xA4
  u8 m_positions_changed;        // 0x1A9: set by whoever wrote positions
  u8 m_normals_changed;          // 0x1AA: set by whoever wrote normals
  u8 m_colors_changed;           // 0x1AB
  u8 m_texcoords_changed;        // 0x1AC

 private:
  MeshData(const MeshData&) = delete;
  MeshData& operator=(const MeshData&) = delete;
};

// A drawable triangle mesh. Geometry is made by build() (of the shape
// classes) or filled through get_mesh_data(); render() draws it with the
// object's program, else the renderer's current one, else fixed function.
class VEXA3D_API Mesh : public Object {
 public:
  Mesh();
  ~Mesh() override;
  int get_type() const override;
  void release_gpu_resources(Renderer* renderer) override;
  bool build(Node* parent) override;
  bool render(Renderer* renderer, Node* parent) override;

  MeshData* get_mesh_data() { return &m_data; }
  void set_vertex_color(u64 index, const vec4& color);
  // Colour of every vertex at the next build (white by default).
  void set_default_color(const vec4& color) { m_default_color = color; }
  // Accepted for callers written for other hosts: arrays always stay in
  // memory here and build() sizes them exactly.
  void set_vertex_alloc_params(bool keep_cpu_copy, int extra_vertices);

  // Drawing in three steps, for drawing the same geometry many times with
  // only uniforms changing between draws: begin binds the program and the
  // arrays and hands the matrices over, draw draws, end unbinds.
  bool render_geometry_begin(Renderer* renderer);
  void render_geometry(Renderer* renderer);
  void render_geometry_end(Renderer* renderer);

 protected:
  vec4 m_default_color;
  int m_extra_vertices;

 private:
  MeshData m_data;
  GpuProgram* m_bound_program;
};

// A w x h rectangle in the xy plane, centred on the origin, facing +z.
class VEXA3D_API MeshQuad : public Mesh {
 public:
  MeshQuad();
  ~MeshQuad() override;
  void set_build_params(float width, float height);
  // Resizes a built quad in place (colours kept).
  void update_params(float width, float height);
  bool build(Node* parent) override;
  float get_width() const { return m_width; }
  float get_height() const { return m_height; }

 private:
  void write_corners();
  float m_width;
  float m_height;
};

// A torus around the z axis: ring radius, tube radius and segments (used for
// both the ring and the tube, at least 3).
class VEXA3D_API MeshTorus : public Mesh {
 public:
  MeshTorus();
  ~MeshTorus() override;
  void set_build_params(float ring_radius, float tube_radius, int segments);
  bool build(Node* parent) override;

 private:
  float m_ring_radius;
  float m_tube_radius;
  int m_segments;
};

}  // namespace vexa3d

// Scene nodes: Node <- Object <- Camera (and the meshes, graph, font and
// vertex pool in their own headers). Nodes are made with new and freed with
// release(renderer, nullptr), never with delete; their memory always comes
// from and goes back to this library.
// Fixed slots: build (4) and render (5).
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/math.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

class GpuProgram;

enum NODE_TYPE {
  NODE_TYPE_NODE = 0,
  NODE_TYPE_OBJECT,
  NODE_TYPE_CAMERA,
  NODE_TYPE_MESH,
  NODE_TYPE_GRAPH2D,
  NODE_TYPE_FONT,
  NODE_TYPE_VERTEX_POOL,
  NODE_TYPE_PARTICLE_SYSTEM,
  NODE_TYPE_TEXTURE,
};

class VEXA3D_API Node {
 public:
  Node();
  virtual ~Node();                                         // slots 0, 1
  virtual int get_type() const;                            // 2: NODE_TYPE
  // Frees the node's OpenGL objects; the context must be current.
  virtual void release_gpu_resources(Renderer* renderer);  // 3
  // Makes the node ready to draw (geometry, buffers); true when it is.
  virtual bool build(Node* parent);                        // 4
  virtual bool render(Renderer* renderer, Node* parent);   // 5

  // The node's host id (GenId()).
  int getid() const { return m_id; }
  // Frees the node's GPU resources (when a renderer is given) and the node.
  void release(Renderer* renderer, void* reserved);

  // Null when memory runs out (the new-expression then gives null).
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block);

 private:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  int m_id;
};

// A node with a place: position, orientation (Euler angles in degrees,
// applied about x, then y, then z) and scale, and an optional GPU program to
// draw with.
class VEXA3D_API Object : public Node {
 public:
  Object();
  ~Object() override;
  int get_type() const override;

  void set_position(float x, float y, float z);
  void set_position(const vec3& position) { set_position(position.x, position.y, position.z); }
  void set_scale(float x, float y, float z);
  void set_orientation_euler_xyz(float x_deg, float y_deg, float z_deg);
  const vec3& get_position() const { return m_position; }
  const vec3& get_scale() const { return m_scale; }
  const vec3& get_orientation_euler_xyz() const { return m_euler; }
  // translation * rotation * scale
  mat4 get_model_matrix() const;

  // The program render() binds; null keeps the renderer's current one.
  void set_gpu_program(GpuProgram* program) { m_program = program; }
  GpuProgram* get_gpu_program() const { return m_program; }

 private:
  vec3 m_position;
  vec3 m_euler;
  vec3 m_scale;
  GpuProgram* m_program;
};

class VEXA3D_API Camera : public Object {
 public:
  Camera();
  ~Camera() override;
  int get_type() const override;

  void set_viewport(int x, int y, int width, int height);
  const Viewport& get_viewport() const { return m_viewport; }
  // update_matrices: rebuild the projection now (false defers it to bind).
  void build_projection_ortho(float left, float right, float bottom, float top, float near_z,
                              float far_z, bool update_matrices);
  void build_projection_perspective(float fov_y_deg, float aspect, float near_z, float far_z,
                                    bool update_matrices);
  // Eye position, point looked at and up direction (w ignored).
  void set_view_params(const vec4& position, const vec4& target, const vec4& up,
                       bool update_matrices);
  const mat4& get_projection_matrix() const { return m_projection; }
  const mat4& get_view_matrix() const { return m_view; }

  // Makes this camera the renderer's: apply_viewport sets the GL viewport,
  // clear clears colour and depth, the next two hand the projection and the
  // view to the renderer, fixed_function also loads the fixed-function
  // matrix stacks (for GLSL 1.20 programs and programless drawing).
  void bind(Renderer* renderer, bool apply_viewport, bool clear, bool load_projection,
            bool load_view, bool fixed_function);

 private:
  void rebuild_view();
  Viewport m_viewport;
  mat4 m_projection;
  mat4 m_view;
  vec4 m_eye;
  vec4 m_target;
  vec4 m_up;
};

}  // namespace vexa3d

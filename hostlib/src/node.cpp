/*
 * Holds the base scene node and two derived kinds. Object turns position, Euler angles and scale
 * into a model matrix. Camera keeps a projection and a look-at view matrix and pushes them into a
 * Renderer on bind. Node's class operators new and delete route every node through malloc and
 * free, and release frees GPU resources before deleting the node.
 */
#include "vexa3d/node.h"

#include <cstdlib>

#include "gl_state.h"
#include "vexa3d/core.h"

namespace vexa3d {

Node::Node() : m_id(GenId()) {}
Node::~Node() {}
int Node::get_type() const { return NODE_TYPE_NODE; }
void Node::release_gpu_resources(Renderer*) {}
bool Node::build(Node*) { return true; }
bool Node::render(Renderer*, Node*) { return true; }

void Node::release(Renderer* renderer, void*) {
  if (renderer != nullptr) release_gpu_resources(renderer);
  // The node deletes itself, so the pointer must not be used after release returns.
  delete this;
}

// NOTE: nodes are made by plug-ins and freed here; the class's own operators
// keep both sides on this library's heap whatever runtime the caller has.
void* Node::operator new(std::size_t size) noexcept { return std::malloc(size); }

void Node::operator delete(void* block) { std::free(block); }

Object::Object() : m_position(), m_euler(), m_scale(1.0f, 1.0f, 1.0f), m_program(nullptr) {}
Object::~Object() {}
int Object::get_type() const { return NODE_TYPE_OBJECT; }

void Object::set_position(float x, float y, float z) { m_position = vec3(x, y, z); }
void Object::set_scale(float x, float y, float z) { m_scale = vec3(x, y, z); }
void Object::set_orientation_euler_xyz(float x_deg, float y_deg, float z_deg) {
  m_euler = vec3(x_deg, y_deg, z_deg);
}

mat4 Object::get_model_matrix() const {
  // Scale applies first, then rotation, then translation. A unit x point with scale 2, position
  // (5,0,0) and no rotation ends at x 7.
  return mat4::translation(m_position.x, m_position.y, m_position.z) *
         mat4::rotation_euler_xyz(m_euler.x, m_euler.y, m_euler.z) *
         mat4::scaling(m_scale.x, m_scale.y, m_scale.z);
}

Camera::Camera()
    : m_eye(0.0f, 0.0f, 1.0f, 1.0f), m_target(0.0f, 0.0f, 0.0f, 1.0f), m_up(0.0f, 1.0f, 0.0f, 0.0f) {
  rebuild_view();
}
Camera::~Camera() {}
int Camera::get_type() const { return NODE_TYPE_CAMERA; }

void Camera::set_viewport(int x, int y, int width, int height) {
  m_viewport.set(x, y, width, height);
}

void Camera::build_projection_ortho(float left, float right, float bottom, float top,
                                    float near_z, float far_z, bool) {
  m_projection = mat4::ortho(left, right, bottom, top, near_z, far_z);
}

void Camera::build_projection_perspective(float fov_y_deg, float aspect, float near_z,
                                          float far_z, bool) {
  m_projection = mat4::perspective(fov_y_deg, aspect, near_z, far_z);
}

void Camera::set_view_params(const vec4& position, const vec4& target, const vec4& up, bool) {
  m_eye = position;
  m_target = target;
  m_up = up;
  rebuild_view();
}

void Camera::rebuild_view() {
  // The w components are dropped; only xyz enter look_at.
  m_view = mat4::look_at(vec3(m_eye.x, m_eye.y, m_eye.z), vec3(m_target.x, m_target.y, m_target.z),
                         vec3(m_up.x, m_up.y, m_up.z));
}

void Camera::bind(Renderer* renderer, bool apply_viewport, bool clear, bool load_projection,
                  bool load_view, bool fixed_function) {
  if (renderer == nullptr) return;
  // The viewport is applied only when it has a positive size, so an unset viewport leaves the
  // renderer's own in place.
  if (apply_viewport && m_viewport.width > 0 && m_viewport.height > 0) {
    renderer->set_viewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
  }
  if (clear) renderer->clear(true, true, false);
  if (load_projection) renderer->set_projection_matrix(m_projection);
  if (load_view) renderer->set_view_matrix(m_view);
  // The fixed-function matrices are loaded with the identity.
  if (fixed_function) renderer->load_fixed_function_matrices(mat4());
}

}  // namespace vexa3d

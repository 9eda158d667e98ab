// The host's physics plug-in interface: slots 9 to 89 after the Plugin base.
// The host calls by slot, so the order is binding. Scenes, materials,
// actors and joints are named by ids from GenId(); scene id 0 is the
// default scene.
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/math.h"
#include "vexa3d/plugin.h"

namespace vexa3d {

// Only pointers to Mesh, VertexPool and ParticleSystemData appear below, so these declarations
// suffice without their definitions or particle_system.h.
class Mesh;
class VertexPool;
struct ParticleSystemData;

// All 81 slots from 9 to 89 are pure virtual, so a plug-in must implement each one, the reserved
// ones included. A method added anywhere but after 89 moves every later slot, and the host would
// call the wrong one.
class PhysX : public Plugin {
 public:
  virtual bool set_simulation_scales(float length, float mass, float speed) = 0;  // 9
  // Returns a scene id, which slots 11, 13, 14 and 15 and the shape, cloth and particle-system
  // creators take back as an int.
  virtual int create_scene(bool gpu, float bounce_threshold_velocity) = 0;        // 10
  virtual bool release_scene(int scene) = 0;                                      // 11
  virtual bool release_all_scenes() = 0;                                          // 12
  // Returns an untyped pointer whose type the interface does not state; slots 19, 22 and 81 do the
  // same for materials, actors and joints.
  virtual void* get_scene_entry(int scene) = 0;                                   // 13
  virtual bool set_scene_gravity(int scene, float x, float y, float z) = 0;       // 14
  virtual bool run_simulation(int scene, float elapsed, float step) = 0;          // 15
  // Returns a material id, which create_plane, create_sphere, create_box and create_mesh take as
  // their material argument.
  virtual int create_material(float static_friction, float dynamic_friction,
                              float restitution) = 0;                             // 16
  virtual bool release_material(int material) = 0;                               // 17
  virtual bool release_all_materials() = 0;                                       // 18
  virtual void* get_material_entry(int material) = 0;                             // 19
  virtual bool release_actor(int actor) = 0;                                      // 20
  virtual bool release_all_actors() = 0;                                          // 21
  virtual void* get_actor_entry(int actor) = 0;                                   // 22
  virtual bool actor_set_pose(int actor, const vec3& position, const quat& rotation) = 0;  // 23
  virtual bool actor_set_position(int actor, const vec3& position) = 0;          // 24
  virtual bool actor_set_orientation(int actor, const quat& rotation) = 0;       // 25
  // The setters take the position as a vec3, but this getter writes a vec4, so its caller must
  // pass room for four floats.
  virtual bool actor_get_position(int actor, vec4* out) = 0;                     // 26
  virtual bool actor_get_orientation(int actor, quat* out) = 0;                  // 27
  virtual int create_plane(int scene, float nx, float ny, float nz, float d, int material) = 0;  // 28
  virtual int create_sphere(int scene, float radius, float x, float y, float z, float density,
                            int material) = 0;                                   // 29
  // Every argument between scene and material is a float, and three more floats follow material,
  // so a swapped size, position or mass still compiles. The order is size, position, density,
  // material, then mass.
  virtual int create_box(int scene, float size_x, float size_y, float size_z, float x, float y,
                         float z, float density, int material, float mass_x, float mass_y,
                         float mass_z) = 0;                                      // 30
  virtual bool actor_set_sleep_threshold(int actor, float threshold) = 0;        // 31
  virtual bool actor_get_sleep_threshold(int actor, float* out) = 0;             // 32
  // The sleep state comes back through the int out pointer, separate from the bool result.
  virtual bool actor_is_sleeping(int actor, int* out) = 0;                       // 33
  virtual bool actor_put_to_sleep(int actor) = 0;                                // 34
  virtual bool actor_wake_up(int actor) = 0;                                     // 35
  virtual bool actor_set_linear_damping(int actor, float damping) = 0;           // 36
  virtual bool actor_set_angular_damping(int actor, float damping) = 0;          // 37
  virtual bool actor_set_linear_velocity(int actor, float x, float y, float z) = 0;   // 38
  virtual bool actor_set_angular_velocity(int actor, float x, float y, float z) = 0;  // 39
  virtual bool actor_set_kinematic(int actor, bool state) = 0;                   // 40
  virtual bool actor_disable_gravity(int actor, bool state) = 0;                 // 41
  // Unlike actor_set_pose, which takes a vec3 and a quat, this takes six loose floats: three for
  // position, then ax, ay and az.
  virtual bool actor_set_kinematic_target(int actor, float x, float y, float z, float ax,
                                          float ay, float az) = 0;               // 42
  virtual bool actor_add_force(int actor, float fx, float fy, float fz) = 0;     // 43
  virtual bool actor_add_force_at_pos(int actor, float fx, float fy, float fz, float px,
                                      float py, float pz) = 0;                   // 44
  virtual bool pvd_connect(const char* host, int port) = 0;                      // 45
  virtual bool pvd_disconnect() = 0;                                             // 46
  // This is the only creator whose scene is not its first argument, because gpu comes first.
  // position, rotation and gravity direction are passed by pointer, unlike the vec3 references of
  // the actor slots.
  virtual int create_cloth(bool gpu, int scene, Mesh* mesh, const vec3* position,
                           const quat* rotation, const vec3* gravity_direction) = 0;  // 47
  virtual bool cloth_get_gpu_state(int cloth) = 0;                               // 48
  virtual bool cloth_set_gpu_state(int cloth, bool state) = 0;                   // 49
  virtual bool cloth_update_mesh(int cloth, Mesh* mesh, bool positions, bool normals) = 0;  // 50
  virtual bool cloth_set_particles_from_mesh(int cloth, Mesh* mesh) = 0;         // 51
  virtual bool cloth_set_external_acceleration(int cloth, const vec3* acceleration) = 0;  // 52
  virtual bool cloth_set_damping_coefficient(int cloth, float d) = 0;            // 53
  virtual bool cloth_set_friction_coefficient(int cloth, float value) = 0;       // 54
  virtual bool cloth_set_drag_coefficient(int cloth, float value) = 0;           // 55
  virtual bool cloth_set_collision_mass_scale(int cloth, float value) = 0;       // 56
  virtual bool cloth_set_solver_frequency(int cloth, float value) = 0;           // 57
  // Reserved slots 58, 61, 84 and 86 must stay in place even though they carry no meaningful
  // arguments, or every slot after them moves.
  virtual bool cloth_reserved_a() = 0;                                           // 58
  virtual bool cloth_set_stiffness(int cloth, float s) = 0;                      // 59
  virtual bool cloth_add_collision_plane(int cloth, const vec4* plane) = 0;      // 60
  virtual bool cloth_reserved_b() = 0;                                           // 61
  virtual bool gpu_is_supported() = 0;                                           // 62
  virtual const char* gpu_get_name() = 0;                                        // 63
  // The return types in the GPU group differ (i64, u32, u64), so widen with care when combining
  // these values.
  virtual i64 gpu_get_num_multiprocessors() = 0;                                 // 64
  virtual u32 gpu_get_clock_frequency_khz() = 0;                                 // 65
  virtual u64 gpu_get_memory_size_kb() = 0;                                      // 66
  virtual bool gpu_is_dedicated() = 0;                                           // 67
  virtual bool gpu_supports_architecture(const char* name) = 0;                  // 68
  virtual u32 get_physx_version() = 0;                                           // 69
  // Both particle-system creators return an int id used by slots 72 to 76. The fluid form inserts
  // particle_size, viscosity and stiffness between gpu and init.
  virtual int particle_system_create(int scene, int max_particles, bool gpu, bool init) = 0;  // 70
  virtual int particle_system_create_fluid(int scene, int max_particles, bool gpu,
                                           float particle_size, float viscosity,
                                           float stiffness, bool init) = 0;      // 71
  virtual bool particle_system_to_vertex_pool(int ps, VertexPool* pool) = 0;     // 72
  virtual bool particle_system_from_vertex_pool(int ps, VertexPool* pool) = 0;   // 73
  // Slots 74 and 75 take the host's ParticleSystemData record, read and written in place, so its
  // static_assert-fixed offsets bind the plug-in too. The host's ParticleSystem expects the
  // plug-in to set states and num_alive and to empty the killed and spawned lists when it
  // synchronises.
  virtual bool particle_system_from_vexa3d_ps(int ps, ParticleSystemData* record) = 0;  // 74
  virtual bool particle_system_to_vexa3d_ps(int ps, ParticleSystemData* record) = 0;    // 75
  virtual bool particle_system_set_gpu_state(int ps, bool state) = 0;            // 76
  virtual int create_mesh(int scene, Mesh* mesh, float x, float y, float z, float density,
                          int material) = 0;                                     // 77
  // Each side gives an actor id plus a position and a rotation by pointer. The result is a joint
  // id for slots 79 to 88.
  virtual int create_joint(int type, int actor0, const vec3* position0, const quat* rotation0,
                           int actor1, const vec3* position1, const quat* rotation1) = 0;  // 78
  virtual bool release_joint(int joint) = 0;                                     // 79
  virtual bool release_all_joints() = 0;                                         // 80
  virtual void* get_joint_entry(int joint) = 0;                                  // 81
  virtual bool joint_set_break_force(int joint, float force, float torque) = 0;  // 82
  virtual bool distance_joint_set_limits(int joint, float min_distance, float max_distance) = 0;  // 83
  virtual bool joint_reserved_a(int joint) = 0;                                  // 84
  virtual bool prismatic_joint_set_limits(int joint, float lower, float upper,
                                          float contact_distance) = 0;           // 85
  virtual bool joint_reserved_b(int joint) = 0;                                  // 86
  virtual bool revolute_joint_set_drive_velocity(int joint, float velocity) = 0;  // 87
  virtual bool spherical_joint_set_limit_cone(int joint, float y_angle, float z_angle,
                                              float contact_distance) = 0;       // 88
  // This cloth slot sits after the joint slots; moving it up beside the other cloth slots would
  // renumber everything in between.
  virtual bool cloth_set_motion_constraints(int cloth, float radius) = 0;        // 89

 protected:
  // These are protected and non-virtual for the reason plugin.h gives: a virtual destructor would
  // take two slots and push 9 to 89 out of place, so the object is freed through slot 0.
  PhysX() {}
  ~PhysX() {}
};

}  // namespace vexa3d

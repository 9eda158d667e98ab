// PhysX3: the host's physics interface on our PhysX-shaped layer. Scenes,
// materials, actors and joints are named by host ids; the host calls every
// operation by its slot, and so do the plug-in's own operations.
#pragma once

#include "physx3_callbacks.h"
#include "physx3_entries.h"
#include "physx3_system.h"
#include "plugin_frame.h"
#include "vexa3d/physx.h"

#include <vector>

namespace physx3 {

// PluginFrame is given PhysX3 itself and the host's vexa3d::PhysX interface, and each override is
// followed by its slot number. Materials, actors, scenes and joints sit in heap entries in four
// lists, each found by a linear scan for its id. The actor and material operations shown answer an
// unknown id with false, null, 0 or -1.
class PhysX3 : public kova_frame::PluginFrame<PhysX3, vexa3d::PhysX> {
 public:
  PhysX3();
  // Tests put in their own registry and CUDA device.
  explicit PhysX3(const PhysX3System& system);
  ~PhysX3();

  bool start() override;  // 7
  bool stop() override;   // 8

  bool set_simulation_scales(float length, float mass, float speed) override;  // 9
  int create_scene(bool gpu, float bounce_threshold_velocity) override;        // 10
  bool release_scene(int scene) override;                                      // 11
  bool release_all_scenes() override;                                          // 12
  // Entry getters return the entry itself as void*; find_creator_targets casts the material one
  // back to MaterialEntry*.
  void* get_scene_entry(int scene) override;                                   // 13
  bool set_scene_gravity(int scene, float x, float y, float z) override;       // 14
  bool run_simulation(int scene, float elapsed, float step) override;          // 15
  // Returns 0 when no material is made, while the actor creators return -1.
  int create_material(float static_friction, float dynamic_friction, float restitution) override;  // 16
  bool release_material(int material) override;                                // 17
  bool release_all_materials() override;                                       // 18
  void* get_material_entry(int material) override;                             // 19
  // The entry leaves the list before its actor is released. release_all_actors empties the list
  // first and then releases each entry.
  bool release_actor(int actor) override;                                      // 20
  bool release_all_actors() override;                                          // 21
  void* get_actor_entry(int actor) override;                                   // 22
  // A pose that PxTransform::isValid rejects is refused, and the actor is left as it was.
  bool actor_set_pose(int actor, const vexa3d::vec3& position, const vexa3d::quat& rotation) override;  // 23
  bool actor_set_position(int actor, const vexa3d::vec3& position) override;   // 24
  bool actor_set_orientation(int actor, const vexa3d::quat& rotation) override;  // 25
  // Writes the position as a vec4 with w = 1.
  bool actor_get_position(int actor, vexa3d::vec4* out) override;              // 26
  bool actor_get_orientation(int actor, vexa3d::quat* out) override;           // 27
  // Each creator checks the physics object, the scene and the material (slot 19) in that order,
  // and returns -1 on any failure. Spheres and boxes also need a finite, positive size and
  // density.
  int create_plane(int scene, float nx, float ny, float nz, float d, int material) override;  // 28
  int create_sphere(int scene, float radius, float x, float y, float z, float density, int material) override;  // 29
  // Sizes are full edge lengths, halved into half extents. mass_x, mass_y and mass_z place the
  // centre of mass, and each box gets CCD.
  int create_box(int scene, float size_x, float size_y, float size_z, float x, float y, float z, float density,
                 int material, float mass_x, float mass_y, float mass_z) override;  // 30
  // The sleep, damping, velocity, kinematic and target operations accept only PxRigidDynamic
  // actors; any other kind answers false.
  bool actor_set_sleep_threshold(int actor, float threshold) override;        // 31
  bool actor_get_sleep_threshold(int actor, float* out) override;             // 32
  bool actor_is_sleeping(int actor, int* out) override;                       // 33
  bool actor_put_to_sleep(int actor) override;                                // 34
  bool actor_wake_up(int actor) override;                                     // 35
  bool actor_set_linear_damping(int actor, float damping) override;           // 36
  bool actor_set_angular_damping(int actor, float damping) override;          // 37
  bool actor_set_linear_velocity(int actor, float x, float y, float z) override;   // 38
  bool actor_set_angular_velocity(int actor, float x, float y, float z) override;  // 39
  bool actor_set_kinematic(int actor, bool state) override;                   // 40
  // Accepts any actor kind.
  bool actor_disable_gravity(int actor, bool state) override;                 // 41
  // The three angles pass through vexa3d's quat from_euler before the target is set.
  bool actor_set_kinematic_target(int actor, float x, float y, float z, float ax, float ay, float az) override;  // 42
  // Both force operations apply eFORCE and wake the body. The second takes a world point, so it
  // can add torque as well.
  bool actor_add_force(int actor, float fx, float fy, float fz) override;     // 43
  bool actor_add_force_at_pos(int actor, float fx, float fy, float fz, float px, float py, float pz) override;  // 44
  bool pvd_connect(const char* host, int port) override;                      // 45
  bool pvd_disconnect() override;                                             // 46
  int create_cloth(bool gpu, int scene, vexa3d::Mesh* mesh, const vexa3d::vec3* position,
                   const vexa3d::quat* rotation, const vexa3d::vec3* gravity_direction) override;  // 47
  bool cloth_get_gpu_state(int cloth) override;                               // 48
  bool cloth_set_gpu_state(int cloth, bool state) override;                   // 49
  bool cloth_update_mesh(int cloth, vexa3d::Mesh* mesh, bool positions, bool normals) override;  // 50
  bool cloth_set_particles_from_mesh(int cloth, vexa3d::Mesh* mesh) override;  // 51
  bool cloth_set_external_acceleration(int cloth, const vexa3d::vec3* acceleration) override;  // 52
  bool cloth_set_damping_coefficient(int cloth, float d) override;            // 53
  bool cloth_set_friction_coefficient(int cloth, float value) override;       // 54
  bool cloth_set_drag_coefficient(int cloth, float value) override;           // 55
  bool cloth_set_collision_mass_scale(int cloth, float value) override;       // 56
  bool cloth_set_solver_frequency(int cloth, float value) override;           // 57
  bool cloth_reserved_a() override;                                           // 58
  bool cloth_set_stiffness(int cloth, float s) override;                      // 59
  bool cloth_add_collision_plane(int cloth, const vexa3d::vec4* plane) override;  // 60
  bool cloth_reserved_b() override;                                           // 61
  bool gpu_is_supported() override;                                           // 62
  const char* gpu_get_name() override;                                        // 63
  vexa3d::i64 gpu_get_num_multiprocessors() override;                         // 64
  vexa3d::u32 gpu_get_clock_frequency_khz() override;                         // 65
  vexa3d::u64 gpu_get_memory_size_kb() override;                              // 66
  bool gpu_is_dedicated() override;                                           // 67
  bool gpu_supports_architecture(const char* name) override;                  // 68
  vexa3d::u32 get_physx_version() override;                                   // 69
  int particle_system_create(int scene, int max_particles, bool gpu, bool init) override;  // 70
  int particle_system_create_fluid(int scene, int max_particles, bool gpu, float particle_size, float viscosity,
                                   float stiffness, bool init) override;      // 71
  bool particle_system_to_vertex_pool(int ps, vexa3d::VertexPool* pool) override;    // 72
  bool particle_system_from_vertex_pool(int ps, vexa3d::VertexPool* pool) override;  // 73
  bool particle_system_from_vexa3d_ps(int ps, vexa3d::ParticleSystemData* record) override;  // 74
  bool particle_system_to_vexa3d_ps(int ps, vexa3d::ParticleSystemData* record) override;    // 75
  bool particle_system_set_gpu_state(int ps, bool state) override;            // 76
  int create_mesh(int scene, vexa3d::Mesh* mesh, float x, float y, float z, float density, int material) override;  // 77
  int create_joint(int type, int actor0, const vexa3d::vec3* position0, const vexa3d::quat* rotation0, int actor1,
                   const vexa3d::vec3* position1, const vexa3d::quat* rotation1) override;  // 78
  bool release_joint(int joint) override;                                     // 79
  bool release_all_joints() override;                                         // 80
  void* get_joint_entry(int joint) override;                                  // 81
  bool joint_set_break_force(int joint, float force, float torque) override;  // 82
  bool distance_joint_set_limits(int joint, float min_distance, float max_distance) override;  // 83
  bool joint_reserved_a(int joint) override;                                  // 84
  bool prismatic_joint_set_limits(int joint, float lower, float upper, float contact_distance) override;  // 85
  bool joint_reserved_b(int joint) override;                                  // 86
  bool revolute_joint_set_drive_velocity(int joint, float velocity) override;  // 87
  bool spherical_joint_set_limit_cone(int joint, float y_angle, float z_angle, float contact_distance) override;  // 88
  bool cloth_set_motion_constraints(int cloth, float radius) override;        // 89

  // One line "[PhysX3] text" at error, warning, information or debug level;
  // the text is cut at 2046 characters.
  void log_error(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
  // In each format attribute, 2 is the format and 3 is the first variadic argument, because the
  // hidden this pointer counts as argument 1.
  void log_warning(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void log_info(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void log_debug(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

  // Blocks the SDK holds from the plug-in's allocator.
  long sdk_blocks() const { return m_allocator.live_blocks(); }
  float time_accumulator() const { return m_time_accumulator; }

 private:
  physx::PxScene* find_scene(int id) const;
  // m is set only on success. A null creator suppresses the line for a missing material, and the
  // other failures log nothing.
  bool find_creator_targets(int scene, int material, const char* creator, physx::PxScene*& s,
                            physx::PxMaterial*& m);
  // The entry with the id whose actor is of kind T, or null.
  template <class T>
  T* find_actor(int id);
  // Adds the actor to the scene and lists it (with its particle data, which
  // the entry then owns); -1 with the actor released when the scene refuses.
  // The cloth entry with the id, found through get_actor_entry, or null.
  ActorEntry* find_cloth_entry(int id);
  physx::PxCloth* find_cloth(int id);
  // On success the id comes from vexa3d::GenId() and the entry is appended to m_actors. On refusal
  // nothing is listed, and the caller must not touch the actor again.
  int add_actor(physx::PxScene* scene, physx::PxActor* actor, ParticleData* particles = nullptr);
  int create_particle_actor(int scene, physx::PxParticleBase* actor, bool init);
  // The caller must first take the entry off m_actors. This frees the particle data, clears any
  // joint end naming the actor, removes the actor from its scene, releases it and deletes the
  // entry.
  void release_actor_entry(ActorEntry* entry);
  void release_scene_entry(SceneEntry* entry);
  void log_cuda_device();
  void release_sdk();

  // Held by reference, so the system given to the constructor must outlive this object.
  const PhysX3System& m_system;
  unsigned long m_physx_version = 0;
  float m_scale_length = 1.0f;
  float m_scale_mass = 1000.0f;
  float m_scale_speed = 10.0f;
  // While m_physics is null, create_material returns 0 and each creator returns -1.
  physx::PxFoundation* m_foundation = nullptr;
  physx::PxPhysics* m_physics = nullptr;
  physx::PxCooking* m_cooking = nullptr;
  bool m_extensions_open = false;
  // Its live block count is what sdk_blocks reports.
  PhysX3AllocatorCallback m_allocator;
  PhysX3ErrorCallback m_error_callback;
  vexa3d::u32* m_scratch_block = nullptr;
  void* m_scratch_raw = nullptr;
  vexa3d::u32 m_scratch_count = 0;
  physx::PxProfileZoneManager* m_profile_zone_manager = nullptr;
  physx::PxVisualDebuggerConnection* m_pvd_connection = nullptr;
  physx::PxCudaContextManager* m_cuda_context_manager = nullptr;
  physx::PxDefaultCpuDispatcher* m_cpu_dispatcher = nullptr;  // the latest scene's
  vexa3d::u32 m_cpu_dispatcher_threads = 4;
  physx::PxScene* m_default_scene = nullptr;
  float m_time_accumulator = 0.0f;
  // Entries are made with new and deleted on their release paths, each after the PhysX object it
  // names is released.
  std::vector<MaterialEntry*> m_materials;
  // Lookups stop at the first entry with a matching id.
  std::vector<ActorEntry*> m_actors;
  std::vector<SceneEntry*> m_scenes;
  // A joint entry can outlive either of its actors: releasing an actor sets that end to null.
  std::vector<JointEntry*> m_joints;
};

template <class T>
T* PhysX3::find_actor(int id) {
  // The scan stops at the first entry with the id. If that actor is not a T, is<T>() gives null,
  // and no later entry is tried.
  for (ActorEntry* entry : m_actors)
    if (entry->id == id) return entry->actor->is<T>();
  return nullptr;
}

}  // namespace physx3

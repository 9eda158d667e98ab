// Cloth, particle systems and joints are not built yet: their slots give
// their failure values. The joint list operations that stop calls work on
// the (still empty) list already.
#include "physx3.h"

namespace physx3 {

// Every cloth slot answers its failure value without touching any scene: -1 for creation and false
// for the rest.
int PhysX3::create_cloth(bool, int, vexa3d::Mesh*, const vexa3d::vec3*, const vexa3d::quat*, const vexa3d::vec3*) {
  return -1;
}
bool PhysX3::cloth_get_gpu_state(int) { return false; }
bool PhysX3::cloth_set_gpu_state(int, bool) { return false; }
bool PhysX3::cloth_update_mesh(int, vexa3d::Mesh*, bool, bool) { return false; }
bool PhysX3::cloth_set_particles_from_mesh(int, vexa3d::Mesh*) { return false; }
bool PhysX3::cloth_set_external_acceleration(int, const vexa3d::vec3*) { return false; }
bool PhysX3::cloth_set_damping_coefficient(int, float) { return false; }
bool PhysX3::cloth_set_friction_coefficient(int, float) { return false; }
bool PhysX3::cloth_set_drag_coefficient(int, float) { return false; }
bool PhysX3::cloth_set_collision_mass_scale(int, float) { return false; }
bool PhysX3::cloth_set_solver_frequency(int, float) { return false; }
bool PhysX3::cloth_reserved_a() { return false; }
bool PhysX3::cloth_set_stiffness(int, float) { return false; }
bool PhysX3::cloth_add_collision_plane(int, const vexa3d::vec4*) { return false; }
bool PhysX3::cloth_reserved_b() { return false; }
bool PhysX3::cloth_set_motion_constraints(int, float) { return false; }

// Particle systems answer -1 on creation and false for every transfer and for the GPU switch.
int PhysX3::particle_system_create(int, int, bool, bool) { return -1; }
int PhysX3::particle_system_create_fluid(int, int, bool, float, float, float, bool) { return -1; }
bool PhysX3::particle_system_to_vertex_pool(int, vexa3d::VertexPool*) { return false; }
bool PhysX3::particle_system_from_vertex_pool(int, vexa3d::VertexPool*) { return false; }
bool PhysX3::particle_system_from_vexa3d_ps(int, vexa3d::ParticleSystemData*) { return false; }
bool PhysX3::particle_system_to_vexa3d_ps(int, vexa3d::ParticleSystemData*) { return false; }
bool PhysX3::particle_system_set_gpu_state(int, bool) { return false; }

int PhysX3::create_joint(int, int, const vexa3d::vec3*, const vexa3d::quat*, int, const vexa3d::vec3*,
                         const vexa3d::quat*) {
  // Answers 0, the failed joint id, and adds nothing to m_joints.
  return 0;
}

bool PhysX3::release_joint(int joint) {
  // Only the entry is freed here, and no SDK joint is released. Returning right after erase keeps
  // the loop from stepping a stale iterator.
  for (auto it = m_joints.begin(); it != m_joints.end(); ++it) {
    if ((*it)->id != joint) continue;
    // Deleting before erase is sound because erase needs only the iterator, not the entry it
    // points to.
    delete *it;
    m_joints.erase(it);
    return true;
  }
  return false;
}

bool PhysX3::release_all_joints() {
  // Frees every entry, empties the list and always answers true.
  for (JointEntry* entry : m_joints) delete entry;
  m_joints.clear();
  return true;
}

void* PhysX3::get_joint_entry(int joint) {
  // A linear search for the first entry with that id, or null when there is none.
  for (JointEntry* entry : m_joints)
    if (entry->id == joint) return entry;
  return nullptr;
}

// The joint setters all answer false whatever the entry.
bool PhysX3::joint_set_break_force(int, float, float) { return false; }
bool PhysX3::distance_joint_set_limits(int, float, float) { return false; }
bool PhysX3::joint_reserved_a(int) { return false; }
bool PhysX3::prismatic_joint_set_limits(int, float, float, float) { return false; }
bool PhysX3::joint_reserved_b(int) { return false; }
bool PhysX3::revolute_joint_set_drive_velocity(int, float) { return false; }
bool PhysX3::spherical_joint_set_limit_cone(int, float, float, float) { return false; }

}  // namespace physx3

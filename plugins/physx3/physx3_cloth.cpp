// Cloth made from host meshes, and the copies between the two.
#include "physx3.h"

#include "host_triangles.h"

#include "vexa3d/core.h"
#include "vexa3d/mesh.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace physx;

namespace physx3 {

namespace {

// The most particles a cloth can number (its solver indexes them as int).
constexpr vexa3d::u64 kMaxClothVertices = 0x7FFFFFFF;

// The cloth's step settings the plug-in fixes at creation.
constexpr float kClothStiffnessFrequency = 10.0f;
constexpr float kClothInertiaScale = 1.0f;

// True only when the host keeps positions as one plain array with exactly this many floats per
// vertex, so that a single memcpy can move them all.
bool keeps_plain_positions(const vexa3d::MeshData& data, int components) {
  return data.m_positions_plain && data.get_position_components() == components && data.get_position_array();
}

// Host vertex i as a cloth particle: x, y, z and w (the inverse weight).
PxClothParticle host_particle(const vexa3d::MeshData& data, vexa3d::u64 i) {
  // With four components stored, w becomes the particle's inverse weight. Any other layout is read
  // through get_vertex_position and given weight 1.
  if (data.get_position_components() == 4 && data.m_positions) {
    const vexa3d::vec4& p = data.m_positions[i];
    return PxClothParticle(PxVec3(p.x, p.y, p.z), p.w);
  }
  float xyz[3];
  data.get_vertex_position(xyz, i);
  return PxClothParticle(PxVec3(xyz[0], xyz[1], xyz[2]), 1.0f);
}

// Three floats per vertex, in one block when the host keeps exactly that.
std::vector<float> cloth_points(const vexa3d::MeshData& data, vexa3d::u64 count) {
  // Sized at count * 3 floats, so 4 vertices give 12, laid out x, y, z per vertex to match the
  // 12-byte stride that cloth_mesh_desc sets.
  std::vector<float> points(count * 3);
  if (keeps_plain_positions(data, 3)) {
    std::memcpy(points.data(), data.get_position_array(), count * 3 * sizeof(float));
  } else {
    for (vexa3d::u64 i = 0; i < count; ++i) data.get_vertex_position(&points[i * 3], i);
  }
  return points;
}

// The descriptor points into the given vector without copying it, so the vector must outlive every
// use of the descriptor. The triangle part is filled by describe_host_triangles.
PxClothMeshDesc cloth_mesh_desc(const vexa3d::MeshData& data, const std::vector<float>& points) {
  PxClothMeshDesc desc;
  desc.points.count = PxU32(points.size() / 3);
  desc.points.stride = 3 * sizeof(float);
  desc.points.data = points.data();
  describe_host_triangles(data, desc.triangles, desc.flags);
  return desc;
}

}  // namespace

// Through slot 22, so that a derived class's lookup holds for every cloth
// operation.
ActorEntry* PhysX3::find_cloth_entry(int id) {
  // Answers null for an unknown id and for an actor that is not a cloth, so every caller can treat
  // actor as a cloth.
  auto* entry = static_cast<ActorEntry*>(get_actor_entry(id));
  return entry && entry->actor && entry->actor->is<PxCloth>() ? entry : nullptr;
}

PxCloth* PhysX3::find_cloth(int id) {
  ActorEntry* entry = find_cloth_entry(id);
  return entry ? entry->actor->is<PxCloth>() : nullptr;
}

// Answers -1 on any failure; otherwise it answers what add_actor gives for the new cloth in that
// scene.
int PhysX3::create_cloth(bool gpu, int scene, vexa3d::Mesh* mesh, const vexa3d::vec3* position,
                         const vexa3d::quat* rotation, const vexa3d::vec3* gravity_direction) {
  if (!m_physics) return -1;
  PxScene* s = find_scene(scene);
  if (!s || !mesh || !position || !rotation || !gravity_direction) return -1;
  const vexa3d::MeshData& data = *mesh->get_mesh_data();
  vexa3d::u64 count = data.m_num_vertices;
  // The count must fit the PxU32 counts the SDK takes, so 0 and anything past kMaxClothVertices
  // fail before any allocation.
  if (count == 0 || count > kMaxClothVertices) return -1;

  std::vector<float> points = cloth_points(data, count);
  PxClothMeshDesc desc = cloth_mesh_desc(data, points);
  if (!desc.isValid()) return -1;
  PxVec3 gravity(gravity_direction->x, gravity_direction->y, gravity_direction->z);
  // The descriptor still reads from points here, so points must stay alive until the fabric is
  // built.
  PxClothFabric* fabric = PxClothFabricCreate(*m_physics, desc, gravity, true);
  if (!fabric) return -1;
  std::vector<PxClothParticle> particles(count);
  for (vexa3d::u64 i = 0; i < count; ++i) particles[i] = host_particle(data, i);

  PxTransform pose(PxVec3(position->x, position->y, position->z),
                   PxQuat(rotation->x, rotation->y, rotation->z, rotation->w));
  // The 0 is the cloth's flags. The fabric is released whether or not this call succeeds, so a
  // failed creation frees it too.
  PxCloth* cloth = m_physics->createCloth(pose, *fabric, particles.data(), 0);
  fabric->release();  // the cloth holds its own reference
  if (!cloth) return -1;
  cloth->setClothFlag(PxClothFlag::eGPU, gpu);
  // Scene shapes are not collided against; planes added through cloth_add_collision_plane belong
  // to the cloth itself.
  cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, false);
  cloth->setClothFlag(PxClothFlag::eSCENE_COLLISION, false);
  cloth->setStiffnessFrequency(kClothStiffnessFrequency);
  cloth->setInertiaScale(kClothInertiaScale);
  return add_actor(s, cloth);
}

bool PhysX3::cloth_get_gpu_state(int cloth) {
  PxCloth* c = find_cloth(cloth);
  // An unknown id reads as off, the same as a cloth running on the CPU.
  return c && (c->getClothFlags() & PxClothFlag::eGPU);
}

bool PhysX3::cloth_set_gpu_state(int cloth, bool state) {
  PxCloth* c = find_cloth(cloth);
  if (!c) return false;
  c->setClothFlag(PxClothFlag::eGPU, state);
  return true;
}

bool PhysX3::cloth_update_mesh(int cloth, vexa3d::Mesh* mesh, bool positions, bool normals) {
  ActorEntry* entry = find_cloth_entry(cloth);
  if (!entry || !mesh) return false;
  PxCloth* c = entry->actor->is<PxCloth>();
  vexa3d::MeshData& data = *mesh->get_mesh_data();
  PxClothParticleData* locked = c->lockParticleData(PxDataAccessFlag::eREADABLE);
  if (!locked) return false;
  PxU32 particles = c->getNbParticles();
  // Only the vertices both sides have are written: 100 particles and 80 vertices copy 80.
  vexa3d::u64 count = std::min<vexa3d::u64>(particles, data.m_num_vertices);
  bool ok = true;
  if (positions) {
    if (keeps_plain_positions(data, 4)) {
      // A PxClothParticle is x, y, z and the inverse weight, which matches a four-float vertex, so
      // w receives the inverse weight.
      std::memcpy(data.get_position_array(), locked->particles, count * sizeof(PxClothParticle));
    } else {
      for (vexa3d::u64 i = 0; i < count; ++i) {
        const PxVec3& p = locked->particles[i].pos;
        data.set_vertex_position(i, vexa3d::vec3(p.x, p.y, p.z));
      }
    }
    data.m_positions_changed = 1;
  }
  if (normals) {
    // The scratch vectors live in the entry so that repeated updates reuse their storage. Normals
    // are built over every particle using the mesh's faces, and only the first count are written
    // back.
    entry->cloth_positions.resize(particles);
    entry->cloth_normals.resize(particles);
    for (PxU32 i = 0; i < particles; ++i) entry->cloth_positions[i] = locked->particles[i].pos;
    // Any index width other than 16 is read as 32-bit indices; exactly one of the two index arrays
    // is passed, and the other is null.
    bool wide = data.m_index_width != 16;
    ok = PxBuildSmoothNormals(data.m_num_faces, particles, entry->cloth_positions.data(),
                              wide ? data.m_indices32 : nullptr, wide ? nullptr : data.m_indices16,
                              entry->cloth_normals.data(), true);
    // If building fails, the mesh's normals and their changed flag stay as they were, even though
    // positions may already have been written, and the call answers false.
    if (ok) {
      for (vexa3d::u64 i = 0; i < count; ++i) {
        const PxVec3& n = entry->cloth_normals[i];
        data.set_vertex_normal(i, vexa3d::vec3(n.x, n.y, n.z));
      }
      data.m_normals_changed = 1;
    }
  }
  locked->unlock();
  return ok;
}

bool PhysX3::cloth_set_particles_from_mesh(int cloth, vexa3d::Mesh* mesh) {
  PxCloth* c = find_cloth(cloth);
  if (!c || !mesh) return false;
  const vexa3d::MeshData& data = *mesh->get_mesh_data();
  PxClothParticleData* locked = c->lockParticleData(PxDataAccessFlag::eREADABLE);
  if (!locked) return false;
  // Particles the mesh has no vertex for stay where they are.
  std::vector<PxClothParticle> particles(locked->particles, locked->particles + c->getNbParticles());
  // The read lock is released before setParticles writes the particles back.
  locked->unlock();
  vexa3d::u64 count = std::min<vexa3d::u64>(particles.size(), data.m_num_vertices);
  for (vexa3d::u64 i = 0; i < count; ++i) particles[i] = host_particle(data, i);
  // Passing the same array as both current and previous positions carries no velocity over from
  // the old positions.
  c->setParticles(particles.data(), particles.data());
  return true;
}

bool PhysX3::cloth_set_external_acceleration(int cloth, const vexa3d::vec3* acceleration) {
  PxCloth* c = find_cloth(cloth);
  if (!c || !acceleration) return false;
  PxVec3 a(acceleration->x, acceleration->y, acceleration->z);
  // A NaN or infinite component is refused before it reaches the cloth.
  if (!a.isFinite()) return false;
  c->setExternalAcceleration(a);
  return true;
}

// The single-value setters pass the value on and answer whether the cloth
// took it (it refuses values out of range, keeping the old one).
template <class Set, class Get>
bool set_cloth_value(PxCloth* cloth, float value, Set set, Get get) {
  // set and get are member-function pointers of PxCloth. The result is true only when the getter
  // reads back exactly the value passed; a value that was not taken reads back the old one and
  // gives false.
  if (!cloth) return false;
  (cloth->*set)(value);
  return (cloth->*get)() == value;
}

bool PhysX3::cloth_set_damping_coefficient(int cloth, float d) {
  PxCloth* c = find_cloth(cloth);
  if (!c) return false;
  // The one damping value goes to all three axes, and only x is read back to check whether it was
  // taken.
  c->setDampingCoefficient(PxVec3(d, d, d));
  return c->getDampingCoefficient().x == d;
}

bool PhysX3::cloth_set_friction_coefficient(int cloth, float value) {
  return set_cloth_value(find_cloth(cloth), value, &PxCloth::setFrictionCoefficient,
                         &PxCloth::getFrictionCoefficient);
}

bool PhysX3::cloth_set_drag_coefficient(int cloth, float value) {
  return set_cloth_value(find_cloth(cloth), value, &PxCloth::setDragCoefficient,
                         &PxCloth::getDragCoefficient);
}

bool PhysX3::cloth_set_collision_mass_scale(int cloth, float value) {
  return set_cloth_value(find_cloth(cloth), value, &PxCloth::setCollisionMassScale,
                         &PxCloth::getCollisionMassScale);
}

bool PhysX3::cloth_set_solver_frequency(int cloth, float value) {
  return set_cloth_value(find_cloth(cloth), value, &PxCloth::setSolverFrequency,
                         &PxCloth::getSolverFrequency);
}

// Keeps its slot and always answers false.
bool PhysX3::cloth_reserved_a() { return false; }

bool PhysX3::cloth_set_stiffness(int cloth, float s) {
  PxCloth* c = find_cloth(cloth);
  // s must lie in 0 to 1; the !(s >= 0) form also refuses NaN.
  if (!c || !(s >= 0) || s > 1) return false;
  // One stiffness drives the tether, motion-constraint and vertical stretch settings. Scale 1 and
  // bias 0 keep motion-constraint radii as they were set.
  c->setTetherConfig(PxClothTetherConfig(s, 1.0f));
  PxClothMotionConstraintConfig motion;
  motion.scale = 1.0f;
  motion.bias = 0.0f;
  motion.stiffness = s;
  c->setMotionConstraintConfig(motion);
  PxClothStretchConfig stretch;
  stretch.stiffness = s;
  stretch.stiffnessMultiplier = 1.0f;
  // Limits of 1 leave the vertical phase no allowance for compression or stretch.
  stretch.compressionLimit = 1.0f;
  stretch.stretchLimit = 1.0f;
  c->setStretchConfig(PxClothFabricPhaseType::eVERTICAL, stretch);
  return true;
}

bool PhysX3::cloth_add_collision_plane(int cloth, const vexa3d::vec4* plane) {
  PxCloth* c = find_cloth(cloth);
  if (!c || !plane) return false;
  // If the count is unchanged after adding, the cloth did not take the plane, and no convex is
  // added.
  PxU32 before = c->getNbCollisionPlanes();
  c->addCollisionPlane(PxClothCollisionPlane(PxVec3(plane->x, plane->y, plane->z), plane->w));
  if (c->getNbCollisionPlanes() == before) return false;
  // Each plane gets a convex of its own: a mask of 1 would make every
  // convex the first plane again.
  c->addCollisionConvex(1u << before);
  return true;
}

bool PhysX3::cloth_reserved_b() { return false; }

bool PhysX3::cloth_set_motion_constraints(int cloth, float radius) {
  PxCloth* c = find_cloth(cloth);
  // Radius 0 or less holds each particle where it is; the cloth refuses a
  // radius that is not finite.
  if (!c || !std::isfinite(radius)) return false;
  PxClothParticleData* locked = c->lockParticleData(PxDataAccessFlag::eREADABLE);
  if (!locked) return false;
  // One constraint per particle: a sphere of the given radius centred where the particle is now,
  // read under the lock that is released before the cloth takes them.
  std::vector<PxClothParticleMotionConstraint> constraints(c->getNbParticles());
  for (size_t i = 0; i < constraints.size(); ++i) {
    constraints[i].pos = locked->particles[i].pos;
    constraints[i].radius = radius;
  }
  locked->unlock();
  c->setMotionConstraints(constraints.data());
  return true;
}

}  // namespace physx3

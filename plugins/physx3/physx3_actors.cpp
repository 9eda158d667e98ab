// Materials, rigid actors and the per-actor operations.
#include "physx3.h"

#include "vexa3d/core.h"

#include <algorithm>

using namespace physx;

namespace physx3 {

namespace {

// The vexa3d quat's x, y, z and w go into PxQuat in that order.
PxVec3 to_px(const vexa3d::vec3& v) { return PxVec3(v.x, v.y, v.z); }
PxQuat to_px(const vexa3d::quat& q) { return PxQuat(q.x, q.y, q.z, q.w); }

// True only for finite values above zero, so 0, negatives, NaN and infinities all fail: 0.1 passes
// and +inf does not.
bool positive(float value) { return std::isfinite(value) && value > 0; }

}  // namespace

// --- materials ----------------------------------------------------------------

int PhysX3::create_material(float static_friction, float dynamic_friction, float restitution) {
  // Without a physics object no material can be made, and 0 is this creator's failure value.
  if (!m_physics) return 0;
  PxMaterial* material = m_physics->createMaterial(static_friction, dynamic_friction, restitution);
  if (!material) return 0;
  // The entry owns the material and names it by a fresh GenId.
  MaterialEntry* entry = new MaterialEntry{vexa3d::GenId(), material};
  m_materials.push_back(entry);
  return entry->id;
}

bool PhysX3::release_material(int material) {
  // The entry leaves the list before its material is released and the entry freed, so the list
  // never holds a freed entry.
  auto it = std::find_if(m_materials.begin(), m_materials.end(), [&](MaterialEntry* e) { return e->id == material; });
  if (it == m_materials.end()) return false;
  MaterialEntry* entry = *it;
  m_materials.erase(it);
  entry->material->release();
  delete entry;
  return true;
}

bool PhysX3::release_all_materials() {
  // Releases each material and frees its entry, then empties the list. It returns true even when
  // there were none.
  for (MaterialEntry* entry : m_materials) {
    entry->material->release();
    delete entry;
  }
  m_materials.clear();
  return true;
}

void* PhysX3::get_material_entry(int material) {
  for (MaterialEntry* entry : m_materials)
    if (entry->id == material) return entry;
  return nullptr;
}

// --- actor list ---------------------------------------------------------------

int PhysX3::add_actor(PxScene* scene, PxActor* actor, ParticleData* particles) {
  // On refusal the actor and the particle data are freed here, so the caller must not use either
  // after a -1.
  if (!scene->addActor(*actor)) {
    actor->release();
    delete particles;
    return -1;
  }
  // The two trailing members start value-initialised.
  ActorEntry* entry = new ActorEntry{vexa3d::GenId(), actor, particles, {}, {}};
  m_actors.push_back(entry);
  return entry->id;
}

void PhysX3::release_actor_entry(ActorEntry* entry) {
  PxActor* actor = entry->actor;
  // releaseParticles runs only when the actor is a PxParticleBase. The particle data is deleted
  // either way and the pointer cleared.
  if (entry->particles) {
    if (auto* particles = actor->is<PxParticleBase>()) particles->releaseParticles();
    delete entry->particles;
    entry->particles = nullptr;
  }
  // The actor's joints break as it goes; their entries stop naming it.
  for (JointEntry* joint : m_joints) {
    if (joint->actor0 == actor) joint->actor0 = nullptr;
    if (joint->actor1 == actor) joint->actor1 = nullptr;
  }
  // The actor is removed only while it is still in a scene. The true argument asks PhysX to wake
  // bodies that lose contact with it.
  if (PxScene* scene = actor->getScene()) scene->removeActor(*actor, true);
  actor->release();
  delete entry;
}

bool PhysX3::release_actor(int actor) {
  auto it = std::find_if(m_actors.begin(), m_actors.end(), [&](ActorEntry* e) { return e->id == actor; });
  if (it == m_actors.end()) return false;
  ActorEntry* entry = *it;
  // Erased here because release_actor_entry frees the entry.
  m_actors.erase(it);
  release_actor_entry(entry);
  return true;
}

bool PhysX3::release_all_actors() {
  std::vector<ActorEntry*> entries;
  // The swap leaves m_actors empty before any release, and the entries are then released in the
  // order they were added.
  entries.swap(m_actors);
  for (ActorEntry* entry : entries) release_actor_entry(entry);
  return true;
}

// Returns the ActorEntry as void*, or null for an unknown id.
void* PhysX3::get_actor_entry(int actor) {
  for (ActorEntry* entry : m_actors)
    if (entry->id == actor) return entry;
  return nullptr;
}

// --- creators -----------------------------------------------------------------

// The first steps every creator shares: the physics object, the scene and
// the material (through slot 19). A missing material writes the creator's
// line when it has one.
bool PhysX3::find_creator_targets(int scene, int material, const char* creator, PxScene*& s, PxMaterial*& m) {
  // Only the material check writes a line, and only when creator is not null.
  if (!m_physics) return false;
  s = find_scene(scene);
  if (!s) return false;
  auto* entry = static_cast<MaterialEntry*>(get_material_entry(material));
  if (!entry) {
    if (creator) log_error("PhysX3::%s(): invalid material.", creator);
    return false;
  }
  m = entry->material;
  return true;
}

int PhysX3::create_plane(int scene, float nx, float ny, float nz, float d, int material) {
  PxScene* s = nullptr;
  PxMaterial* m = nullptr;
  if (!find_creator_targets(scene, material, "create_plane", s, m)) return -1;
  // PxPlane takes the normal and d with n · p + d = 0. A plane has no size or density to check.
  PxRigidStatic* plane = PxCreatePlane(*m_physics, PxPlane(nx, ny, nz, d), *m);
  if (!plane) {
    log_error("PhysX3::create_plane(): PxCreatePlane failed.");
    return -1;
  }
  return add_actor(s, plane);
}

int PhysX3::create_sphere(int scene, float radius, float x, float y, float z, float density, int material) {
  PxScene* s = nullptr;
  PxMaterial* m = nullptr;
  if (!find_creator_targets(scene, material, "create_sphere", s, m)) return -1;
  // These checks come after the lookup, so a missing material is reported before a bad size.
  if (!positive(radius) || !positive(density)) {
    log_error("PhysX3::create_sphere(): the radius and the density must be positive.");
    return -1;
  }
  PxRigidDynamic* sphere = m_physics->createRigidDynamic(PxTransform(PxVec3(x, y, z)));
  if (!sphere) return -1;
  // The shape uses the default flags and the mass comes from density with no centre given. If
  // either step fails, the body is released here before it reaches a scene.
  if (!sphere->createShape(PxSphereGeometry(radius), *m, PxShapeFlags_Default) ||
      !PxRigidBodyExt::updateMassAndInertia(*sphere, density, nullptr, false)) {
    sphere->release();
    return -1;
  }
  return add_actor(s, sphere);
}

int PhysX3::create_box(int scene, float size_x, float size_y, float size_z, float x, float y, float z, float density,
                       int material, float mass_x, float mass_y, float mass_z) {
  PxScene* s = nullptr;
  PxMaterial* m = nullptr;
  // A null creator keeps a missing material from being logged for boxes.
  if (!find_creator_targets(scene, material, nullptr, s, m)) return -1;
  if (!positive(size_x) || !positive(size_y) || !positive(size_z) || !positive(density)) {
    log_error("PhysX3::create_box(): the sizes and the density must be positive.");
    return -1;
  }
  PxRigidDynamic* box = m_physics->createRigidDynamic(PxTransform(PxVec3(x, y, z)));
  if (!box) return -1;
  // The mass arguments set the centre of mass in the body's frame. Sizes are halved into half
  // extents, so a size of 2 gives a half extent of 1.
  PxVec3 centre(mass_x, mass_y, mass_z);
  if (!box->createShape(PxBoxGeometry(size_x / 2, size_y / 2, size_z / 2), *m, PxShapeFlags_Default) ||
      !PxRigidBodyExt::updateMassAndInertia(*box, density, &centre, false)) {
    box->release();
    return -1;
  }
  // Only boxes get CCD here; spheres are added without it.
  box->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, true);
  return add_actor(s, box);
}

// --- poses --------------------------------------------------------------------

bool PhysX3::actor_set_pose(int actor, const vexa3d::vec3& position, const vexa3d::quat& rotation) {
  PxRigidActor* a = find_actor<PxRigidActor>(actor);
  // isValid needs a finite position and a finite unit quaternion, so a zero or unnormalised
  // rotation is refused.
  PxTransform pose(to_px(position), to_px(rotation));
  if (!a || !pose.isValid()) return false;
  a->setGlobalPose(pose);
  return true;
}

bool PhysX3::actor_set_position(int actor, const vexa3d::vec3& position) {
  PxRigidActor* a = find_actor<PxRigidActor>(actor);
  if (!a) return false;
  // Keeps the current rotation, replaces only the position, then checks the whole pose.
  PxTransform pose = a->getGlobalPose();
  pose.p = to_px(position);
  if (!pose.isValid()) return false;
  a->setGlobalPose(pose);
  return true;
}

bool PhysX3::actor_set_orientation(int actor, const vexa3d::quat& rotation) {
  PxRigidActor* a = find_actor<PxRigidActor>(actor);
  if (!a) return false;
  // Keeps the current position, replaces only the rotation, then checks the whole pose.
  PxTransform pose = a->getGlobalPose();
  pose.q = to_px(rotation);
  if (!pose.isValid()) return false;
  a->setGlobalPose(pose);
  return true;
}

bool PhysX3::actor_get_position(int actor, vexa3d::vec4* out) {
  PxRigidActor* a = find_actor<PxRigidActor>(actor);
  if (!a || !out) return false;
  PxVec3 p = a->getGlobalPose().p;
  *out = vexa3d::vec4(p.x, p.y, p.z, 1.0f);
  return true;
}

bool PhysX3::actor_get_orientation(int actor, vexa3d::quat* out) {
  PxRigidActor* a = find_actor<PxRigidActor>(actor);
  if (!a || !out) return false;
  // Copied one component at a time, in x, y, z, w order.
  PxQuat q = a->getGlobalPose().q;
  out->x = q.x;
  out->y = q.y;
  out->z = q.z;
  out->w = q.w;
  return true;
}

// --- rigid dynamics -----------------------------------------------------------

bool PhysX3::actor_set_sleep_threshold(int actor, float threshold) {
  // find_actor<PxRigidDynamic> rejects statics and any other kind, so each operation in this
  // section answers false for them.
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  a->setSleepThreshold(threshold);
  return true;
}

bool PhysX3::actor_get_sleep_threshold(int actor, float* out) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a || !out) return false;
  *out = a->getSleepThreshold();
  return true;
}

bool PhysX3::actor_is_sleeping(int actor, int* out) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a || !out) return false;
  *out = a->isSleeping() ? 1 : 0;
  return true;
}

bool PhysX3::actor_put_to_sleep(int actor) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  a->putToSleep();
  return true;
}

bool PhysX3::actor_wake_up(int actor) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  a->wakeUp();
  return true;
}

bool PhysX3::actor_set_linear_damping(int actor, float damping) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  a->setLinearDamping(damping);
  return true;
}

bool PhysX3::actor_set_angular_damping(int actor, float damping) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  a->setAngularDamping(damping);
  return true;
}

bool PhysX3::actor_set_linear_velocity(int actor, float x, float y, float z) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  // true wakes the body so the new velocity acts on the next step.
  a->setLinearVelocity(PxVec3(x, y, z), true);
  return true;
}

bool PhysX3::actor_set_angular_velocity(int actor, float x, float y, float z) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  a->setAngularVelocity(PxVec3(x, y, z), true);
  return true;
}

bool PhysX3::actor_set_kinematic(int actor, bool state) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  a->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, state);
  return true;
}

bool PhysX3::actor_disable_gravity(int actor, bool state) {
  // Any actor kind qualifies, static ones included.
  PxActor* a = find_actor<PxActor>(actor);
  if (!a) return false;
  a->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, state);
  return true;
}

bool PhysX3::actor_set_kinematic_target(int actor, float x, float y, float z, float ax, float ay, float az) {
  PxRigidDynamic* a = find_actor<PxRigidDynamic>(actor);
  if (!a) return false;
  vexa3d::quat rotation;
  // The three angles become a rotation through vexa3d's from_euler, which then goes into PxQuat in
  // x, y, z, w order.
  rotation.from_euler(ax, ay, az);
  a->setKinematicTarget(PxTransform(PxVec3(x, y, z), to_px(rotation)));
  return true;
}

bool PhysX3::actor_add_force(int actor, float fx, float fy, float fz) {
  PxRigidBody* a = find_actor<PxRigidBody>(actor);
  if (!a) return false;
  // Applied as a force, not an impulse; true wakes the body.
  a->addForce(PxVec3(fx, fy, fz), PxForceMode::eFORCE, true);
  return true;
}

bool PhysX3::actor_add_force_at_pos(int actor, float fx, float fy, float fz, float px, float py, float pz) {
  PxRigidBody* a = find_actor<PxRigidBody>(actor);
  if (!a) return false;
  // The point is in world coordinates. A point off the centre of mass adds torque as well as
  // force.
  PxRigidBodyExt::addForceAtPos(*a, PxVec3(fx, fy, fz), PxVec3(px, py, pz), PxForceMode::eFORCE, true);
  return true;
}

}  // namespace physx3

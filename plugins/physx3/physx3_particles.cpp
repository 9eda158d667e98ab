// Particle systems and fluids, fed from and copied back to the host's
// vertex pools and particle systems.
#include "physx3.h"

#include "vexa3d/particle_system.h"
#include "vexa3d/vertex_pool.h"

#include <cstdlib>
#include <vector>

using namespace physx;

namespace physx3 {

namespace {

// rand() in [0, 32768) onto [-5, 5).
float random_coordinate() { return float(std::rand()) * (10.0f / 32768.0f) - 5.0f; }

// Refuses sizes and stiffness that are zero, negative, NaN or infinite before they reach the SDK.
bool finite_positive(float value) { return std::isfinite(value) && value > 0; }

// The plug-in's particle settings, common to systems and fluids.
struct ParticleSettings {
  // Offsets are distances from a particle; the fluid creator derives both from its particle size,
  // with the contact offset twice the rest offset.
  float rest_offset, contact_offset, damping, dynamic_friction;
  // Turns on reading velocities back; only plain systems ask for it.
  bool velocity_buffer;
};

// Grid size, motion limit and restitution are the same for both kinds. The position buffer is
// always made readable because for_each_valid reads positionBuffer.
void apply_settings(PxParticleBase& ps, const ParticleSettings& settings, bool gpu) {
  ps.setGridSize(10.0f);
  ps.setMaxMotionDistance(0.5f);
  ps.setRestOffset(settings.rest_offset);
  ps.setContactOffset(settings.contact_offset);
  ps.setDamping(settings.damping);
  ps.setRestitution(0.5f);
  ps.setDynamicFriction(settings.dynamic_friction);
  ps.setParticleReadDataFlag(PxParticleReadDataFlag::eVELOCITY_BUFFER, settings.velocity_buffer);
  ps.setParticleReadDataFlag(PxParticleReadDataFlag::ePOSITION_BUFFER, true);
  ps.setParticleBaseFlag(PxParticleBaseFlag::eGPU, gpu);
}

// The particle actor behind an entry, with the entry's data, or null.
PxParticleBase* particle_actor(void* entry, ParticleData*& data) {
  // Entries without particle data belong to other actors and give null. data is written only when
  // an entry has particle data, and is<> gives null if the actor is not a particle base.
  auto* e = static_cast<ActorEntry*>(entry);
  if (!e || !e->particles) return nullptr;
  data = e->particles;
  return e->actor->is<PxParticleBase>();
}

bool pool_fits(const vexa3d::VertexPool* pool, const PxParticleBase& ps) {
  // The pool must hold exactly one vertex per particle slot, so slot i and vertex i stay paired; a
  // pool of size zero is refused.
  return pool && pool->get_pool_size() != 0 && pool->get_pool_size() == ps.getMaxParticles();
}

// Calls f(i, position) for every valid particle of a locked actor.
template <class F>
bool for_each_valid(PxParticleBase& ps, const F& f) {
  // Positions are read under the SDK's read lock; a failed lock gives false and f is never called.
  // Slots without eVALID are skipped, and f gets the slot index so callers write to the matching
  // element.
  PxParticleReadData* read = ps.lockParticleReadData();
  if (!read) return false;
  for (PxU32 i = 0; i < read->validParticleRange; ++i)
    if (read->flagsBuffer[i] & PxParticleFlag::eVALID) f(i, read->positionBuffer[i]);
  read->unlock();
  return true;
}

}  // namespace

int PhysX3::create_particle_actor(int scene, PxParticleBase* actor, bool init) {
  PxScene* s = find_scene(scene);
  ParticleData* data = new ParticleData();
  // Without init the actor starts empty and count stays 0, which particle_system_from_vertex_pool
  // reads as no particles made yet.
  if (init) {
    // Every slot is filled: with a maximum of 3, indices are 0, 1, 2 and each position takes three
    // draws in [-5, 5).
    PxU32 count = actor->getMaxParticles();
    data->count = count;
    data->indices.resize(count);
    data->positions.resize(count);
    data->velocities.assign(count, PxVec3());
    for (PxU32 i = 0; i < count; ++i) {
      data->indices[i] = i;
      // The draws happen in declaration order, so z takes the first value, then y, then x.
      float z = random_coordinate(), y = random_coordinate(), x = random_coordinate();
      data->positions[i] = PxVec3(x, y, z);
    }
    PxParticleCreationData creation;
    creation.numParticles = count;
    creation.indexBuffer = PxStrideIterator<const PxU32>(data->indices.data());
    creation.positionBuffer = PxStrideIterator<const PxVec3>(data->positions.data());
    // Fluids start still; plain systems are handed their (zero) velocities.
    if (actor->is<PxParticleSystem>())
      creation.velocityBuffer = PxStrideIterator<const PxVec3>(data->velocities.data());
    actor->createParticles(creation);
  }
  return add_actor(s, actor, data);
}

int PhysX3::particle_system_create(int scene, int max_particles, bool gpu, bool init) {
  // A count of zero or less is refused, so the PxU32 cast below is always positive.
  if (!m_physics || !find_scene(scene) || max_particles <= 0) return -1;
  PxParticleSystem* ps = m_physics->createParticleSystem(PxU32(max_particles), false);
  if (!ps) return -1;
  apply_settings(*ps, ParticleSettings{0.0143f, 0.0286f, 0.1f, 0.05f, true}, gpu);
  return create_particle_actor(scene, ps, init);
}

int PhysX3::particle_system_create_fluid(int scene, int max_particles, bool gpu, float particle_size, float viscosity,
                                         float stiffness, bool init) {
  if (!m_physics || !find_scene(scene) || max_particles <= 0) return -1;
  // Viscosity may be 0, while size and stiffness must be above 0.
  if (!finite_positive(particle_size) || !finite_positive(stiffness) || !std::isfinite(viscosity) || viscosity < 0)
    return -1;
  PxParticleFluid* fluid = m_physics->createParticleFluid(PxU32(max_particles), false);
  if (!fluid) return -1;
  // Offsets scale with particle size: a size of 0.1 gives rest offset 0.03, contact offset 0.06
  // and rest distance 0.1.
  float rest_offset = particle_size * 0.3f;
  apply_settings(*fluid, ParticleSettings{rest_offset, rest_offset * 2.0f, 0.05f, 0.1f, false}, gpu);
  fluid->setRestParticleDistance(particle_size);
  fluid->setParticleMass(0.1f);
  fluid->setViscosity(viscosity);
  fluid->setStiffness(stiffness);
  return create_particle_actor(scene, fluid, init);
}

bool PhysX3::particle_system_to_vertex_pool(int ps, vexa3d::VertexPool* pool) {
  ParticleData* data = nullptr;
  PxParticleBase* actor = particle_actor(get_actor_entry(ps), data);
  if (!actor || !pool_fits(pool, *actor)) return false;
  // Only valid slots are copied, as points with w = 1; vertices of unused slots keep their old
  // positions.
  return for_each_valid(*actor, [&](PxU32 i, const PxVec3& p) {
    pool->set_vertex_position(i, vexa3d::vec4(p.x, p.y, p.z, 1.0f));
  });
}

bool PhysX3::particle_system_from_vertex_pool(int ps, vexa3d::VertexPool* pool) {
  ParticleData* data = nullptr;
  PxParticleBase* actor = particle_actor(get_actor_entry(ps), data);
  if (!actor || !pool_fits(pool, *actor)) return false;
  PxU32 size = PxU32(pool->get_pool_size());
  // First call on an actor made without init: one particle per pool vertex, slot i at vertex i,
  // with no velocities. count is set only after createParticles succeeds, so after a failure the
  // next call tries again.
  if (data->count == 0) {
    data->indices.resize(size);
    data->positions.resize(size);
    data->velocities.assign(size, PxVec3());
    for (PxU32 i = 0; i < size; ++i) {
      vexa3d::vec4 p = pool->get_vertex_position(i);
      data->indices[i] = i;
      data->positions[i] = PxVec3(p.x, p.y, p.z);
    }
    PxParticleCreationData creation;
    creation.numParticles = size;
    creation.indexBuffer = PxStrideIterator<const PxU32>(data->indices.data());
    creation.positionBuffer = PxStrideIterator<const PxVec3>(data->positions.data());
    if (!actor->createParticles(creation)) return false;
    data->count = size;
    return true;
  }
  // Later calls move the count particles already made, through the stored indices, without
  // creating or releasing any.
  vexa3d::VertexPoolData* pool_data = pool->get_vertex_pool_data();
  PxStrideIterator<const PxU32> indices(data->indices.data());
  // Packed positions are read in place with a 12-byte stride, three floats per vertex; otherwise
  // each position goes through the accessor into a gathered copy.
  if (pool_data->positions_plain && pool_data->positions) {
    actor->setPositions(data->count, indices,
                        PxStrideIterator<const PxVec3>(reinterpret_cast<const PxVec3*>(pool_data->positions), 12));
    return true;
  }
  std::vector<PxVec3> gathered(data->count);
  for (PxU32 i = 0; i < data->count; ++i) {
    vexa3d::vec4 p = pool->get_vertex_position(i);
    gathered[i] = PxVec3(p.x, p.y, p.z);
  }
  actor->setPositions(data->count, indices, PxStrideIterator<const PxVec3>(gathered.data()));
  return true;
}

bool PhysX3::particle_system_from_vexa3d_ps(int ps, vexa3d::ParticleSystemData* record) {
  if (!record) return false;
  // Nothing to kill or spawn: success without touching the actor.
  if (record->num_killed == 0 && record->num_spawned == 0) return true;
  ParticleData* data = nullptr;
  PxParticleBase* actor = particle_actor(get_actor_entry(ps), data);
  if (!actor || record->max_particles != actor->getMaxParticles() || !record->states) return false;
  const vexa3d::u64 max = record->max_particles;
  // A list longer than the record's slots is not a list the host made.
  if (record->num_killed > max || record->num_spawned > max) return false;
  // A non-empty list must come with its arrays; the position and velocity arrays are indexed by
  // slot, not by list position.
  if ((record->num_killed && !record->killed_indices) ||
      (record->num_spawned && (!record->spawned_indices || !record->positions || !record->velocities)))
    return false;

  std::vector<PxU32> killed;
  // Only in-range alive slots are freed; an index listed twice finds its slot already FREE the
  // second time, so each particle is released once.
  for (vexa3d::u64 k = 0; k < record->num_killed; ++k) {
    vexa3d::u64 i = record->killed_indices[k];
    if (i >= max || record->states[i] != vexa3d::PARTICLE_STATE_ALIVE) continue;
    record->states[i] = vexa3d::PARTICLE_STATE_FREE;
    killed.push_back(PxU32(i));
  }
  if (!killed.empty()) {
    actor->releaseParticles(PxU32(killed.size()), PxStrideIterator<const PxU32>(killed.data()));
    // Clamped so num_alive cannot wrap below zero.
    record->num_alive -= std::min<vexa3d::u64>(record->num_alive, killed.size());
    record->num_killed = 0;
  }

  std::vector<PxU32> indices;
  std::vector<PxVec3> positions, velocities;
  std::vector<bool> listed(max);
  // Example: spawned {3, 3, 7} with slot 7 already valid creates one particle, at slot 3, from
  // positions[3] and velocities[3].
  for (vexa3d::u64 k = 0; k < record->num_spawned; ++k) {
    vexa3d::u64 i = record->spawned_indices[k];
    // Out of range, listed twice or already simulated: not created again.
    if (i >= max || listed[i] || actor->isParticleValid(PxU32(i))) continue;
    listed[i] = true;
    indices.push_back(PxU32(i));
    positions.emplace_back(record->positions[i].x, record->positions[i].y, record->positions[i].z);
    velocities.emplace_back(record->velocities[i].x, record->velocities[i].y, record->velocities[i].z);
  }
  if (!indices.empty()) {
    PxParticleCreationData creation;
    creation.numParticles = PxU32(indices.size());
    creation.indexBuffer = PxStrideIterator<const PxU32>(indices.data());
    creation.positionBuffer = PxStrideIterator<const PxVec3>(positions.data());
    creation.velocityBuffer = PxStrideIterator<const PxVec3>(velocities.data());
    // If creation fails, states and num_alive stay as they were, but num_spawned is still cleared
    // below.
    if (actor->createParticles(creation)) {
      for (PxU32 i : indices) record->states[i] = vexa3d::PARTICLE_STATE_ALIVE;
      record->num_alive += indices.size();
    }
  }
  record->num_spawned = 0;
  return true;
}

bool PhysX3::particle_system_to_vexa3d_ps(int ps, vexa3d::ParticleSystemData* record) {
  if (!record || record->max_particles == 0) return false;
  ParticleData* data = nullptr;
  PxParticleBase* actor = particle_actor(get_actor_entry(ps), data);
  if (!actor || record->max_particles != actor->getMaxParticles() || !record->positions) return false;
  // Copies the positions of valid particles into the record's slot-indexed array; velocities and
  // states are left as they were.
  return for_each_valid(*actor, [&](PxU32 i, const PxVec3& p) { record->positions[i] = vexa3d::vec3(p.x, p.y, p.z); });
}

bool PhysX3::particle_system_set_gpu_state(int ps, bool state) {
  ParticleData* data = nullptr;
  PxParticleBase* actor = particle_actor(get_actor_entry(ps), data);
  if (!actor) return false;
  // The flag is set without checking for a GPU dispatcher, so true only means the actor was found.
  actor->setParticleBaseFlag(PxParticleBaseFlag::eGPU, state);
  return true;
}

}  // namespace physx3

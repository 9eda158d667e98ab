// The host particle system: an emitter spawns and kills particles, and a
// physics plug-in keeps its simulation in step through the record below,
// which it reads and writes in place (offsets are part of the interface).
#pragma once

#include <cstddef>

#include "vexa3d/api.h"
#include "vexa3d/math.h"
#include "vexa3d/node.h"

namespace vexa3d {

// States of ParticleSystemData::states.
enum PARTICLE_STATE {
  PARTICLE_STATE_FREE = 0,   // slot unused
  PARTICLE_STATE_ALIVE = 1,  // the particle exists in the physics
};

struct ParticleSystemData {
  u64 reserved_00;         // 0x00
  u64 max_particles;       // 0x08
  u64 reserved_10;         // 0x10
  vec3* positions;         // 0x18: per particle slot
  vec3* velocities;        // 0x20: per particle slot
  u64 reserved_28[3];      // 0x28
  u64 num_killed;          // 0x40: killed since the last synchronisation
  u64* killed_indices;     // 0x48
  u64 num_spawned;         // 0x50: spawned since the last synchronisation
  u64 num_alive;           // 0x58: alive in the physics
  u64* spawned_indices;    // 0x60
  u32* states;             // 0x68: PARTICLE_STATE per slot
};

static_assert(offsetof(ParticleSystemData, max_particles) == 0x08, "particle record layout");
static_assert(offsetof(ParticleSystemData, positions) == 0x18, "particle record layout");
static_assert(offsetof(ParticleSystemData, velocities) == 0x20, "particle record layout");
static_assert(offsetof(ParticleSystemData, num_killed) == 0x40, "particle record layout");
static_assert(offsetof(ParticleSystemData, killed_indices) == 0x48, "particle record layout");
static_assert(offsetof(ParticleSystemData, num_spawned) == 0x50, "particle record layout");
static_assert(offsetof(ParticleSystemData, num_alive) == 0x58, "particle record layout");
static_assert(offsetof(ParticleSystemData, spawned_indices) == 0x60, "particle record layout");
static_assert(offsetof(ParticleSystemData, states) == 0x68, "particle record layout");

class VEXA3D_API ParticleSystem : public Object {
 public:
  ParticleSystem();
  ~ParticleSystem() override;
  int get_type() const override;
  bool render(Renderer* renderer, Node* parent) override;

  // Room for max_particles, all free. False when too big.
  bool create(u64 max_particles);
  ParticleSystemData* get_particle_system_data() { return &m_data; }
  // The host only lists requests: the physics plug-in sets states and
  // num_alive and empties the lists when it synchronises.
  // Asks for up to count particles at position with velocity in free slots
  // (neither alive nor already asked for); returns how many were listed.
  u64 spawn(u64 count, const vec3& position, const vec3& velocity);
  // Lists an alive slot as killed, once per synchronisation; a slot still
  // waiting to be spawned has its request withdrawn. False otherwise.
  bool kill(u64 index);

 private:
  void free_arrays();
  // Forgets the requests of lists the plug-in has emptied since last time.
  void collect_synchronised();
  void forget_requests(const u64* listed, u64 count, u8 request);
  bool withdraw_spawn(u64 index);
  ParticleSystemData m_data;
  u8* m_requests;          // per slot: listed as spawned or killed
  u64 m_spawns_listed;     // list lengths as the host last left them
  u64 m_kills_listed;
};

}  // namespace vexa3d

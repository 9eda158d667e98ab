// What a physics plug-in does to a host particle record when it
// synchronises: it acts on the listed kills and spawns, keeps the states
// and the alive count, and empties both lists.
#pragma once

#include "vexa3d/particle_system.h"

namespace vexa3d_test {

inline void synchronise(vexa3d::ParticleSystemData* data) {
  for (vexa3d::u64 k = 0; k < data->num_killed; ++k) {
    vexa3d::u32& state = data->states[data->killed_indices[k]];
    if (state != vexa3d::PARTICLE_STATE_ALIVE) continue;
    state = vexa3d::PARTICLE_STATE_FREE;
    --data->num_alive;
  }
  for (vexa3d::u64 k = 0; k < data->num_spawned; ++k) {
    vexa3d::u32& state = data->states[data->spawned_indices[k]];
    if (state == vexa3d::PARTICLE_STATE_ALIVE) continue;
    state = vexa3d::PARTICLE_STATE_ALIVE;
    ++data->num_alive;
  }
  data->num_killed = 0;
  data->num_spawned = 0;
}

}  // namespace vexa3d_test

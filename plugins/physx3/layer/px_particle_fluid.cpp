// The fluid's own step: a double-density relaxation over the predicted
// positions (pressure from the density, near pressure keeping neighbours
// from clumping), then blended neighbour velocities for viscosity.
#include "px_neighbour_grid.h"
#include "px_parallel.h"
#include "px_particles.h"

#include <algorithm>

namespace physx {

namespace {

// Near pressure, against the plain pressure, that keeps particles from
// clumping once neighbours pull together.
constexpr PxReal kNearStiffnessRatio = 4.0f;

// No particle moves more than this share of the rest distance in one
// relaxation, whatever the pressure.
constexpr PxReal kMaxShiftPerStep = 0.5f;

// At rest spacing a particle has about 32 neighbours within h; a crowd
// beyond this many counts only its nearest found.
constexpr PxU32 kMaxNeighbours = 64;

// The density a particle sees at rest spacing in a cubic lattice, with
// neighbours weighed (1 - r/h)^2 within h.
PxReal restDensity(PxReal spacing, PxReal h) {
  // Sums neighbour weights over lattice points within h, leaving out the centre just as
  // findNeighbours skips the particle itself. With h = 2 * spacing, as relax uses, the 6 at one
  // spacing give 1.5, the 12 at 1.414 about 1.03 and the 8 at 1.732 about 0.14, for about 2.67;
  // points at exactly h are left out.
  PxReal density = 0;
  int reach = int(std::ceil(h / spacing));
  for (int x = -reach; x <= reach; ++x)
    for (int y = -reach; y <= reach; ++y)
      for (int z = -reach; z <= reach; ++z) {
        PxReal r = spacing * std::sqrt(PxReal(x * x + y * y + z * z));
        if (r > 0 && r < h) density += (1 - r / h) * (1 - r / h);
      }
  return density;
}

}  // namespace

void PxParticleFluid::setRestParticleDistance(PxReal distance) {
  // relax takes h as twice this distance and measures pressure against the rest density it gives.
  setPositive(distance, m_rest_distance, "PxParticleFluid::setRestParticleDistance");
}
void PxParticleFluid::setParticleMass(PxReal mass) {
  setPositive(mass, m_particle_mass, "PxParticleFluid::setParticleMass");
}
void PxParticleFluid::setViscosity(PxReal viscosity) {
  setNonNegative(viscosity, m_viscosity, "PxParticleFluid::setViscosity");
}
void PxParticleFluid::setStiffness(PxReal stiffness) {
  setPositive(stiffness, m_stiffness, "PxParticleFluid::setStiffness");
}

// Fluid work per particle is heavy, so its loops wake a worker from 1024 particles per thread.
PxU32 PxParticleFluid::minParticlesPerThread() const { return layer::kMinHeavyItemsPerThread; }

void PxParticleFluid::findNeighbours(PxReal h, layer::WorkerPool* workers) {
  // Every per-step array here is indexed by the position k in m_active, not by the particle's own
  // index.
  const PxU32 n = PxU32(m_active.size());
  layer::NeighbourGrid grid;
  // A cell size of h lets the 27 cells around a particle hold every neighbour within h.
  grid.build(m_step_positions, h);
  m_neighbour_count.assign(n, 0);
  // Fixed slots of kMaxNeighbours per particle, of which m_neighbour_count says how many are used;
  // each loop range writes only its own particles' slots.
  m_neighbours.resize(size_t(n) * kMaxNeighbours);
  m_neighbour_weight.resize(size_t(n) * kMaxNeighbours);
  layer::parallelFor(n, workers, [&](PxU32 begin, PxU32 end) {
    for (PxU32 i = begin; i < end; ++i) {
      PxU32 found = 0;
      PxU32* index = &m_neighbours[size_t(i) * kMaxNeighbours];
      PxReal* weight = &m_neighbour_weight[size_t(i) * kMaxNeighbours];
      grid.forEachNear(m_step_positions[i], [&](PxU32 j) {
        if (j == i || found == kMaxNeighbours) return;
        PxReal r = (m_step_positions[j] - m_step_positions[i]).magnitude();
        // Coincident particles are skipped: relax later divides by r, which is recovered from the
        // weight and so stays above zero.
        if (r >= h || r <= 0) return;
        index[found] = j;
        weight[found++] = 1 - r / h;
      });
      m_neighbour_count[i] = found;
    }
  }, layer::kMinHeavyItemsPerThread);
}

void PxParticleFluid::relax(PxReal dt, layer::WorkerPool* workers) {
  const PxU32 n = PxU32(m_active.size());
  const PxReal h = 2 * m_rest_distance;
  m_step_positions.resize(n);
  for (PxU32 k = 0; k < n; ++k) m_step_positions[k] = m_predicted[m_active[k]];
  findNeighbours(h, workers);
  const std::vector<PxVec3>& pos = m_step_positions;

  const PxReal rest_density = restDensity(m_rest_distance, h);
  const PxReal stiffness = m_stiffness, near_stiffness = m_stiffness * kNearStiffnessRatio;
  m_pressure.resize(n);
  m_near_pressure.resize(n);
  layer::parallelFor(n, workers, [&](PxU32 begin, PxU32 end) {
    for (PxU32 i = begin; i < end; ++i) {
      PxReal density = 0, near_density = 0;
      const PxReal* weight = &m_neighbour_weight[size_t(i) * kMaxNeighbours];
      for (PxU32 k = 0; k < m_neighbour_count[i]; ++k) {
        density += weight[k] * weight[k];
        near_density += weight[k] * weight[k] * weight[k];
      }
      // Negative when sparser than rest, pulling neighbours in; near pressure is never negative
      // and only pushes apart.
      m_pressure[i] = stiffness * (density - rest_density);
      m_near_pressure[i] = near_stiffness * near_density;
    }
  }, layer::kMinHeavyItemsPerThread);

  const PxReal max_shift = kMaxShiftPerStep * m_rest_distance;
  m_shifted.resize(n);
  layer::parallelFor(n, workers, [&](PxU32 begin, PxU32 end) {
    for (PxU32 i = begin; i < end; ++i) {
      PxVec3 shift;
      const PxU32* index = &m_neighbours[size_t(i) * kMaxNeighbours];
      const PxReal* weight = &m_neighbour_weight[size_t(i) * kMaxNeighbours];
      for (PxU32 k = 0; k < m_neighbour_count[i]; ++k) {
        PxU32 j = index[k];
        // The distance comes back from the weight, w = 1 - r/h.
        PxReal w = weight[k], r = h * (1 - w);
        PxReal push = 0.5f * dt * dt *
                      ((m_pressure[i] + m_pressure[j]) * w + (m_near_pressure[i] + m_near_pressure[j]) * w * w);
        // The pair's push along the unit direction from j to i, with the half factor because each
        // particle moves only itself by its share.
        shift = shift - (pos[j] - pos[i]) * (push / r);
      }
      PxReal length = shift.magnitude();
      // At a rest distance of 0.1, no particle moves more than 0.05.
      if (length > max_shift) shift = shift * (max_shift / length);
      // Written to m_shifted so the other ranges still read the unshifted positions.
      m_shifted[i] = pos[i] + shift;
    }
  }, layer::kMinHeavyItemsPerThread);

  m_step_velocities.resize(n);
  for (PxU32 k = 0; k < n; ++k) {
    PxU32 i = m_active[k];
    m_predicted[i] = m_shifted[k];
    // The velocity that carries the particle from its last position to its relaxed one within dt.
    m_step_velocities[k] = (m_shifted[k] - m_positions[i]) * (1 / dt);
  }
  // The blend rate is capped at half: viscosity 20 at dt 1/60 gives 0.333, viscosity 60 would give
  // 1 and is held at 0.5.
  const PxReal viscosity = std::min(0.5f, m_viscosity * dt);
  layer::parallelFor(n, workers, [&](PxU32 begin, PxU32 end) {
    for (PxU32 i = begin; i < end; ++i) {
      PxVec3 sum;
      PxReal total = 0;
      const PxU32* index = &m_neighbours[size_t(i) * kMaxNeighbours];
      const PxReal* weight = &m_neighbour_weight[size_t(i) * kMaxNeighbours];
      for (PxU32 k = 0; k < m_neighbour_count[i]; ++k) {
        sum = sum + (m_step_velocities[index[k]] - m_step_velocities[i]) * weight[k];
        total += weight[k];
      }
      // Moves the velocity towards the weighted mean of its neighbours' by the blend rate; a
      // particle without neighbours keeps its own.
      m_velocities[m_active[i]] = total > 0 ? m_step_velocities[i] + sum * (viscosity / total) : m_step_velocities[i];
    }
  }, layer::kMinHeavyItemsPerThread);
}

}  // namespace physx

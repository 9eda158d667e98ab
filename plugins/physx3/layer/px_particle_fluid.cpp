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

// The density a particle sees at rest spacing in a cubic lattice, with
// neighbours weighed (1 - r/h)^2 within h.
PxReal restDensity(PxReal spacing, PxReal h) {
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

void PxParticleFluid::relax(PxReal dt, PxU32 threads) {
  const PxU32 n = PxU32(m_active.size());
  const PxReal h = 2 * m_rest_distance;
  std::vector<PxVec3> pos(n);
  for (PxU32 k = 0; k < n; ++k) pos[k] = m_predicted[m_active[k]];
  layer::NeighbourGrid grid;
  grid.build(pos, h);

  const PxReal rest_density = restDensity(m_rest_distance, h);
  const PxReal stiffness = m_stiffness, near_stiffness = m_stiffness * kNearStiffnessRatio;
  std::vector<PxReal> pressure(n), near_pressure(n);
  layer::parallelFor(n, threads, [&](PxU32 begin, PxU32 end) {
    for (PxU32 i = begin; i < end; ++i) {
      PxReal density = 0, near_density = 0;
      grid.forEachNear(pos[i], [&](PxU32 j) {
        PxReal r = (pos[j] - pos[i]).magnitude();
        if (j == i || r >= h) return;
        PxReal w = 1 - r / h;
        density += w * w;
        near_density += w * w * w;
      });
      pressure[i] = stiffness * (density - rest_density);
      near_pressure[i] = near_stiffness * near_density;
    }
  });

  const PxReal max_shift = kMaxShiftPerStep * m_rest_distance;
  const PxReal viscosity = std::min(0.5f, m_viscosity * dt);
  std::vector<PxVec3> shifted(n);
  layer::parallelFor(n, threads, [&](PxU32 begin, PxU32 end) {
    for (PxU32 i = begin; i < end; ++i) {
      PxVec3 shift;
      grid.forEachNear(pos[i], [&](PxU32 j) {
        PxVec3 d = pos[j] - pos[i];
        PxReal r = d.magnitude();
        if (j == i || r >= h || r <= 0) return;
        PxReal w = 1 - r / h;
        PxReal push = 0.5f * dt * dt * ((pressure[i] + pressure[j]) * w + (near_pressure[i] + near_pressure[j]) * w * w);
        shift = shift - d * (push / r);
      });
      PxReal length = shift.magnitude();
      if (length > max_shift) shift = shift * (max_shift / length);
      shifted[i] = pos[i] + shift;
    }
  });

  std::vector<PxVec3> velocity(n);
  for (PxU32 k = 0; k < n; ++k) {
    PxU32 i = m_active[k];
    m_predicted[i] = shifted[k];
    velocity[k] = (shifted[k] - m_positions[i]) * (1 / dt);
  }
  layer::parallelFor(n, threads, [&](PxU32 begin, PxU32 end) {
    for (PxU32 i = begin; i < end; ++i) {
      PxVec3 sum;
      PxReal weight = 0;
      grid.forEachNear(pos[i], [&](PxU32 j) {
        PxReal r = (pos[j] - pos[i]).magnitude();
        if (j == i || r >= h) return;
        PxReal w = 1 - r / h;
        sum = sum + (velocity[j] - velocity[i]) * w;
        weight += w;
      });
      m_velocities[m_active[i]] = weight > 0 ? velocity[i] + sum * (viscosity / weight) : velocity[i];
    }
  });
}

}  // namespace physx

/*
 * Keeps the slots of particle systems and fluids, and moves their particles once a step. Each slot
 * has one bit in a bitmap and one flag word. Creating and releasing set those bits, keep m_count,
 * recompute m_range (one past the highest valid slot) and mark the list of active indices stale;
 * simulateStep rebuilds that list before it steps. A step runs predict, then relax (which only
 * fluids override), then collide, each over m_active split across workers, and collide writes the
 * predicted positions back. While the read data is locked, creating, releasing by index and
 * stepping are refused.
 */
#include "px_particles.h"

#include "px_parallel.h"
#include "px_particle_collision.h"
#include "px_physics.h"

#include <algorithm>

namespace physx {

namespace {

// The factories accept 1 to this many slots (2^24 = 16777216).
constexpr PxU32 kMaxParticleSlots = 1u << 24;

// Contacts slower than this stop without bouncing, so resting particles
// stay at rest instead of hopping a little every step.
constexpr PxReal kBounceThreshold = 0.5f;

}  // namespace

bool PxParticleCreationData::isValid() const {
  // An empty batch passes without any buffers; any other batch needs both indices and positions,
  // while velocities stay optional.
  return numParticles == 0 || (indexBuffer && positionBuffer);
}

void PxParticleReadData::unlock() {
  // Does nothing when this read data was never handed out by a lock.
  if (m_owner) m_owner->unlockParticleReadData();
}

// Every per-slot array is sized once here and never grows; the bitmap holds ceil(max/32) words,
// for example 4 words for 100 slots.
PxParticleBase::PxParticleBase(PxU32 maxParticles)
    : m_positions(maxParticles), m_velocities(maxParticles), m_predicted(maxParticles), m_max(maxParticles),
      m_valid_bits((maxParticles + 31) / 32), m_flags(maxParticles) {}

PxParticleSystem* PxPhysics::createParticleSystem(PxU32 maxParticles, bool perParticleRestOffset) {
  // Both factories apply the same rules, so a zero count, more than 2^24 slots or a request for
  // per-particle offsets all give null after a report.
  if (maxParticles == 0 || maxParticles > kMaxParticleSlots || perParticleRestOffset) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createParticleSystem: 1 to 2^24 particles, no per-particle offsets");
    return nullptr;
  }
  return new PxParticleSystem(maxParticles);
}

PxParticleFluid* PxPhysics::createParticleFluid(PxU32 maxParticles, bool perParticleRestOffset) {
  if (maxParticles == 0 || maxParticles > kMaxParticleSlots || perParticleRestOffset) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createParticleFluid: 1 to 2^24 particles, no per-particle offsets");
    return nullptr;
  }
  return new PxParticleFluid(maxParticles);
}

// --- particles ----------------------------------------------------------------

void PxParticleBase::setValid(PxU32 i, bool valid) {
  // Bit i lives in word i/32 at position i%32; for example, slot 70 is bit 6 of word 2.
  if (valid) {
    m_valid_bits[i >> 5] |= 1u << (i & 31);
    // The flag word is overwritten rather than OR-ed, so it clears any collision bits left from
    // before.
    m_flags[i] = PxParticleFlag::eVALID;
  } else {
    m_valid_bits[i >> 5] &= ~(1u << (i & 31));
    m_flags[i] = 0;
  }
  // Every change to validity invalidates m_active, which is rebuilt only when the next step needs
  // it.
  m_active_stale = true;
}

bool PxParticleBase::createParticles(const PxParticleCreationData& data) {
  if (!data.isValid() || m_locked) {
    PX_REPORT(eINVALID_OPERATION, "PxParticleBase::createParticles: needs indices and positions, and no lock");
    return false;
  }
  // m_count never exceeds m_max, so this subtraction cannot wrap.
  if (data.numParticles > m_max - m_count) {
    PX_REPORT(eINVALID_PARAMETER, "PxParticleBase::createParticles: more particles than free slots");
    return false;
  }
  std::vector<PxU32> batch;
  batch.reserve(data.numParticles);
  for (PxU32 k = 0; k < data.numParticles; ++k) {
    PxU32 i = data.indexBuffer[k];
    bool finite = data.positionBuffer[k].isFinite() && (!data.velocityBuffer || data.velocityBuffer[k].isFinite());
    // The range test comes first, so isValid never reads past the bitmap.
    if (i >= m_max || isValid(i) || !finite) {
      PX_REPORT(eINVALID_PARAMETER, "PxParticleBase::createParticles: particle %u: index %u out of range or in use, "
                "or not finite", k, i);
      // Rolls back the slots this batch already claimed, which keeps the call all or nothing;
      // positions have not been written yet, so only the bits need undoing.
      for (PxU32 done : batch) setValid(done, false);
      return false;
    }
    setValid(i, true);  // marks repeats within the batch as used
    batch.push_back(i);
  }
  // The second pass runs only once every index has been checked; a missing velocity buffer gives
  // zero velocities.
  for (PxU32 k = 0; k < data.numParticles; ++k) {
    PxU32 i = data.indexBuffer[k];
    m_positions[i] = data.positionBuffer[k];
    m_velocities[i] = data.velocityBuffer ? data.velocityBuffer[k] : PxVec3();
  }
  // Repeated indices have already failed above, so each slot in the batch is counted exactly once.
  m_count += data.numParticles;
  refreshRange();
  return true;
}

void PxParticleBase::releaseParticles(PxU32 count, const PxStrideIterator<const PxU32>& indices) {
  if (m_locked || (count && !indices)) {
    PX_REPORT(eINVALID_OPERATION, "PxParticleBase::releaseParticles: needs indices, and no lock");
    return;
  }
  for (PxU32 k = 0; k < count; ++k) {
    PxU32 i = indices[k];
    // Out-of-range or free indices are skipped, so releasing the same index twice decrements
    // m_count only once.
    if (i >= m_max || !isValid(i)) continue;
    setValid(i, false);
    --m_count;
  }
  refreshRange();
}

void PxParticleBase::releaseParticles() {
  // Clears every slot at once and leaves m_active empty and current, so the next step has nothing
  // to rebuild.
  std::fill(m_valid_bits.begin(), m_valid_bits.end(), 0u);
  std::fill(m_flags.begin(), m_flags.end(), 0u);
  m_count = 0;
  m_range = 0;
  m_active.clear();
  m_active_stale = false;
}

void PxParticleBase::setPositions(PxU32 count, const PxStrideIterator<const PxU32>& indices,
                                  const PxStrideIterator<const PxVec3>& positions) {
  // Null buffers with a nonzero count make the call do nothing; single entries that point at free
  // slots or hold non-finite values are skipped.
  if (count && (!indices || !positions)) return;
  for (PxU32 k = 0; k < count; ++k) {
    PxU32 i = indices[k];
    if (i < m_max && isValid(i) && positions[k].isFinite()) m_positions[i] = positions[k];
  }
}

void PxParticleBase::setVelocities(PxU32 count, const PxStrideIterator<const PxU32>& indices,
                                   const PxStrideIterator<const PxVec3>& velocities) {
  if (count && (!indices || !velocities)) return;
  for (PxU32 k = 0; k < count; ++k) {
    PxU32 i = indices[k];
    if (i < m_max && isValid(i) && velocities[k].isFinite()) m_velocities[i] = velocities[k];
  }
}

void PxParticleBase::refreshRange() {
  PxU32 words = PxU32(m_valid_bits.size());
  while (words > 0 && m_valid_bits[words - 1] == 0) --words;
  // Drops trailing zero words, then adds the highest set bit of the last nonzero word: with words
  // {1, 0, 5}, the last has clz 29, giving 2*32 + 3 = 67, one past slot 66.
  m_range = words == 0 ? 0 : (words - 1) * 32 + (32 - __builtin_clz(m_valid_bits[words - 1]));
}

void PxParticleBase::refreshActive() {
  if (!m_active_stale) return;
  m_active.clear();
  m_active.reserve(m_count);
  // Scans only up to m_range, and in index order, so m_active comes out sorted.
  for (PxU32 i = 0; i < m_range; ++i)
    if (isValid(i)) m_active.push_back(i);
  m_active_stale = false;
}

PxParticleReadData* PxParticleBase::lockParticleReadData() {
  if (m_locked) {
    PX_REPORT(eINVALID_OPERATION, "PxParticleBase::lockParticleReadData: already locked");
    return nullptr;
  }
  // The returned pointers point straight into the internal arrays and into the reused member
  // m_read, so they are meaningful only until unlock.
  m_locked = true;
  m_read.m_owner = this;
  m_read.numValidParticles = m_count;
  m_read.validParticleRange = m_range;
  m_read.validParticleBitmap = m_valid_bits.data();
  m_read.positionBuffer = PxStrideIterator<const PxVec3>(m_positions.data());
  // Positions and flags are always handed out; velocities only when eVELOCITY_BUFFER is set.
  m_read.velocityBuffer = (m_read_flags & PxParticleReadDataFlag::eVELOCITY_BUFFER)
                              ? PxStrideIterator<const PxVec3>(m_velocities.data())
                              : PxStrideIterator<const PxVec3>();
  m_read.flagsBuffer = PxStrideIterator<const PxU32>(m_flags.data());
  return &m_read;
}

// --- settings -----------------------------------------------------------------

void PxParticleBase::setParticleBaseFlag(PxParticleBaseFlag::Enum flag, bool value) {
  m_base_flags = value ? (m_base_flags | flag) : (m_base_flags & ~PxU32(flag));
}

void PxParticleBase::setParticleReadDataFlag(PxParticleReadDataFlag::Enum flag, bool value) {
  m_read_flags = value ? (m_read_flags | flag) : (m_read_flags & ~PxU32(flag));
}

bool PxParticleBase::setPositive(PxReal value, PxReal& field, const char* what) {
  // A NaN or infinite value, or one not above zero, leaves the field unchanged after a report.
  if (!std::isfinite(value) || value <= 0) {
    PX_REPORT(eINVALID_PARAMETER, "%s: must be positive", what);
    return false;
  }
  field = value;
  return true;
}

bool PxParticleBase::setNonNegative(PxReal value, PxReal& field, const char* what) {
  if (!std::isfinite(value) || value < 0) {
    PX_REPORT(eINVALID_PARAMETER, "%s: must be >= 0", what);
    return false;
  }
  field = value;
  return true;
}

void PxParticleBase::setGridSize(PxReal size) { setPositive(size, m_grid_size, "PxParticleBase::setGridSize"); }
void PxParticleBase::setMaxMotionDistance(PxReal distance) {
  setPositive(distance, m_max_motion, "PxParticleBase::setMaxMotionDistance");
}
void PxParticleBase::setRestOffset(PxReal offset) {
  setNonNegative(offset, m_rest_offset, "PxParticleBase::setRestOffset");
}
void PxParticleBase::setContactOffset(PxReal offset) {
  setNonNegative(offset, m_contact_offset, "PxParticleBase::setContactOffset");
}
void PxParticleBase::setDamping(PxReal damping) { setNonNegative(damping, m_damping, "PxParticleBase::setDamping"); }
void PxParticleBase::setRestitution(PxReal restitution) {
  // Only values up to 1 reach the check, so a value above 1 or NaN leaves the field as it was
  // without a report.
  if (restitution <= 1) setNonNegative(restitution, m_restitution, "PxParticleBase::setRestitution");
}
void PxParticleBase::setDynamicFriction(PxReal friction) {
  if (friction <= 1) setNonNegative(friction, m_dynamic_friction, "PxParticleBase::setDynamicFriction");
}

// --- stepping -----------------------------------------------------------------

PxU32 PxParticleBase::minParticlesPerThread() const { return layer::kMinLightItemsPerThread; }

void PxParticleBase::simulateStep(PxReal dt, const PxVec3& gravity, const btCollisionWorld& world,
                                  layer::WorkerPool* workers) {
  // The read data points into the arrays this step would write, so the step is skipped while it is
  // out.
  if (m_locked) {
    PX_REPORT(eINVALID_OPERATION, "PxParticleBase: stepped while locked; the step is skipped");
    return;
  }
  refreshActive();
  // The thread count is recorded before the empty check, so an empty actor still reports its count
  // for this step.
  m_last_threads = layer::workerThreads(PxU32(m_active.size()), workers, minParticlesPerThread());
  if (m_active.empty()) return;
  predict(dt, gravity, workers);
  relax(dt, workers);
  collide(world, workers);
}

void PxParticleBase::predict(PxReal dt, const PxVec3& gravity, layer::WorkerPool* workers) {
  // With damping 2 and dt 0.1, keep is 0.8; with damping 20, 1 - 2 is clamped to 0, which stops
  // the particle instead of reversing it.
  PxVec3 g = gravityDisabled() ? PxVec3() : gravity;
  PxReal keep = std::max(0.0f, 1 - m_damping * dt);
  layer::parallelFor(PxU32(m_active.size()), workers, [&](PxU32 begin, PxU32 end) {
    for (PxU32 k = begin; k < end; ++k) {
      PxU32 i = m_active[k];
      PxVec3 v = (m_velocities[i] + g * dt) * keep;
      PxReal speed = v.magnitude();
      // Caps travel per step at m_max_motion: at speed 10 and dt 0.01 the travel is 0.1 against
      // 0.06, so v is scaled by 0.6 to speed 6, and the stored velocity keeps that cap.
      if (speed * dt > m_max_motion) v = v * (m_max_motion / (speed * dt));
      m_velocities[i] = v;
      m_predicted[i] = m_positions[i] + v * dt;
    }
  });
}

// Particles that end the step within the rest offset of a shape, or pass
// through a mesh, are put back on it; their speed into the shape bounces
// (restitution) and their speed along it drags (friction).
void PxParticleBase::collide(const btCollisionWorld& world, layer::WorkerPool* workers) {
  // Colliders are gathered once a step and shared by every worker.
  std::vector<layer::ParticleCollider> colliders = layer::gatherColliders(world);
  layer::parallelFor(PxU32(m_active.size()), workers, [&](PxU32 begin, PxU32 end) {
    for (PxU32 k = begin; k < end; ++k) {
      PxU32 i = m_active[k];
      PxVec3& p = m_predicted[i];
      PxVec3& v = m_velocities[i];
      for (const layer::ParticleCollider& c : colliders) {
        layer::ParticleContact contact;
        // Each collider tests the segment from the old position to the current prediction, which
        // earlier colliders may already have moved.
        if (!layer::particleContact(c, m_positions[i], p, m_rest_offset, contact)) continue;
        p = contact.position;
        for (int k = 0; k < contact.normalCount; ++k) {
          const PxVec3& n = contact.normals[k];
          PxReal into = v.dot(n);
          if (into >= 0) continue;
          PxVec3 along = (v - n * into) * (1 - m_dynamic_friction);
          // With v·n = -2 and restitution 0.5 the particle leaves at 1 along n; with v·n = -0.3,
          // under the threshold, the normal speed becomes 0.
          PxReal bounce = -into > kBounceThreshold ? -into * m_restitution : 0;
          v = along + n * bounce;
        }
      }
      // Commits the prediction whether or not any contact occurred; this is the only place
      // positions advance.
      m_positions[i] = p;
    }
  });
}

}  // namespace physx

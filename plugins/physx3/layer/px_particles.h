// Particle systems and particle fluids: a fixed number of particle slots,
// each free or holding one particle, moved by the layer after the rigid
// bodies' step. Particles meet the scene's planes, spheres, boxes and
// triangle meshes (they do not push them back); a fluid's particles also keep their distance
// from one another and share their motion (viscosity).
#pragma once

#include "px_simulated_actor.h"

#include <vector>

namespace physx {

// Elements at a byte stride: the SDK's way of handing over arrays.
template <class T>
class PxStrideIterator {
 public:
  PxStrideIterator() = default;
  explicit PxStrideIterator(T* data, PxU32 stride = sizeof(T)) : m_data(data), m_stride(stride) {}
  T& operator[](PxU32 i) const {
    typedef typename std::conditional<std::is_const<T>::value, const unsigned char, unsigned char>::type Byte;
    return *reinterpret_cast<T*>(reinterpret_cast<Byte*>(m_data) + size_t(i) * m_stride);
  }
  T* ptr() const { return m_data; }
  PxU32 stride() const { return m_stride; }
  explicit operator bool() const { return m_data != nullptr; }

 private:
  T* m_data = nullptr;
  PxU32 m_stride = sizeof(T);
};

struct PxParticleFlag {
  enum Enum { eVALID = 1, eCOLLISION_WITH_STATIC = 2, eCOLLISION_WITH_DYNAMIC = 4 };
};

struct PxParticleBaseFlag {
  enum Enum { eCOLLISION_TWOWAY = 1, eCOLLISION_WITH_DYNAMIC_ACTORS = 2, eENABLED = 4, eGPU = 64 };
};

struct PxParticleReadDataFlag {
  enum Enum { ePOSITION_BUFFER = 1, eVELOCITY_BUFFER = 2, eFLAGS_BUFFER = 64 };
};

struct PxParticleCreationData {
  PxU32 numParticles = 0;
  PxStrideIterator<const PxU32> indexBuffer;
  PxStrideIterator<const PxVec3> positionBuffer;
  PxStrideIterator<const PxVec3> velocityBuffer;  // optional
  bool isValid() const;
};

// What a locked particle actor hands out: valid particles are those below
// validParticleRange whose flags hold eVALID.
class PxParticleReadData {
 public:
  PxU32 numValidParticles = 0;
  PxU32 validParticleRange = 0;
  const PxU32* validParticleBitmap = nullptr;
  PxStrideIterator<const PxVec3> positionBuffer;
  PxStrideIterator<const PxVec3> velocityBuffer;  // empty unless asked for
  PxStrideIterator<const PxU32> flagsBuffer;
  void unlock();

 private:
  friend class PxParticleBase;
  class PxParticleBase* m_owner = nullptr;
};

class PxParticleBase : public PxSimulatedActor {
 public:
  PxU32 getMaxParticles() const { return m_max; }
  PxU32 getNbParticles() const { return m_count; }
  bool isParticleValid(PxU32 index) const { return index < m_max && isValid(index); }
  // All or nothing: false (reported) when an index is out of range, used,
  // or twice in the batch, or a position is not finite.
  bool createParticles(const PxParticleCreationData& data);
  // Indices out of range or free are skipped.
  void releaseParticles(PxU32 count, const PxStrideIterator<const PxU32>& indices);
  void releaseParticles();
  // Moves existing particles; the others are skipped.
  void setPositions(PxU32 count, const PxStrideIterator<const PxU32>& indices,
                    const PxStrideIterator<const PxVec3>& positions);
  void setVelocities(PxU32 count, const PxStrideIterator<const PxU32>& indices,
                     const PxStrideIterator<const PxVec3>& velocities);
  // Null while already locked.
  PxParticleReadData* lockParticleReadData();
  void unlockParticleReadData() { m_locked = false; }

  // NOTE: eGPU is kept as asked; this layer has no GPU and always
  // simulates on the CPU.
  void setParticleBaseFlag(PxParticleBaseFlag::Enum flag, bool value);
  PxU32 getParticleBaseFlags() const { return m_base_flags; }
  void setParticleReadDataFlag(PxParticleReadDataFlag::Enum flag, bool value);
  PxU32 getParticleReadDataFlags() const { return m_read_flags; }

  void setGridSize(PxReal size);
  PxReal getGridSize() const { return m_grid_size; }
  void setMaxMotionDistance(PxReal distance);
  PxReal getMaxMotionDistance() const { return m_max_motion; }
  // Particles keep this far from shapes.
  void setRestOffset(PxReal offset);
  PxReal getRestOffset() const { return m_rest_offset; }
  void setContactOffset(PxReal offset);
  PxReal getContactOffset() const { return m_contact_offset; }
  // Velocity lost per second, as a rate.
  void setDamping(PxReal damping);
  PxReal getDamping() const { return m_damping; }
  void setRestitution(PxReal restitution);
  PxReal getRestitution() const { return m_restitution; }
  void setDynamicFriction(PxReal friction);
  PxReal getDynamicFriction() const { return m_dynamic_friction; }

  void simulateStep(PxReal dt, const PxVec3& gravity, const btCollisionWorld& world,
                    layer::WorkerPool* workers) override;
  // [Internal] the worker threads the last step used.
  PxU32 lastStepThreads() const { return m_last_threads; }

 protected:
  explicit PxParticleBase(PxU32 maxParticles);
  // Fluids move the predicted positions apart or together here.
  virtual void relax(PxReal, layer::WorkerPool*) {}
  // Fluids have heavier work per particle, worth more threads.
  virtual PxU32 minParticlesPerThread() const;
  bool setPositive(PxReal value, PxReal& field, const char* what);
  bool setNonNegative(PxReal value, PxReal& field, const char* what);
  bool isValid(PxU32 i) const { return m_valid_bits[i >> 5] & (1u << (i & 31)); }
  void setValid(PxU32 i, bool valid);
  // The valid particles' indices, in order.
  std::vector<PxU32> m_active;
  std::vector<PxVec3> m_positions, m_velocities, m_predicted;
  PxU32 m_last_threads = 1;

 private:
  void refreshRange();
  void refreshActive();
  void predict(PxReal dt, const PxVec3& gravity, layer::WorkerPool* workers);
  void collide(const btCollisionWorld& world, layer::WorkerPool* workers);

  PxU32 m_max;
  PxU32 m_count = 0;
  PxU32 m_range = 0;
  std::vector<PxU32> m_valid_bits;
  std::vector<PxU32> m_flags;
  bool m_active_stale = true;
  bool m_locked = false;
  PxParticleReadData m_read;
  PxU32 m_base_flags = PxParticleBaseFlag::eENABLED;
  PxU32 m_read_flags = PxParticleReadDataFlag::ePOSITION_BUFFER | PxParticleReadDataFlag::eFLAGS_BUFFER;
  PxReal m_grid_size = 0.6f, m_max_motion = 0.06f, m_rest_offset = 0.004f, m_contact_offset = 0.008f;
  PxReal m_damping = 0, m_restitution = 0.5f, m_dynamic_friction = 0.05f;
};

class PxParticleSystem : public PxParticleBase {
 public:
  PxActorType::Enum getType() const override { return PxActorType::ePARTICLE_SYSTEM; }
  PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::ePARTICLE_SYSTEM; }

 private:
  friend class PxPhysics;
  using PxParticleBase::PxParticleBase;
};

// Position-based fluid: after each prediction, particles closer than
// twice the rest distance are pushed apart by a pressure that grows with
// the local density over the density at rest spacing (stiffness), and
// neighbours' velocities are blended (viscosity).
class PxParticleFluid : public PxParticleBase {
 public:
  PxActorType::Enum getType() const override { return PxActorType::ePARTICLE_FLUID; }
  PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::ePARTICLE_SYSTEM; }

  void setRestParticleDistance(PxReal distance);
  PxReal getRestParticleDistance() const { return m_rest_distance; }
  void setParticleMass(PxReal mass);
  PxReal getParticleMass() const { return m_particle_mass; }
  void setViscosity(PxReal viscosity);
  PxReal getViscosity() const { return m_viscosity; }
  void setStiffness(PxReal stiffness);
  PxReal getStiffness() const { return m_stiffness; }

 private:
  friend class PxPhysics;
  using PxParticleBase::PxParticleBase;
  void relax(PxReal dt, layer::WorkerPool* workers) override;
  PxU32 minParticlesPerThread() const override;
  // Each particle's neighbours within twice the rest distance, and their
  // weights 1 - r/h: found once a step, used by every pass.
  void findNeighbours(PxReal h, layer::WorkerPool* workers);

  std::vector<PxVec3> m_step_positions, m_shifted, m_step_velocities;
  std::vector<PxReal> m_pressure, m_near_pressure;
  std::vector<PxU32> m_neighbour_count, m_neighbours;
  std::vector<PxReal> m_neighbour_weight;

  PxReal m_rest_distance = 0.02f, m_particle_mass = 0.001f, m_viscosity = 6, m_stiffness = 20;
};

}  // namespace physx

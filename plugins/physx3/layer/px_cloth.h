// Cloth: a fabric cooked from a triangle mesh, simulated as one Bullet soft
// body in the cloth's own frame. Particles are (x, y, z, inverse weight) in
// that frame; an inverse weight of 0 holds a particle in place. The cloth
// meets only its own collision planes, not the scene's shapes.
#pragma once

#include "px_refcounted.h"
#include "px_simulated_actor.h"
#include "px_triangle_mesh.h"

#include <vector>

class btSoftBody;
struct btSoftBodyWorldInfo;

namespace physx {

class PxPhysics;

class PxClothMeshDesc {
 public:
  // Points and triangles present, finite points, indices in range; this
  // layer takes no quads.
  bool isValid() const;
  PxBoundedData points;
  PxBoundedData invMasses;
  PxBoundedData triangles;
  PxBoundedData quads;
  PxU32 flags = 0;  // PxMeshFlag::e16_BIT_INDICES
};

// The cloth's rest shape: its particles' edges and their rest lengths.
class PxClothFabric : public PxRefCounted {
 public:
  PxU32 getNbParticles() const { return m_nb_particles; }
  PxU32 getNbEdges() const { return PxU32(m_edges.size() / 2); }

  // [Internal]
  static PxClothFabric* cook(const PxClothMeshDesc& desc);
  const std::vector<PxU32>& edges() const { return m_edges; }
  const std::vector<PxU32>& triangles() const { return m_triangles; }
  const std::vector<PxReal>& restLengths() const { return m_rest_lengths; }

 private:
  PxClothFabric() = default;
  PxU32 m_nb_particles = 0;
  std::vector<PxU32> m_edges;  // pairs
  std::vector<PxReal> m_rest_lengths;
  std::vector<PxU32> m_triangles;
};

// Null (reported) for a description that is not valid. The gravity
// direction and the tether kind are accepted for the SDK's signature: the
// cloth finds its tethers along the fabric's edges whichever is asked.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

struct PxClothParticle {
  PxVec3 pos;
  PxReal invWeight = 0;
  PxClothParticle() = default;
  PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
};

struct PxClothParticleMotionConstraint {
  PxVec3 pos;
  PxReal radius = 0;
};

struct PxClothCollisionPlane {
  PxVec3 normal;
  PxReal distance = 0;
  PxClothCollisionPlane() = default;
  PxClothCollisionPlane(const PxVec3& n, PxReal d) : normal(n), distance(d) {}
};

struct PxClothFlag {
  enum Enum { eGPU = 1, eSWEPT_CONTACT = 2, eSCENE_COLLISION = 4 };
};

struct PxClothFabricPhaseType {
  enum Enum { eINVALID = 0, eVERTICAL = 1, eHORIZONTAL = 2, eBENDING = 3, eSHEARING = 4 };
};

struct PxClothStretchConfig {
  PxReal stiffness = 1, stiffnessMultiplier = 1, compressionLimit = 1, stretchLimit = 1;
};

struct PxClothTetherConfig {
  PxReal stiffness = 1, stretchLimit = 1;
  PxClothTetherConfig() = default;
  PxClothTetherConfig(PxReal s, PxReal limit) : stiffness(s), stretchLimit(limit) {}
};

struct PxClothMotionConstraintConfig {
  PxReal scale = 1, bias = 0, stiffness = 1;
};

struct PxDataAccessFlag {
  enum Enum { eREADABLE = 1, eWRITABLE = 2 };
};

// The particles of a locked cloth; unlock before the next step.
class PxClothParticleData {
 public:
  PxClothParticle* particles = nullptr;
  PxClothParticle* previousParticles = nullptr;
  void unlock();

 private:
  friend class PxCloth;
  class PxCloth* m_cloth = nullptr;
};

class PxCloth : public PxSimulatedActor {
 public:
  PxActorType::Enum getType() const override { return PxActorType::eCLOTH; }
  PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::eCLOTH; }

  PxU32 getNbParticles() const { return m_nb_particles; }
  // Null while already locked. Written particles reach the simulation at
  // unlock when locked writable.
  PxClothParticleData* lockParticleData(PxDataAccessFlag::Enum flags = PxDataAccessFlag::eREADABLE);
  // Both arrays hold getNbParticles() particles; previous may be null.
  void setParticles(const PxClothParticle* current, const PxClothParticle* previous);
  // One per particle, or null to drop them.
  void setMotionConstraints(const PxClothParticleMotionConstraint* constraints);
  PxU32 getNbMotionConstraints() const { return PxU32(m_motion.size()); }
  void setMotionConstraintConfig(const PxClothMotionConstraintConfig& config);
  void setTetherConfig(const PxClothTetherConfig& config);
  void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config);
  PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const;

  void setClothFlag(PxClothFlag::Enum flag, bool value);
  PxU32 getClothFlags() const { return m_flags; }
  // Up to 32 planes; a plane acts once a convex names it in its mask.
  void addCollisionPlane(const PxClothCollisionPlane& plane);
  void addCollisionConvex(PxU32 mask);
  PxU32 getNbCollisionPlanes() const { return PxU32(m_planes.size()); }
  PxU32 getNbCollisionConvexes() const { return PxU32(m_convexes.size()); }

  void setExternalAcceleration(const PxVec3& acceleration);
  PxVec3 getExternalAcceleration() const { return m_external_acceleration; }
  // Fraction of velocity lost per second on each axis, in [0, 1].
  void setDampingCoefficient(const PxVec3& damping);
  PxVec3 getDampingCoefficient() const { return m_damping; }
  // Kept for the SDK's callers: they shape contacts and moving frames,
  // which this layer's cloth does not have.
  void setFrictionCoefficient(PxReal value);
  PxReal getFrictionCoefficient() const { return m_friction; }
  void setDragCoefficient(PxReal value);
  PxReal getDragCoefficient() const { return m_drag; }
  void setCollisionMassScale(PxReal value);
  PxReal getCollisionMassScale() const { return m_collision_mass_scale; }
  void setInertiaScale(PxReal value);
  PxReal getInertiaScale() const { return m_inertia_scale; }
  // Solver iterations per second (at least one per step).
  void setSolverFrequency(PxReal frequency);
  PxReal getSolverFrequency() const { return m_solver_frequency; }
  // Stiffnesses are the share of the error closed in 1/frequency seconds,
  // whatever the solver frequency.
  void setStiffnessFrequency(PxReal frequency);
  PxReal getStiffnessFrequency() const { return m_stiffness_frequency; }
  PxTransform getGlobalPose() const { return m_pose; }

  // [Internal]
  static PxCloth* create(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxU32 flags);
  void simulateStep(PxReal dt, const PxVec3& gravity, const btCollisionWorld& world,
                    layer::WorkerPool* workers) override;
  void unlockParticleData();

 private:
  PxCloth() = default;
  ~PxCloth() override;
  void buildSoftBody(const PxClothParticle* particles);
  void findTethers();
  void copyParticlesOut();
  void writeParticles(const PxClothParticle* current, const PxClothParticle* previous);
  // The layer's own constraints, after Bullet's solve: tethers, motion
  // spheres and collision planes, each moving positions and velocities.
  void applyTethers(PxReal dt);
  void applyMotionConstraints(PxReal dt);
  void applyCollisionPlanes();
  void applyStretchStiffness(PxReal iterationTime);
  // Bullet's per-link constants from the stiffness and the particles'
  // weights; the rest lengths stay the fabric's.
  void refreshLinkConstants();
  bool reportInvalid(bool ok, const char* what) const;

  PxTransform m_pose;
  PxClothFabric* m_fabric = nullptr;  // one reference held
  PxU32 m_nb_particles = 0;
  btSoftBodyWorldInfo* m_world_info = nullptr;
  btSoftBody* m_body = nullptr;
  PxU32 m_flags = 0;
  std::vector<PxClothParticle> m_particles, m_previous;  // what lockParticleData hands out
  PxClothParticleData m_data;
  bool m_locked = false;
  PxU32 m_lock_flags = 0;
  std::vector<PxClothParticleMotionConstraint> m_motion;
  PxClothMotionConstraintConfig m_motion_config;
  std::vector<PxI32> m_tether_anchor;  // per particle: the fixed particle it hangs from, or -1
  std::vector<PxReal> m_tether_length;
  PxClothTetherConfig m_tether_config;
  PxClothStretchConfig m_stretch[5];
  std::vector<PxClothCollisionPlane> m_planes;
  std::vector<PxU32> m_convexes;
  PxVec3 m_external_acceleration;
  PxVec3 m_damping;
  PxReal m_friction = 0, m_drag = 0, m_collision_mass_scale = 0, m_inertia_scale = 1;
  PxReal m_solver_frequency = 60;
  PxReal m_stiffness_frequency = 10;
};

// Smooth vertex normals: each vertex gets the normalised sum of its
// triangles' area-weighted normals. Indices are 32-bit (dFaces) or 16-bit
// (wFaces); false when both or neither are given or an index is out of
// range.
bool PxBuildSmoothNormals(PxU32 nbTris, PxU32 nbVerts, const PxVec3* verts, const PxU32* dFaces,
                          const PxU16* wFaces, PxVec3* normals, bool flip);

}  // namespace physx

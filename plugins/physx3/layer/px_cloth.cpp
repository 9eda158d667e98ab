/*
 * Runs a cloth as a Bullet soft body whose nodes are the fabric's particles, in index order, and
 * whose links are the fabric's edges at their fabric rest lengths. Creation checks the pose and
 * particles, builds the body, finds each free particle's tether to a fixed particle and fills the
 * particle arrays handed out to callers. Each simulateStep turns the settings into Bullet's
 * per-step and per-iteration values and runs Bullet's predict, solve and integrate. It then
 * applies tethers, motion constraints and collision convexes in that order, and copies the
 * particles out. Setters store a value only when it passes reportInvalid. While the particles are
 * locked, steps and setParticles are refused, and a writable unlock writes the caller's arrays
 * back into the body.
 */
#include "px_cloth.h"

#include "px_physics.h"

#include <BulletSoftBody/btSoftBody.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <queue>

namespace physx {

namespace {

// Zero inverse weight marks a fixed particle; a negative one is refused.
bool finite(const PxClothParticle& p) { return p.pos.isFinite() && std::isfinite(p.invWeight) && p.invWeight >= 0; }

// A NaN fails the first test, so it never reaches the range checks.
bool inUnitRange(PxReal value) { return std::isfinite(value) && value >= 0 && value <= 1; }

// Inverse weight 0 gives mass 0, which makes the node fixed; inverse weight 0.5 gives mass 2.
btScalar massOf(PxReal invWeight) { return invWeight > 0 ? 1 / invWeight : 0; }

// The share of velocity a step of dt loses when a share d of it is lost
// per second: Bullet takes its damping per step.
btScalar dampingPerStep(PxReal d, PxReal dt) { return d >= 1 ? 1 : 1 - std::pow(1 - d, dt); }

// Plane indices are bits of a 32-bit convex mask, so a 33rd plane could not be named.
constexpr PxU32 kMaxCollisionPlanes = 32;

}  // namespace

// --- creation -----------------------------------------------------------------

PxCloth* PxCloth::create(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxU32 flags) {
  // The array must hold fabric.getNbParticles() entries; only null is caught here.
  if (!pose.isValid() || !particles) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createCloth: needs a valid pose and the particles");
    return nullptr;
  }
  // Every particle is checked before anything is allocated or the fabric's reference is taken.
  for (PxU32 i = 0; i < fabric.getNbParticles(); ++i) {
    if (!finite(particles[i])) {
      PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createCloth: particle %u is not finite", i);
      return nullptr;
    }
  }
  PxCloth* cloth = new PxCloth();
  if (!cloth) return nullptr;
  cloth->m_pose = pose;
  cloth->m_flags = flags;
  cloth->m_fabric = &fabric;
  // The reference is given back in the destructor.
  fabric.acquireReference();
  cloth->m_nb_particles = fabric.getNbParticles();
  cloth->buildSoftBody(particles);
  return cloth;
}

void PxCloth::buildSoftBody(const PxClothParticle* particles) {
  std::vector<btVector3> x(m_nb_particles);
  std::vector<btScalar> m(m_nb_particles);
  for (PxU32 i = 0; i < m_nb_particles; ++i) {
    x[i] = toBt(particles[i].pos);
    m[i] = massOf(particles[i].invWeight);
  }
  m_world_info = new btSoftBodyWorldInfo();
  m_body = new btSoftBody(m_world_info, int(m_nb_particles), x.data(), m.data());
  const std::vector<PxU32>& edges = m_fabric->edges();
  // Edge e joins edges[2e] and edges[2e+1]; the count comes from restLengths, so edges must be
  // twice as long.
  for (size_t e = 0; e < m_fabric->restLengths().size(); ++e) {
    m_body->appendLink(int(edges[2 * e]), int(edges[2 * e + 1]));
    btSoftBody::Link& link = m_body->m_links[m_body->m_links.size() - 1];
    // The rest length comes from the fabric, not from the node distances; m_c1 is its square.
    link.m_rl = m_fabric->restLengths()[e];
    link.m_c1 = link.m_rl * link.m_rl;
  }
  // Must follow the links, as it reads each link's end masses.
  refreshLinkConstants();
  findTethers();
  copyParticlesOut();
}

PxCloth::~PxCloth() {
  // The body goes before the world info it points to.
  delete m_body;
  delete m_world_info;
  if (m_fabric) m_fabric->release();
}

PxCloth* PxPhysics::createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
                                PxU32 flags) {
  return PxCloth::create(pose, fabric, particles, flags);
}

// Each free particle hangs from the fixed particle nearest along the
// fabric's edges; the tether keeps it within that path's length.
void PxCloth::findTethers() {
  // An anchor of -1 means that no fixed particle is reachable, and such a particle is never
  // tethered.
  m_tether_anchor.assign(m_nb_particles, -1);
  m_tether_length.assign(m_nb_particles, 0);
  std::vector<std::vector<std::pair<PxU32, PxReal>>> neighbours(m_nb_particles);
  const std::vector<PxU32>& edges = m_fabric->edges();
  for (size_t e = 0; e < m_fabric->restLengths().size(); ++e) {
    PxU32 a = edges[2 * e], b = edges[2 * e + 1];
    neighbours[a].emplace_back(b, m_fabric->restLengths()[e]);
    neighbours[b].emplace_back(a, m_fabric->restLengths()[e]);
  }
  typedef std::pair<PxReal, PxU32> Item;
  // A min-heap on path length: a shortest-path search started from all fixed particles at once.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  std::vector<PxReal> best(m_nb_particles, FLT_MAX);
  for (PxU32 i = 0; i < m_nb_particles; ++i) {
    // Only nodes with zero inverse mass seed the search, each as its own anchor at distance 0.
    if (m_body->m_nodes[int(i)].m_im > 0) continue;
    best[i] = 0;
    m_tether_anchor[i] = PxI32(i);
    open.emplace(0.0f, i);
  }
  while (!open.empty()) {
    Item item = open.top();
    open.pop();
    // A stale entry, for a particle already reached by a shorter path, is skipped.
    if (item.first > best[item.second]) continue;
    for (const auto& next : neighbours[item.second]) {
      // With particle 0 fixed and edges 0-2 of length 4, 0-1 of 1 and 1-2 of 2, particle 2 first
      // gets 4 and then 3 through particle 1, keeping anchor 0.
      PxReal length = item.first + next.second;
      if (length >= best[next.first]) continue;
      best[next.first] = length;
      m_tether_anchor[next.first] = m_tether_anchor[item.second];
      m_tether_length[next.first] = length;
      open.emplace(length, next.first);
    }
  }
}

// --- particles ----------------------------------------------------------------

void PxCloth::copyParticlesOut() {
  // At an unchanged size the vectors keep their storage, so the pointers from lockParticleData
  // stay on them.
  m_particles.resize(m_nb_particles);
  m_previous.resize(m_nb_particles);
  for (PxU32 i = 0; i < m_nb_particles; ++i) {
    const btSoftBody::Node& node = m_body->m_nodes[int(i)];
    m_particles[i] = PxClothParticle(toPx(node.m_x), node.m_im);
    // Bullet's m_q, the node's previous position, becomes the previous particle.
    m_previous[i] = PxClothParticle(toPx(node.m_q), node.m_im);
  }
}

// Particles set from outside start at rest.
void PxCloth::writeParticles(const PxClothParticle* current, const PxClothParticle* previous) {
  for (PxU32 i = 0; i < m_nb_particles; ++i) {
    btSoftBody::Node& node = m_body->m_nodes[int(i)];
    node.m_x = toBt(current[i].pos);
    // Without a previous array, the previous position equals the current one, so no motion is
    // implied.
    node.m_q = previous ? toBt(previous[i].pos) : node.m_x;
    node.m_v.setZero();
    node.m_f.setZero();
    // The inverse weight can fix or free a particle here, which is why link constants and tethers
    // are rebuilt after.
    node.m_im = current[i].invWeight;
  }
  refreshLinkConstants();
  findTethers();
  copyParticlesOut();
}

void PxCloth::setParticles(const PxClothParticle* current, const PxClothParticle* previous) {
  bool ok = current != nullptr;
  // The loop stops at the first bad particle; previous particles are checked only when given.
  for (PxU32 i = 0; ok && i < m_nb_particles; ++i) ok = finite(current[i]) && (!previous || finite(previous[i]));
  if (reportInvalid(ok && !m_locked, "PxCloth::setParticles: finite particles, cloth not locked"))
    writeParticles(current, previous);
}

PxClothParticleData* PxCloth::lockParticleData(PxDataAccessFlag::Enum flags) {
  if (m_locked) {
    PX_REPORT(eINVALID_OPERATION, "PxCloth::lockParticleData: already locked");
    return nullptr;
  }
  // The caller gets the cloth's copies, not Bullet's nodes: writes reach the simulation only on
  // unlock.
  m_locked = true;
  m_lock_flags = flags;
  m_data.particles = m_particles.data();
  m_data.previousParticles = m_previous.data();
  m_data.m_cloth = this;
  return &m_data;
}

void PxClothParticleData::unlock() {
  // The block forwards to the cloth that handed it out.
  if (m_cloth) m_cloth->unlockParticleData();
}

void PxCloth::unlockParticleData() {
  // A second unlock does nothing.
  if (!m_locked) return;
  m_locked = false;
  // A read-only lock leaves the simulation untouched.
  if (!(m_lock_flags & PxDataAccessFlag::eWRITABLE)) return;
  bool ok = true;
  for (PxU32 i = 0; ok && i < m_nb_particles; ++i) ok = finite(m_particles[i]) && finite(m_previous[i]);
  // What was written is dropped whole: the handed-out arrays show the
  // simulation's particles again.
  if (!reportInvalid(ok, "PxCloth::unlockParticleData: written particles must be finite, inverse weights >= 0")) {
    copyParticlesOut();
    return;
  }
  // writeParticles ends by refilling m_particles and m_previous, so it reads from separate copies.
  std::vector<PxClothParticle> current(m_particles), previous(m_previous);
  writeParticles(current.data(), previous.data());
}

// --- settings -----------------------------------------------------------------

bool PxCloth::reportInvalid(bool ok, const char* what) const {
  // The "%s" keeps a percent sign in the message from being read as a format.
  if (!ok) PX_REPORT(eINVALID_PARAMETER, "%s", what);
  return ok;
}

void PxCloth::setMotionConstraints(const PxClothParticleMotionConstraint* constraints) {
  // Null removes every motion constraint.
  if (!constraints) {
    m_motion.clear();
    return;
  }
  // One constraint per particle; the first non-finite one rejects the whole set and keeps the old
  // one.
  for (PxU32 i = 0; i < m_nb_particles; ++i)
    if (!reportInvalid(constraints[i].pos.isFinite() && std::isfinite(constraints[i].radius),
                       "PxCloth::setMotionConstraints: constraints must be finite"))
      return;
  m_motion.assign(constraints, constraints + m_nb_particles);
}

void PxCloth::setMotionConstraintConfig(const PxClothMotionConstraintConfig& config) {
  // The bias may be negative; applyMotionConstraints clamps the radius at 0.
  if (reportInvalid(std::isfinite(config.scale) && config.scale >= 0 && std::isfinite(config.bias) &&
                        inUnitRange(config.stiffness),
                    "PxCloth::setMotionConstraintConfig: scale >= 0, stiffness in [0, 1]"))
    m_motion_config = config;
}

void PxCloth::setTetherConfig(const PxClothTetherConfig& config) {
  if (reportInvalid(inUnitRange(config.stiffness) && std::isfinite(config.stretchLimit) && config.stretchLimit >= 1,
                    "PxCloth::setTetherConfig: stiffness in [0, 1], stretch limit >= 1"))
    m_tether_config = config;
}

// NOTE: the fabric keeps all its edges in one set, driven by the
// vertical phase's stiffness; the other phases' settings are kept only.
void PxCloth::setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) {
  // Only types above eINVALID, up to eSHEARING, index m_stretch.
  if (!reportInvalid(type > PxClothFabricPhaseType::eINVALID && type <= PxClothFabricPhaseType::eSHEARING &&
                         inUnitRange(config.stiffness),
                     "PxCloth::setStretchConfig: a phase type, stiffness in [0, 1]"))
    return;
  m_stretch[type] = config;
}

PxClothStretchConfig PxCloth::getStretchConfig(PxClothFabricPhaseType::Enum type) const {
  // A type outside that range gets a default config rather than indexing past the array.
  if (type <= PxClothFabricPhaseType::eINVALID || type > PxClothFabricPhaseType::eSHEARING)
    return PxClothStretchConfig();
  return m_stretch[type];
}

void PxCloth::setClothFlag(PxClothFlag::Enum flag, bool value) {
  m_flags = value ? (m_flags | flag) : (m_flags & ~PxU32(flag));
}

void PxCloth::addCollisionPlane(const PxClothCollisionPlane& plane) {
  // The normal and distance are both divided by the length, so the plane value is a distance:
  // normal (0,2,0) with distance 4 becomes (0,1,0) with 2.
  PxReal length = plane.normal.magnitude();
  if (!reportInvalid(m_planes.size() < kMaxCollisionPlanes && plane.normal.isFinite() && length > 0 &&
                         std::isfinite(plane.distance),
                     "PxCloth::addCollisionPlane: at most 32 planes, each with a normal"))
    return;
  m_planes.emplace_back(plane.normal * (1 / length), plane.distance / length);
}

void PxCloth::addCollisionConvex(PxU32 mask) {
  // The bits of the planes added so far: with 3 planes, known is 0b111 and mask 0b1000 is refused.
  // Shifting 1u by 32 is undefined, hence the special case.
  PxU32 known = m_planes.size() >= 32 ? ~0u : (1u << m_planes.size()) - 1;
  if (reportInvalid(mask != 0 && (mask & ~known) == 0, "PxCloth::addCollisionConvex: the mask must name planes"))
    m_convexes.push_back(mask);
}

void PxCloth::setExternalAcceleration(const PxVec3& acceleration) {
  if (reportInvalid(acceleration.isFinite(), "PxCloth::setExternalAcceleration: must be finite"))
    m_external_acceleration = acceleration;
}

void PxCloth::setDampingCoefficient(const PxVec3& damping) {
  if (reportInvalid(inUnitRange(damping.x) && inUnitRange(damping.y) && inUnitRange(damping.z),
                    "PxCloth::setDampingCoefficient: each axis in [0, 1]"))
    m_damping = damping;
}

void PxCloth::setFrictionCoefficient(PxReal value) {
  if (reportInvalid(inUnitRange(value), "PxCloth::setFrictionCoefficient: in [0, 1]")) m_friction = value;
}

void PxCloth::setDragCoefficient(PxReal value) {
  if (reportInvalid(inUnitRange(value), "PxCloth::setDragCoefficient: in [0, 1]")) m_drag = value;
}

void PxCloth::setCollisionMassScale(PxReal value) {
  if (reportInvalid(std::isfinite(value) && value >= 0, "PxCloth::setCollisionMassScale: >= 0"))
    m_collision_mass_scale = value;
}

void PxCloth::setInertiaScale(PxReal value) {
  if (reportInvalid(inUnitRange(value), "PxCloth::setInertiaScale: in [0, 1]")) m_inertia_scale = value;
}

void PxCloth::setStiffnessFrequency(PxReal frequency) {
  if (reportInvalid(std::isfinite(frequency) && frequency > 0, "PxCloth::setStiffnessFrequency: > 0"))
    m_stiffness_frequency = frequency;
}

// Bullet's link stiffness is per iteration.
void PxCloth::applyStretchStiffness(PxReal iterationTime) {
  // Only the vertical phase's stiffness reaches Bullet.
  PxReal s = m_stretch[PxClothFabricPhaseType::eVERTICAL].stiffness;
  // Stiffness 0.5, frequency 240 and an iteration time of 1/120 give 1 - 0.5^2 = 0.75 per
  // iteration.
  btScalar per_iteration = s >= 1 ? 1 : 1 - std::pow(1 - s, m_stiffness_frequency * iterationTime);
  btSoftBody::Material* material = m_body->m_materials[0];
  // An unchanged stiffness skips the pass over every link.
  if (material->m_kLST == per_iteration) return;
  material->m_kLST = per_iteration;
  refreshLinkConstants();
}

// NOTE: not Bullet's own update of its constants, which also takes every
// link's current length as its rest length: the fabric's rest lengths are
// set once, at creation, and a stretched or crumpled cloth must keep
// pulling back to them. A link of stiffness 0 is left out of the solve.
void PxCloth::refreshLinkConstants() {
  btScalar stiffness = m_body->m_materials[0]->m_kLST;
  for (int i = 0; i < m_body->m_links.size(); ++i) {
    btSoftBody::Link& link = m_body->m_links[i];
    // A link whose two ends are both fixed also gets 0.
    link.m_c0 = stiffness > 0 ? (link.m_n[0]->m_im + link.m_n[1]->m_im) / stiffness : 0;
  }
  // This keeps Bullet from running its own update on the next solve.
  m_body->m_bUpdateRtCst = false;
}

void PxCloth::setSolverFrequency(PxReal frequency) {
  if (reportInvalid(std::isfinite(frequency) && frequency > 0, "PxCloth::setSolverFrequency: > 0"))
    m_solver_frequency = frequency;
}

// --- stepping -----------------------------------------------------------------

void PxCloth::simulateStep(PxReal dt, const PxVec3& gravity, const btCollisionWorld&, layer::WorkerPool*) {
  // A step would overwrite the arrays that the caller holds.
  if (m_locked) {
    PX_REPORT(eINVALID_OPERATION, "PxCloth: stepped while its particles are locked; the step is skipped");
    return;
  }
  // The external acceleration applies even with gravity off.
  PxVec3 acceleration = (gravityDisabled() ? PxVec3() : gravity) + m_external_acceleration;
  // The cloth moves in its own frame.
  m_world_info->m_gravity = quatRotate(toBt(m_pose.q).inverse(), toBt(acceleration));
  // At least one iteration: frequency 250 and dt 1/60 give ceil(4.17) = 5.
  int iterations = std::max(1, int(std::ceil(m_solver_frequency * dt)));
  m_body->m_cfg.piterations = iterations;
  applyStretchStiffness(dt / iterations);
  // Bullet has one damping value, so the three axes are averaged.
  m_body->m_cfg.kDP = dampingPerStep((m_damping.x + m_damping.y + m_damping.z) / 3, dt);
  m_body->predictMotion(dt);
  m_body->solveConstraints();
  m_body->integrateMotion();
  // Each correction sees the positions left by the one before; the planes come last so that
  // nothing moves a particle back inside a convex.
  applyTethers(dt);
  applyMotionConstraints(dt);
  applyCollisionPlanes();
  copyParticlesOut();
}

namespace {

// Moves a node by -correction and takes the move out of its velocity.
void pullBack(btSoftBody::Node& node, const btVector3& correction, PxReal dt) {
  // Removing correction/dt from the velocity keeps it matched to the move: 0.1 over dt 0.01 takes
  // 10 off.
  node.m_x -= correction;
  node.m_v -= correction / dt;
}

}  // namespace

void PxCloth::applyTethers(PxReal dt) {
  // Zero stiffness turns every tether off.
  if (m_tether_config.stiffness <= 0) return;
  for (PxU32 i = 0; i < m_nb_particles; ++i) {
    btSoftBody::Node& node = m_body->m_nodes[int(i)];
    PxI32 anchor = m_tether_anchor[i];
    // Fixed and unanchored particles are skipped.
    if (anchor < 0 || node.m_im <= 0) continue;
    btVector3 d = node.m_x - m_body->m_nodes[anchor].m_x;
    btScalar limit = m_tether_length[i] * m_tether_config.stretchLimit, length = d.length();
    // A path of 2 with a stretch limit of 1.1 gives a limit of 2.2; at distance 3, stiffness 1
    // pulls the particle back 0.8, and stiffness 0.5 pulls it back half that.
    if (length > limit) pullBack(node, d * ((1 - limit / length) * m_tether_config.stiffness), dt);
  }
}

void PxCloth::applyMotionConstraints(PxReal dt) {
  if (m_motion.empty()) return;
  for (PxU32 i = 0; i < m_nb_particles; ++i) {
    btSoftBody::Node& node = m_body->m_nodes[int(i)];
    if (node.m_im <= 0) continue;
    // A negative bias can push the radius below 0; the clamp then pulls the particle toward the
    // centre.
    btScalar radius = std::max(btScalar(0), m_motion[i].radius * m_motion_config.scale + m_motion_config.bias);
    btVector3 d = node.m_x - toBt(m_motion[i].pos);
    btScalar length = d.length();
    if (length > radius) pullBack(node, d * ((1 - radius / length) * m_motion_config.stiffness), dt);
  }
}

// A particle inside a convex (behind every one of its planes) leaves
// through the nearest plane and loses its speed into it.
void PxCloth::applyCollisionPlanes() {
  for (PxU32 mask : m_convexes) {
    for (PxU32 i = 0; i < m_nb_particles; ++i) {
      btSoftBody::Node& node = m_body->m_nodes[int(i)];
      if (node.m_im <= 0) continue;
      PxReal nearest = -FLT_MAX;
      const PxClothCollisionPlane* exit = nullptr;
      for (PxU32 p = 0; p < m_planes.size(); ++p) {
        if (!(mask & (1u << p))) continue;
        // A negative value lies behind the plane; the largest value marks the nearest way out.
        PxReal s = m_planes[p].normal.dot(toPx(node.m_x)) + m_planes[p].distance;
        if (s > nearest) {
          nearest = s;
          exit = &m_planes[p];
        }
      }
      // A value of 0 or more means the particle lies in front of some plane of the convex, so it
      // is outside. A mask that names no stored plane leaves exit null.
      if (!exit || nearest >= 0) continue;
      btVector3 n = toBt(exit->normal);
      // Moving by -n times the value puts the particle on the plane.
      node.m_x -= n * nearest;
      btScalar into = node.m_v.dot(n);
      // Only inward speed is removed; tangential and outward motion stay.
      if (into < 0) node.m_v -= n * into;
    }
  }
}

}  // namespace physx

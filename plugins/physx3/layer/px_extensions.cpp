/*
 * Gives the extension helpers for the layer's bodies, which read one shape through getShape. Mass
 * properties come from that shape's geometry: a sphere exactly, a box or triangle mesh as a box of
 * its local bounds. They are then moved to a chosen mass centre and set on the body. Plane
 * creation checks the plane, poses a static actor from the plane equation and gives it a plane
 * shape, releasing the actor if the shape cannot be made. The CPU dispatcher owns a worker pool
 * only with two or more workers.
 */
#include "px_extensions.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

namespace physx {

namespace {

struct MassShape {
  PxReal mass = 0;
  PxVec3 centre;   // the shape's own mass centre, actor frame
  PxVec3 inertia;  // about that centre
};

// A box of half size h and density: also the stand-in for meshes, whose
// bounds are taken as their volume.
MassShape boxMass(const PxVec3& centre, const PxVec3& h, PxReal density) {
  MassShape m;
  // The full sides are 2h, so the inertia m(a^2+b^2)/12 becomes (m/3)(h^2+h^2). For h=(1,1,1) at
  // density 1 the mass is 8 and each axis gets 16/3.
  m.mass = 8.0f * h.x * h.y * h.z * density;
  m.centre = centre;
  float k = m.mass * (4.0f / 12.0f);
  m.inertia = PxVec3(k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y));
  return m;
}

// A flat mesh (a floor, a paddle) has bounds without thickness: it counts
// as a slab a hundredth as thick as it is wide, so that it has a mass.
constexpr PxReal kFlatMeshThickness = 0.01f;

PxVec3 withThickness(const PxVec3& half) {
  // A flat mesh with half size (5,0,5) has least 0.05 and becomes (5,0.05,5), so it has a mass.
  PxReal least = kFlatMeshThickness * std::max(half.x, std::max(half.y, half.z));
  return PxVec3(std::max(half.x, least), std::max(half.y, least), std::max(half.z, least));
}

bool shapeMass(const PxShape& shape, PxReal density, MassShape& out) {
  PxSphereGeometry sphere;
  if (shape.getSphereGeometry(sphere)) {
    out.mass = (4.0f / 3.0f) * 3.14159265358979f * sphere.radius * sphere.radius * sphere.radius * density;
    out.centre = PxVec3();
    // A solid sphere's inertia is 2/5 m r^2 about every axis.
    float i = 0.4f * out.mass * sphere.radius * sphere.radius;
    out.inertia = PxVec3(i, i, i);
    return true;
  }
  if (shape.getGeometryType() == PxGeometryType::eBOX || shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH) {
    PxVec3 centre, half;
    shape.localBounds(centre, half);
    if (shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH) half = withThickness(half);
    out = boxMass(centre, half, density);
    // Bounds with a zero extent still give zero mass, and the shape then counts as having no
    // volume.
    return out.mass > 0;
  }
  // Geometries other than sphere, box and triangle mesh, such as planes, have no mass here.
  return false;
}

}  // namespace

// The extensions keep no state of their own here.
bool PxInitExtensions(PxPhysics&) { return true; }

void PxCloseExtensions() {}

PxRigidStatic* PxCreatePlane(PxPhysics& physics, const PxPlane& plane, PxMaterial& material) {
  float length = plane.n.magnitude();
  if (!plane.n.isFinite() || !std::isfinite(plane.d) || length < 1e-6f) {
    PX_REPORT(eINVALID_PARAMETER, "PxCreatePlane: the plane needs a finite, non-zero normal");
    return nullptr;
  }
  PxRigidStatic* actor = physics.createRigidStatic(PxTransformFromPlaneEquation(plane));
  if (!actor) return nullptr;
  if (!actor->createShape(PxPlaneGeometry(), material)) {
    actor->release();
    return nullptr;
  }
  return actor;
}

bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose,
                                          bool includeNonSimShapes) {
  if (!std::isfinite(density) || density <= 0 || (massLocalPose && !massLocalPose->isFinite())) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBodyExt::updateMassAndInertia: the density must be positive");
    return false;
  }
  PxShape* shape = body.getShape();
  MassShape m;
  // A shape counts only when it exists and is a simulation shape, unless includeNonSimShapes
  // admits the others.
  bool counted = shape && (includeNonSimShapes || (shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE));
  if (!counted || !shapeMass(*shape, density, m)) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBodyExt::updateMassAndInertia: no shape with a volume");
    return false;
  }
  // A mass centre put elsewhere carries the inertia with it (parallel axes).
  PxVec3 centre = massLocalPose ? *massLocalPose : m.centre;
  PxVec3 d = centre - m.centre;
  float d2 = d.dot(d);
  // By the parallel axis rule, each axis gains mass times the squared offset perpendicular to it:
  // an offset (0,2,0) with mass 1 adds (4,0,4).
  PxVec3 inertia = m.inertia + PxVec3(d2 - d.x * d.x, d2 - d.y * d.y, d2 - d.z * d.z) * m.mass;
  body.setMass(m.mass);
  body.setMassSpaceInertiaTensor(inertia);
  body.setCMassLocalPose(PxTransform(centre));
  return true;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode,
                                   bool wakeup) {
  if (!pos.isFinite()) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBodyExt::addForceAtPos: invalid position");
    return;
  }
  // The torque is taken about the body's world transform origin. A force (1,0,0) at 1 above that
  // origin gives torque (0,0,-1).
  PxVec3 centre = toPx(body.body()->getWorldTransform().getOrigin());
  body.addForce(force, mode, wakeup);
  body.addTorque((pos - centre).cross(force), mode, wakeup);
}

PxDefaultCpuDispatcher::PxDefaultCpuDispatcher(PxU32 workers) : m_workers(workers) {
  if (workers >= 2) m_pool = new layer::WorkerPool(workers);
}

PxDefaultCpuDispatcher::~PxDefaultCpuDispatcher() { delete m_pool; }

// Affinity masks are not used; only the thread count reaches the dispatcher.
PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 numThreads, PxU32*) {
  return new PxDefaultCpuDispatcher(numThreads);
}

PxVisualDebuggerConnection* PxVisualDebuggerExt::createConnection(PxVisualDebuggerConnectionManager*, const char*, int,
                                                                  unsigned int, PxU32) {
  // Always returns null, whatever host, port or flags are asked for.
  return nullptr;
}

}  // namespace physx

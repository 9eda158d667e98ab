// Steps the same scene (a ground plane and a grid of spheres and boxes
// dropped onto it) through the PhysX-shaped layer and straight in Bullet,
// and prints ms per step, the real-time factor at 60 steps per second and
// the layer's overhead.
#include "../physx_common/layer_session.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace physx;

namespace {

const float kDt = 1.0f / 60.0f;
const int kSteps = 300;        // 5 s: the pile falls, settles and mostly sleeps
const int kFallingSteps = 60;  // the first second: every body awake and moving

struct Timing {
  double falling_ms = 0;  // per step over the first second
  double whole_ms = 0;    // per step over the whole run
  double release_ms = 0;  // releasing every actor (the layer only)
};

using bench::now_ms;

// Body i of n: on a square grid 1.2 m apart, in layers 1.2 m high.
void place(int i, int n, float& x, float& y, float& z) {
  int side = int(std::ceil(std::sqrt(double(n) / 4)));
  int layer = i / (side * side), k = i % (side * side);
  x = (k % side - side / 2) * 1.2f;
  z = (k / side - side / 2) * 1.2f;
  y = 1.0f + layer * 1.2f;
}

Timing run_layer(PxPhysics& physics, int n) {
  PxSceneDesc desc(physics.getTolerancesScale());
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.filterShader = PxDefaultSimulationFilterShader;
  desc.flags = PxSceneFlag::eENABLE_CCD | PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
  PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(4);
  desc.cpuDispatcher = dispatcher;
  PxScene* scene = physics.createScene(desc);
  PxMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.1f);
  PxRigidStatic* ground = PxCreatePlane(physics, PxPlane(0, 1, 0, 0), *material);
  scene->addActor(*ground);
  PxRigidDynamic** bodies = new PxRigidDynamic*[n];
  for (int i = 0; i < n; ++i) {
    float x, y, z;
    place(i, n, x, y, z);
    bodies[i] = physics.createRigidDynamic(PxTransform(PxVec3(x, y, z)));
    if (i % 2)
      bodies[i]->createShape(PxBoxGeometry(0.4f, 0.4f, 0.4f), *material);
    else
      bodies[i]->createShape(PxSphereGeometry(0.4f), *material);
    PxRigidBodyExt::updateMassAndInertia(*bodies[i], 1000.0f);
    scene->addActor(*bodies[i]);
  }
  void* scratch = _aligned_malloc(1 << 20, 16);
  Timing t;
  double start = now_ms();
  for (int s = 0; s < kSteps; ++s) {
    scene->simulate(kDt, nullptr, scratch, 1 << 20);
    scene->fetchResults(true);
    if (s + 1 == kFallingSteps) t.falling_ms = (now_ms() - start) / kFallingSteps;
  }
  t.whole_ms = (now_ms() - start) / kSteps;
  _aligned_free(scratch);
  start = now_ms();
  for (int i = 0; i < n; ++i) bodies[i]->release();
  t.release_ms = now_ms() - start;
  delete[] bodies;
  ground->release();
  scene->release();
  dispatcher->release();
  material->release();
  return t;
}

// The same scene as Bullet's own objects, with the settings the layer
// gives its worlds.
Timing run_bullet(int n) {
  btDefaultCollisionConfiguration configuration;
  configuration.setConvexConvexMultipointIterations();
  configuration.setPlaneConvexMultipointIterations();
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);
  world.getDispatchInfo().m_useContinuous = true;
  world.getSolverInfo().m_restitutionVelocityThreshold = 0.2f * 10.0f;
  btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
  btSphereShape sphere(0.4f);
  btBoxShape box(btVector3(0.4f, 0.4f, 0.4f));
  btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &plane));
  ground.setFriction(0.5f);
  ground.setRestitution(0.1f);
  world.addRigidBody(&ground);
  btRigidBody** bodies = new btRigidBody*[n];
  for (int i = 0; i < n; ++i) {
    float x, y, z;
    place(i, n, x, y, z);
    btCollisionShape* shape = (i % 2) ? static_cast<btCollisionShape*>(&box) : &sphere;
    btScalar mass = (i % 2) ? 0.8f * 0.8f * 0.8f * 1000 : 4.0f / 3 * 3.14159265f * 0.064f * 1000;
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(x, y, z));
    bodies[i] = new btRigidBody(info);
    bodies[i]->setSleepingThresholds(0.1f, 0.1f);
    bodies[i]->setDamping(0, 1 - std::exp(-0.05f));
    bodies[i]->setFriction(0.5f);
    bodies[i]->setRestitution(0.1f);
    world.addRigidBody(bodies[i]);
  }
  Timing t;
  double start = now_ms();
  for (int s = 0; s < kSteps; ++s) {
    world.stepSimulation(kDt, 0, kDt);
    if (s + 1 == kFallingSteps) t.falling_ms = (now_ms() - start) / kFallingSteps;
  }
  t.whole_ms = (now_ms() - start) / kSteps;
  for (int i = 0; i < n; ++i) {
    world.removeRigidBody(bodies[i]);
    delete bodies[i];
  }
  delete[] bodies;
  world.removeRigidBody(&ground);
  return t;
}

Timing faster(const Timing& a, const Timing& b) {
  Timing t;
  t.falling_ms = std::min(a.falling_ms, b.falling_ms);
  t.whole_ms = std::min(a.whole_ms, b.whole_ms);
  t.release_ms = std::min(a.release_ms, b.release_ms);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int largest = argc > 1 ? atoi(argv[1]) : 10000;
  bench::AlignedAllocator allocator;
  bench::PrintedErrors errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  PxTolerancesScale scale;
  PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, scale);
  gDeactivationTime = 0.4f;
  printf("physx_step: %d steps of 1/60 s per scene, spheres and boxes falling onto a plane\n", kSteps);
  printf("ms per step: first 1 s (all falling) and the whole 5 s; real-time factor = 16.7 ms / layer ms\n");
  printf("%7s | %9s %9s %8s %7s | %9s %9s %8s %7s | %10s\n", "bodies", "layer", "bullet", "overhead", "rt x",
         "layer", "bullet", "overhead", "rt x", "release ms");
  const int counts[] = {100, 300, 1000, 3000, 10000};
  for (int n : counts) {
    if (n > largest) break;
    // NOTE: raw Bullet runs with the layer's allocator hooks, so both sides
    // allocate alike. Each side runs twice, alternating, and keeps its
    // faster run: the machine is shared, and a busy moment should not count
    // against one side only.
    Timing layer = run_layer(*physics, n);
    Timing bullet = run_bullet(n);
    layer = faster(layer, run_layer(*physics, n));
    bullet = faster(bullet, run_bullet(n));
    printf("%7d | %9.3f %9.3f %7.1f%% %7.2f | %9.3f %9.3f %7.1f%% %7.2f | %10.1f\n", n, layer.falling_ms,
           bullet.falling_ms, 100.0 * (layer.falling_ms - bullet.falling_ms) / bullet.falling_ms,
           1000.0 * kDt / layer.falling_ms, layer.whole_ms, bullet.whole_ms,
           100.0 * (layer.whole_ms - bullet.whole_ms) / bullet.whole_ms, 1000.0 * kDt / layer.whole_ms,
           layer.release_ms);
    fflush(stdout);
  }
  physics->release();
  foundation->release();
  return 0;
}

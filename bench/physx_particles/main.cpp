// Particles dropped in a block onto a floor, stepped at 60 Hz through the
// layer: particle-steps per second for plain systems and fluids by size
// and worker threads, on a plane and on a triangle-mesh floor; then square
// cloths pinned along one edge: cloth vertices stepped per second.
#include "../physx_common/layer_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace physx;

namespace {

// kSteps steps of kDt make one simulated second per timing.
const float kDt = 1.0f / 60.0f;
const int kSteps = 60;

// Cooked bytes in memory, written then read back.
class ByteStream : public PxOutputStream, public PxInputData {
 public:
  // Always appends and reports the full count. It ignores pos, so writing never moves the read
  // cursor.
  PxU32 write(const void* src, PxU32 count) override {
    bytes.insert(bytes.end(), static_cast<const unsigned char*>(src), static_cast<const unsigned char*>(src) + count);
    return count;
  }
  PxU32 read(void* dest, PxU32 count) override {
    // Reads are clamped to what is left. With 100 bytes and pos at 90, a request for 32 copies 10
    // bytes and leaves pos at 100; further reads return 0.
    count = std::min<PxU32>(count, PxU32(bytes.size()) - pos);
    memcpy(dest, bytes.data() + pos, count);
    pos += count;
    return count;
  }
  PxU32 getLength() const override { return PxU32(bytes.size()); }
  // An offset past the end is clamped to the length.
  void seek(PxU32 offset) override { pos = std::min<PxU32>(offset, PxU32(bytes.size())); }
  PxU32 tell() const override { return pos; }
  std::vector<unsigned char> bytes;
  PxU32 pos = 0;
};

// What the particles land on.
enum class Floor { ePlane, eMesh };

// The mesh floor: 64 x 64 squares of 0.5 m (8192 triangles) about the
// origin, at height 0.
const int kFloorSquares = 64;
const float kFloorSquare = 0.5f;

PxActor* make_mesh_floor(PxPhysics& physics, PxCooking& cooking, PxMaterial& material) {
  const int n = kFloorSquares;
  // half is 64 × 0.5 / 2 = 16 m, so the vertices run from -16 to +16 on both x and z.
  const float half = n * kFloorSquare / 2;
  std::vector<float> points;
  std::vector<PxU32> triangles;
  // 65 × 65 vertices, stored row by row along z, with three floats each.
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) points.insert(points.end(), {x * kFloorSquare - half, 0.0f, z * kFloorSquare - half});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // a is the square's corner, b the next vertex along x, c the vertex one row further in z,
      // and d the diagonal corner. For z = 0 and x = 0 this gives 0, 1, 65 and 66.
      PxU32 a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      // Each square is split into two triangles, (a, c, b) and (b, c, d), giving 2 × 64 × 64 =
      // 8192.
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  PxTriangleMeshDesc desc;
  desc.points.count = PxU32(points.size() / 3);
  // 12 bytes is three floats, one vertex; the triangle stride below is three PxU32 indices.
  desc.points.stride = 12;
  desc.points.data = points.data();
  desc.triangles.count = PxU32(triangles.size() / 3);
  desc.triangles.stride = 12;
  desc.triangles.data = triangles.data();
  ByteStream cooked;
  cooking.cookTriangleMesh(desc, cooked);
  // Reads back from the same stream. pos is still 0 because the cooking writes did not move it, so
  // reading starts at the first cooked byte.
  PxTriangleMesh* mesh = physics.createTriangleMesh(cooked);
  PxRigidStatic* floor = physics.createRigidStatic(PxTransform());
  floor->createShape(PxTriangleMeshGeometry(mesh), material);
  mesh->release();
  return floor;
}

// A scene on the floor asked for, released with release_scene.
PxScene* make_scene(PxPhysics& physics, PxCooking& cooking, PxDefaultCpuDispatcher* dispatcher, PxMaterial& material,
                    Floor kind, PxActor*& floor) {
  PxSceneDesc desc(physics.getTolerancesScale());
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.filterShader = PxDefaultSimulationFilterShader;
  desc.cpuDispatcher = dispatcher;
  PxScene* scene = physics.createScene(desc);
  // floor goes back to the caller because release_scene needs it.
  floor = kind == Floor::eMesh ? make_mesh_floor(physics, cooking, material)
                               : PxCreatePlane(physics, PxPlane(0, 1, 0, 0), material);
  scene->addActor(*floor);
  return scene;
}

// Releases the scene's one actor left (the floor), the scene and its
// dispatcher.
void release_scene(PxScene* scene, PxDefaultCpuDispatcher* dispatcher, PxActor* floor) {
  // Released before its scene.
  floor->release();
  scene->release();
  dispatcher->release();
}

// Steps the scene and gives ms per step.
double time_steps(PxScene& scene, int steps) {
  double start = bench::now_ms();
  for (int s = 0; s < steps; ++s) {
    scene.simulate(kDt);
    // fetchResults(true) waits for the step to end, so each timed step is complete before the next
    // begins.
    scene.fetchResults(true);
  }
  return (bench::now_ms() - start) / steps;
}

struct ParticleRun {
  double ms_per_step;
  PxU32 threads;
};

ParticleRun run_particles(PxPhysics& physics, PxCooking& cooking, PxMaterial& material, PxU32 count, PxU32 threads,
                          bool fluid, Floor floor_kind = Floor::ePlane) {
  // Each run gets its own dispatcher with the requested number of worker threads; release_scene
  // frees it.
  PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(threads);
  PxActor* floor = nullptr;
  PxScene* scene = make_scene(physics, cooking, dispatcher, material, floor_kind, floor);
  PxParticleBase* ps = nullptr;
  if (fluid) {
    PxParticleFluid* f = physics.createParticleFluid(count);
    f->setRestParticleDistance(0.1f);
    f->setStiffness(50);
    f->setViscosity(20);
    f->setRestOffset(0.03f);
    ps = f;
  } else {
    ps = physics.createParticleSystem(count);
  }
  // A cube of particles 0.1 m apart, 1 m above the floor.
  int side = int(std::ceil(std::cbrt(double(count))));
  std::vector<PxU32> indices(count);
  std::vector<PxVec3> positions(count);
  for (PxU32 i = 0; i < count; ++i) {
    indices[i] = i;
    // x varies fastest, then z, then the height layer.
    positions[i] = PxVec3((i % side) * 0.1f, 1 + (i / side / side) * 0.1f, (i / side % side) * 0.1f);
  }
  PxParticleCreationData data;
  data.numParticles = count;
  data.indexBuffer = PxStrideIterator<const PxU32>(indices.data());
  data.positionBuffer = PxStrideIterator<const PxVec3>(positions.data());
  ps->createParticles(data);
  scene->addActor(*ps);
  time_steps(*scene, 5);  // settle the allocations
  // The thread count is the one reported after the last timed step.
  ParticleRun run{time_steps(*scene, kSteps), ps->lastStepThreads()};
  // The particles go first, so the floor is the one actor left when release_scene runs.
  ps->release();
  release_scene(scene, dispatcher, floor);
  return run;
}

double run_cloth(PxPhysics& physics, PxCooking& cooking, PxMaterial& material, int n) {
  // Cloth always runs on one worker thread.
  PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(1);
  PxActor* floor = nullptr;
  PxScene* scene = make_scene(physics, cooking, dispatcher, material, Floor::ePlane, floor);
  std::vector<float> points;
  std::vector<PxU32> triangles;
  std::vector<PxClothParticle> particles;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      points.insert(points.end(), {x * 0.05f, 2.0f, z * 0.05f});
      // Row z = 0 gets inverse weight 0, which pins that edge; every other vertex has weight 1.
      particles.emplace_back(PxVec3(x * 0.05f, 2.0f, z * 0.05f), z == 0 ? 0.0f : 1.0f);
    }
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      // Same split as the floor, but rows hold n vertices rather than n + 1. For n = 16 and z = 0,
      // x = 0 this gives 0, 1, 16 and 17.
      PxU32 a = z * n + x, b = a + 1, c = a + n, d = c + 1;
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  PxClothMeshDesc desc;
  desc.points.count = PxU32(n * n);
  desc.points.stride = 12;
  desc.points.data = points.data();
  desc.triangles.count = PxU32(triangles.size() / 3);
  desc.triangles.stride = 12;
  desc.triangles.data = triangles.data();
  // The vector passed is the downward direction the fabric is built against.
  PxClothFabric* fabric = PxClothFabricCreate(physics, desc, PxVec3(0, -1, 0));
  PxCloth* cloth = physics.createCloth(PxTransform(), *fabric, particles.data(), 0);
  fabric->release();
  // 240 Hz against 60 Hz steps gives 4 solver iterations per step, as the table heading states.
  cloth->setSolverFrequency(240);
  scene->addActor(*cloth);
  // Unlike the particle runs, no settling steps come before the timing.
  double ms = time_steps(*scene, kSteps);
  cloth->release();
  release_scene(scene, dispatcher, floor);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  // The default is 65536. A non-numeric argument gives 0, which leaves both particle tables
  // without rows.
  PxU32 largest = argc > 1 ? PxU32(atoi(argv[1])) : 65536;
  bench::AlignedAllocator allocator;
  bench::PrintedErrors errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  PxTolerancesScale scale;
  PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, scale);
  PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(scale));
  PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0.1f);

  printf("physx_particles: %d steps of 1/60 s; particle-steps per second (millions), threads used in brackets\n",
         kSteps);
  printf("%9s | %-29s | %-29s\n", "particles", "system: 1, 2, 4 threads", "fluid: 1, 2, 4 threads");
  // count runs 1024, 4096, 16384, 65536, growing by 4 each row while it stays within largest.
  for (PxU32 count = 1024; count <= largest; count *= 4) {
    printf("%9u |", count);
    for (bool fluid : {false, true}) {
      for (PxU32 threads : {1u, 2u, 4u}) {
        ParticleRun run = run_particles(*physics, *cooking, *material, count, threads, fluid);
        // count / ms / 1000 is millions of particle-steps per second. For example, 1024 particles
        // at 0.5 ms per step gives 2.05.
        printf(" %6.2f [%u]", count / run.ms_per_step / 1000.0, run.threads);
      }
      printf(" |");
    }
    printf("\n");
    fflush(stdout);
  }
  printf("\non a triangle-mesh floor (%d triangles) against the plane, 4 threads: particle-steps per second "
         "(millions) and the mesh's cost\n", 2 * kFloorSquares * kFloorSquares);
  printf("%9s | %-31s | %-31s\n", "particles", "system: plane, mesh, cost", "fluid: plane, mesh, cost");
  for (PxU32 count = 1024; count <= largest; count *= 4) {
    printf("%9u |", count);
    for (bool fluid : {false, true}) {
      double plane = run_particles(*physics, *cooking, *material, count, 4, fluid).ms_per_step;
      double mesh = run_particles(*physics, *cooking, *material, count, 4, fluid, Floor::eMesh).ms_per_step;
      // The cost is the mesh's extra time relative to the plane. For example, 1.0 ms on the plane
      // and 1.3 ms on the mesh prints +30%.
      printf(" %8.2f %8.2f %+8.0f%% |", count / plane / 1000.0, count / mesh / 1000.0, 100.0 * (mesh - plane) / plane);
    }
    printf("\n");
    fflush(stdout);
  }
  printf("\ncloth pinned along one edge, solver at 240 Hz (4 iterations a step), one thread\n");
  printf("%9s | %12s | %18s\n", "vertices", "ms per step", "vertices/s (M)");
  for (int n : {16, 32, 64, 128}) {
    double ms = run_cloth(*physics, *cooking, *material, n);
    // Vertices stepped per second in millions, worked the same way as the particle figures.
    printf("%9d | %12.3f | %18.2f\n", n * n, ms, n * n / ms / 1000.0);
    fflush(stdout);
  }
  // Released in reverse order of creation, with the foundation last.
  material->release();
  cooking->release();
  physics->release();
  foundation->release();
  return 0;
}

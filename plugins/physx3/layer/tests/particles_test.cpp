/*
 * Tests particle systems and the layer's worker pool. The Particles fixture adds each system to
 * the fixture scene and records it in actors alongside the fixture's other actors. Its create
 * helper passes an index list and a position list straight to createParticles and returns the
 * success flag. The tests cover refused creation batches, read-data locking and the valid-slot
 * bitmap, gravity integration, resting on box, sphere and mesh shapes, and whether parallelFor
 * visits each index exactly once.
 */
#include "counting_callbacks.h"

#include "px_parallel.h"

#include <atomic>

using namespace physx;

namespace {

class Particles : public pxtest::LayerTest {
 protected:
  PxParticleSystem* system(PxU32 max) {
    PxParticleSystem* ps = physics->createParticleSystem(max);
    scene->addActor(*ps);
    actors.push_back(ps);
    return ps;
  }
  // numParticles comes from indices, so positions must hold at least as many entries.
  static bool create(PxParticleBase* ps, const std::vector<PxU32>& indices, const std::vector<PxVec3>& positions) {
    PxParticleCreationData data;
    data.numParticles = PxU32(indices.size());
    data.indexBuffer = PxStrideIterator<const PxU32>(indices.data());
    data.positionBuffer = PxStrideIterator<const PxVec3>(positions.data());
    return ps->createParticles(data);
  }
};

}  // namespace

TEST_F(Particles, CreationIsAllOrNothing) {
  PxParticleSystem* ps = system(4);
  struct Batch {
    std::vector<PxU32> indices;
    const char* why;
  } refused[] = {{{0, 4}, "index out of range"}, {{1, 1}, "index twice"}, {{0, 1, 2, 3, 0}, "more than the slots"}};
  // Each batch is refused as a whole on a system of 4 slots; afterwards no particle exists and no
  // slot is valid, so part of a batch never lands.
  for (const Batch& b : refused) {
    EXPECT_FALSE(create(ps, b.indices, std::vector<PxVec3>(b.indices.size()))) << b.why;
    EXPECT_EQ(ps->getNbParticles(), 0u) << b.why;
    for (PxU32 i = 0; i < 4; ++i) EXPECT_FALSE(ps->isParticleValid(i)) << b.why;
  }
  // A NaN position is refused as well.
  EXPECT_FALSE(create(ps, {0}, {PxVec3(NAN, 0, 0)}));
  // Slots 3 and 1 are filled, so the bitmap is 0b1010 and the valid range runs to 4, one past the
  // highest used slot.
  EXPECT_TRUE(create(ps, {3, 1}, {PxVec3(3, 0, 0), PxVec3(1, 0, 0)}));
  EXPECT_FALSE(create(ps, {1}, {PxVec3()})) << "in use";

  PxParticleReadData* read = ps->lockParticleReadData();
  ASSERT_NE(read, nullptr);
  // A second lock while the first is held returns null.
  EXPECT_EQ(ps->lockParticleReadData(), nullptr) << "locked once";
  EXPECT_EQ(read->numValidParticles, 2u);
  EXPECT_EQ(read->validParticleRange, 4u);
  EXPECT_EQ(read->validParticleBitmap[0], 0b1010u);
  EXPECT_FLOAT_EQ(read->positionBuffer[3].x, 3.0f);
  read->unlock();

  // Slot 3 goes along with index 9, which lies past the 4 slots; slot 1 remains, so the range
  // shrinks to 2 and one particle is valid.
  PxU32 gone[] = {3, 9};
  ps->releaseParticles(2, PxStrideIterator<const PxU32>(gone));
  read = ps->lockParticleReadData();
  EXPECT_EQ(read->validParticleRange, 2u);
  EXPECT_EQ(read->numValidParticles, 1u);
  read->unlock();
}

TEST_F(Particles, GravityMovesParticlesAsItMovesBodies) {
  PxParticleSystem* ps = system(1);
  ps->setDamping(0);
  ASSERT_TRUE(create(ps, {0}, {PxVec3(0, 10, 0)}));
  // Ten steps of 0.01 s drop the particle by g dt^2 (1 + 2 + ... + 10) = 9.81 × 0.0001 × 55 ≈
  // 0.054; damping is 0 so nothing else slows it.
  step(10);
  PxParticleReadData* read = ps->lockParticleReadData();
  // Velocity first, then position, each step.
  EXPECT_NEAR(read->positionBuffer[0].y, 10 - 9.81f * 0.01f * 0.01f * 55, 1e-4f);
  read->unlock();
  ps->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
  PxVec3 before = ps->lockParticleReadData()->positionBuffer[0];
  ps->unlockParticleReadData();
  // Zeroing the velocity matters: without it the speed gained while falling would keep moving the
  // particle with gravity off.
  ps->setVelocities(1, PxStrideIterator<const PxU32>(std::vector<PxU32>{0}.data()),
                    PxStrideIterator<const PxVec3>(std::vector<PxVec3>{PxVec3()}.data()));
  step(5);
  EXPECT_FLOAT_EQ(ps->lockParticleReadData()->positionBuffer[0].y, before.y);
  ps->unlockParticleReadData();
}

TEST_F(Particles, ParticlesRestOnBoxesAndSpheres) {
  PxRigidDynamic* box = addBox(PxVec3(1, 1, 1), PxVec3(0, 0, 0));
  box->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  PxRigidDynamic* ball = addSphere(1, PxVec3(5, 0, 0));
  ball->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  PxParticleSystem* ps = system(2);
  ps->setRestOffset(0.01f);
  // One particle falls onto the top face of the box, whose half extent is 1, and the other onto
  // the ball of radius 1; each settles at height 1 plus the rest offset of 0.01.
  ASSERT_TRUE(create(ps, {0, 1}, {PxVec3(0.3f, 3, 0.2f), PxVec3(5, 3, 0)}));
  step(200);
  PxParticleReadData* read = ps->lockParticleReadData();
  EXPECT_NEAR(read->positionBuffer[0].y, 1.01f, 1e-3f);
  EXPECT_NEAR(read->positionBuffer[1].y, 1.01f, 1e-3f);
  read->unlock();
}

// A mesh floor at height 1, two triangles meeting along x = z: particles
// stay on their side of it, however fast they come, and one sliding over
// the seam between the triangles slides on.
TEST_F(Particles, ParticlesStayOnTheirSideOfATriangleMesh) {
  // The corners lie at y = 0 and the actor pose lifts them to 1; the diagonal from corner 0 to
  // corner 2 is the seam along x = z.
  PxTriangleMesh* mesh = cookMesh({-10, 0, -10, 10, 0, -10, 10, 0, 10, -10, 0, 10}, {0, 2, 1, 0, 3, 2});
  ASSERT_NE(mesh, nullptr);
  PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, 1, 0)));
  ASSERT_NE(floor->createShape(PxTriangleMeshGeometry(mesh), *material), nullptr);
  mesh->release();
  scene->addActor(*floor);
  actors.push_back(floor);
  PxParticleSystem* ps = system(3);
  ps->setRestOffset(0.01f);
  ps->setMaxMotionDistance(1.0f);
  ps->setRestitution(0);
  ps->setDynamicFriction(0);
  std::vector<PxU32> indices = {0, 1, 2};
  std::vector<PxVec3> velocities = {PxVec3(0, -100, 0), PxVec3(0, 100, 0), PxVec3(2, 0, 0)};
  // Particle 0 starts 1.5 above the floor and particle 1 starts 1.5 below it, each heading at it
  // at 100 m/s; particle 2 starts at rest height and slides in +x at 2 m/s.
  ASSERT_TRUE(create(ps, indices, {PxVec3(1, 2.5f, 2), PxVec3(-2, -0.5f, 3), PxVec3(-3, 1.01f, -2.5f)}));
  ps->setVelocities(3, PxStrideIterator<const PxU32>(indices.data()),
                    PxStrideIterator<const PxVec3>(velocities.data()));
  step(2);  // a metre a step: through the floor in the second
  PxParticleReadData* read = ps->lockParticleReadData();
  EXPECT_NEAR(read->positionBuffer[0].y, 1.01f, 1e-3f) << "from above";
  // From below, the particle keeps to the lower side: 1 minus the rest offset.
  EXPECT_NEAR(read->positionBuffer[1].y, 0.99f, 1e-3f) << "from below";
  read->unlock();
  step(100);
  read = ps->lockParticleReadData();
  EXPECT_NEAR(read->positionBuffer[0].y, 1.01f, 1e-3f) << "at rest";
  EXPECT_NEAR(read->positionBuffer[2].y, 1.01f, 1e-3f);
  // Particle 2 starts at x -3, z -2.5 and crosses x = z at x = -2.5; after 102 steps, or 1.02 s at
  // 2 m/s, it should be near -3 + 2.04.
  EXPECT_NEAR(read->positionBuffer[2].x, -3 + 2 * 1.02f, 0.02f) << "over the seam at x = -2.5";
  read->unlock();
}

TEST(WorkerPool, EveryIndexRunsExactlyOnce) {
  layer::WorkerPool pool(4);
  // The counts are empty, single, either side of 16384 and one large; hits counts visits per
  // index, and calls counts chunks, which must equal workerThreads for that count.
  for (PxU32 count : {0u, 1u, 16383u, 16384u, 100000u}) {
    std::vector<std::atomic<int>> hits(count);
    std::atomic<int> calls{0};
    layer::parallelFor(count, &pool, [&](PxU32 begin, PxU32 end) {
      ++calls;
      for (PxU32 i = begin; i < end; ++i) ++hits[i];
    });
    for (PxU32 i = 0; i < count; ++i) ASSERT_EQ(hits[i], 1) << count << " " << i;
    EXPECT_EQ(PxU32(calls), layer::workerThreads(count, &pool)) << count;
  }
  // Without a pool, even a large count runs as a single call.
  EXPECT_EQ(layer::workerThreads(100000, nullptr), 1u);
}

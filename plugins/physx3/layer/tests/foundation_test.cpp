/*
 * Tests the layer's entry points without the shared fixture. Each test builds its own counting
 * allocator and recording error callback, so it can create foundations, physics and cooking
 * objects directly. Refusals are checked through the returned null and through the text of the
 * reported message. The tests cover the single-foundation rule, a foundation that will not go
 * while blocks are still out, argument checks on physics and cooking creation, the scaled defaults
 * of a scene description, and the pose built from a plane equation.
 */
#include "counting_callbacks.h"

using namespace physx;
using pxtest::CountingAllocator;
using pxtest::RecordingErrors;

TEST(Foundation, RefusesAWrongVersionAndASecondFoundation) {
  CountingAllocator allocator;
  RecordingErrors errors;
  // A version other than PX_PHYSICS_VERSION gives null and reports a message containing "version";
  // no foundation is made, so a correct request can follow.
  EXPECT_EQ(PxCreateFoundation(0x03040000, allocator, errors), nullptr);
  EXPECT_TRUE(errors.saw("version"));
  PxFoundation* first = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  ASSERT_NE(first, nullptr);
  // While the first foundation lives, a second request is refused; only after the first is
  // released can one be made again.
  EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
  EXPECT_TRUE(errors.saw("already exists"));
  first->release();
  PxFoundation* again = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  ASSERT_NE(again, nullptr);
  again->release();
}

// Bullet's own blocks come from the user's allocator too, and the
// foundation stays until they are all back.
TEST(Foundation, EveryBlockGoesThroughTheAllocatorAndComesBack) {
  CountingAllocator allocator;
  RecordingErrors errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  ASSERT_NE(foundation, nullptr);
  PxTolerancesScale scale;
  PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, scale);
  ASSERT_NE(physics, nullptr);
  // A second physics on the same foundation is refused too, so the one above stays the only one.
  EXPECT_EQ(PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, scale), nullptr);
  // Counted before the scene, so the difference measures only what scene creation took through the
  // callback.
  long before_scene = allocator.live;
  PxSceneDesc desc(scale);
  desc.filterShader = PxDefaultSimulationFilterShader;
  PxScene* scene = physics->createScene(desc);
  ASSERT_NE(scene, nullptr);
  EXPECT_GT(allocator.live, before_scene + 5) << "the Bullet world was not allocated through the callback";

  foundation->release();  // refused: blocks are out
  EXPECT_TRUE(errors.saw("still allocated"));
  // The scene goes before the physics that made it; once both are gone every block is back, live
  // is zero and the second foundation release is accepted.
  scene->release();
  physics->release();
  EXPECT_EQ(allocator.live, 0);
  foundation->release();
  PxFoundation* again = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  ASSERT_NE(again, nullptr) << "the refused release must not have ended the foundation silently";
  again->release();
}

TEST(Foundation, PhysicsAndCookingRefuseBadArguments) {
  CountingAllocator allocator;
  RecordingErrors errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  ASSERT_NE(foundation, nullptr);
  PxTolerancesScale bad;
  // A zero length is refused by both physics and cooking, and a wrong version is refused even with
  // a default scale; none of the failed calls may leave a block allocated.
  bad.length = 0;
  EXPECT_EQ(PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, bad), nullptr);
  EXPECT_EQ(PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(bad)), nullptr);
  EXPECT_EQ(PxCreateBasePhysics(0x03020000, *foundation, PxTolerancesScale()), nullptr);
  // No CUDA behind this layer.
  EXPECT_EQ(PxCreateCudaContextManager(*foundation, PxCudaContextManagerDesc(), nullptr), nullptr);
  EXPECT_EQ(allocator.live, 0);
  foundation->release();
}

TEST(Foundation, SceneDescriptionFollowsTheLengthScale) {
  PxTolerancesScale scale;
  scale.length = 2.0f;
  scale.speed = 5.0f;
  PxSceneDesc desc(scale);
  // With length 2 and speed 5 the expected values are 0.04 × 2, 0.025 × 2 and 0.2 × 5.
  EXPECT_FLOAT_EQ(desc.frictionOffsetThreshold, 0.08f);
  EXPECT_FLOAT_EQ(desc.contactCorrelationDistance, 0.05f);
  EXPECT_FLOAT_EQ(desc.bounceThresholdVelocity, 1.0f);
  EXPECT_FALSE(desc.isValid()) << "no filter shader yet";
  desc.filterShader = PxDefaultSimulationFilterShader;
  EXPECT_TRUE(desc.isValid());
  // A zero bounce threshold makes the otherwise complete description invalid again.
  desc.bounceThresholdVelocity = 0;
  EXPECT_FALSE(desc.isValid());
}

TEST(Foundation, PlaneEquationGivesAPoseOnThePlaneFacingTheNormal) {
  // Each expected point is the plane point nearest the origin, -d n / |n|^2, and each normal is n
  // normalised; for (0, 2, 0, -2) that is 2/4 × (0, 2, 0) = (0, 1, 0), so an unnormalised equation
  // must still give a unit pose.
  struct Case {
    PxPlane plane;
    PxVec3 point, normal;
  } cases[] = {
      {PxPlane(0, 1, 0, 0), PxVec3(0, 0, 0), PxVec3(0, 1, 0)},
      {PxPlane(0, 1, 0, -1), PxVec3(0, 1, 0), PxVec3(0, 1, 0)},
      {PxPlane(0, 2, 0, -2), PxVec3(0, 1, 0), PxVec3(0, 1, 0)},
      {PxPlane(-1, 0, 0, 3), PxVec3(3, 0, 0), PxVec3(-1, 0, 0)},
      {PxPlane(0, 0, 1, 0.5f), PxVec3(0, 0, -0.5f), PxVec3(0, 0, 1)},
  };
  for (const Case& c : cases) {
    PxTransform t = PxTransformFromPlaneEquation(c.plane);
    EXPECT_TRUE(t.q.isSane());
    EXPECT_NEAR((t.p - c.point).magnitude(), 0, 1e-6f);
    // The pose's local x axis, taken through the Bullet basis, must point along the plane normal.
    btVector3 x = toBt(t).getBasis() * btVector3(1, 0, 0);
    EXPECT_NEAR((toPx(x) - c.normal).magnitude(), 0, 1e-5f) << c.plane.n.x << " " << c.plane.n.y << " " << c.plane.n.z;
  }
}

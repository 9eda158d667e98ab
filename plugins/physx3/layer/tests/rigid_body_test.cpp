/*
 * Tests rigid bodies in the fixture scene, which has gravity 9.81 down and steps of kDt unless a
 * test passes another. Free fall and forces are checked against hand-worked formulas, and mass and
 * inertia are checked from density and from a shifted mass centre. Other tests cover kinematic
 * targets, damping, sleeping and waking, and the refusal of bad values. Bodies come from the
 * fixture helpers or are pushed onto actors by hand; a test that releases one itself first erases
 * it from actors.
 */
#include "counting_callbacks.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace {

class RigidBody : public pxtest::LayerTest {};

constexpr float kDt = 0.01f;
constexpr float kG = 9.81f;

}  // namespace

// Semi-implicit Euler: v_n = -g n dt, y_n = y_0 - g dt^2 n (n + 1) / 2.
TEST_F(RigidBody, FreeFallFollowsTheStepFormula) {
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 100, 0));
  for (int n = 1; n <= 100; ++n) {
    step(1, kDt);
    // For n = 1 this is 100 - 9.81 × 0.0001 × 1 ≈ 99.999; for n = 100 it is 100 - 9.81 × 0.0001 ×
    // 5050 ≈ 95.046.
    float expected_y = 100.0f - kG * kDt * kDt * n * (n + 1) / 2.0f;
    ASSERT_NEAR(ball->getGlobalPose().p.y, expected_y, 2e-4f) << "step " << n;
    ASSERT_NEAR(ball->getLinearVelocity().y, -kG * kDt * n, 1e-4f) << "step " << n;
  }
  // Nothing acts along x, so x must not drift.
  EXPECT_NEAR(ball->getGlobalPose().p.x, 0, 1e-6f);
}

TEST_F(RigidBody, SphereRestsOnThePlaneAndSleeps) {
  addGround();
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 2, 0));
  step(300);
  // With radius 0.5 on ground at height 0 the centre rests at 0.5; the test expects 300 steps, or
  // 3 s, to end both the motion and the waking state.
  EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.02f);
  EXPECT_TRUE(ball->isSleeping());
  // wakeUp takes effect at once, with no step in between.
  ball->wakeUp();
  EXPECT_FALSE(ball->isSleeping());
}

TEST_F(RigidBody, ForceChangesVelocityByForceTimesStepOverMass) {
  scene->setGravity(PxVec3(0, 0, 0));
  PxRigidDynamic* box = addBox(PxVec3(0.5f, 0.5f, 0.5f), PxVec3(0, 0, 0), 500.0f);
  // A cube of side 1 at density 500 weighs 500 kg.
  ASSERT_FLOAT_EQ(box->getMass(), 500.0f);
  box->addForce(PxVec3(1000, 0, -250));
  step(1);
  PxVec3 v = box->getLinearVelocity();
  // 1000 N × 0.01 s / 500 kg gives 0.02 m/s along x, and -250 × 0.01 / 500 gives -0.005 along z.
  EXPECT_NEAR(v.x, 1000 * kDt / 500, 1e-6f);
  EXPECT_NEAR(v.z, -250 * kDt / 500, 1e-6f);
  step(1);  // the force lasted one step only
  EXPECT_NEAR(box->getLinearVelocity().x, 1000 * kDt / 500, 1e-6f);
}

TEST_F(RigidBody, DisabledGravityLeavesTheBodyWhereItIs) {
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 10, 0));
  ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
  step(20);
  // Exactly 10: with gravity off the body gains no velocity at all, not merely a small one.
  EXPECT_FLOAT_EQ(ball->getGlobalPose().p.y, 10.0f);
  ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, false);
  step(1);
  EXPECT_LT(ball->getGlobalPose().p.y, 10.0f);
}

TEST_F(RigidBody, ForceAtAPointAlsoTurnsTheBody) {
  scene->setGravity(PxVec3(0, 0, 0));
  PxRigidDynamic* box = addBox(PxVec3(0.5f, 0.5f, 0.5f), PxVec3(0, 0, 0), 1000.0f);
  // Inertia of a unit cube of 1000 kg: m (1 + 1) / 12 about each axis.
  float inertia = 1000.0f * 2.0f / 12.0f;
  EXPECT_NEAR(box->getMassSpaceInertiaTensor().y, inertia, 1e-2f);
  PxRigidBodyExt::addForceAtPos(*box, PxVec3(0, 0, 100), PxVec3(1, 0, 0));
  step(1);
  // The linear change is 100 × 0.01 / 1000 = 0.001; the angular change about y is -100 × 0.01 /
  // 166.67 ≈ -0.006.
  EXPECT_NEAR(box->getLinearVelocity().z, 100 * kDt / 1000.0f, 1e-6f);
  // Torque (1, 0, 0) x (0, 0, 100) = (0, -100, 0).
  EXPECT_NEAR(box->getAngularVelocity().y, -100 * kDt / inertia, 1e-5f);
}

TEST_F(RigidBody, DampingSlowsAtTheGivenRatePerSecond) {
  scene->setGravity(PxVec3(0, 0, 0));
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 0, 0));
  ball->setLinearDamping(0.5f);
  ball->setLinearVelocity(PxVec3(4, 0, 0));
  step(100);
  // Damping 0.5 per second over 100 steps of 0.01 s, one second in all, brings 4 m/s near 4 e^-0.5
  // ≈ 2.43; the 0.02 tolerance leaves room for stepwise rather than continuous decay.
  EXPECT_NEAR(ball->getLinearVelocity().x, 4 * std::exp(-0.5f), 0.02f);
}

TEST_F(RigidBody, KinematicTargetIsReachedExactly) {
  PxRigidDynamic* body = addBox(PxVec3(1, 0.2f, 1), PxVec3(0, 1, 0));
  body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  // With s and c of 0.3, (0, s, 0, c) and (s, 0, 0, c) are unit quaternions turning 0.6 rad about
  // y and about x.
  const float s = std::sin(0.3f), c = std::cos(0.3f);
  PxTransform targets[] = {
      PxTransform(PxVec3(0.5f, 1, 0)),
      PxTransform(PxVec3(0.5f, 1.2f, -0.3f), PxQuat(0, s, 0, c)),
      PxTransform(PxVec3(-2, 0.5f, 1), PxQuat(s, 0, 0, c)),
  };
  for (const PxTransform& target : targets) {
    body->setKinematicTarget(target);
    step(1);
    PxTransform pose = body->getGlobalPose();
    EXPECT_NEAR((pose.p - target.p).magnitude(), 0, 1e-5f);
    // The absolute dot product of two unit quaternions is 1 when they give the same rotation, so q
    // and -q both pass.
    EXPECT_NEAR(std::fabs(pose.q.x * target.q.x + pose.q.y * target.q.y + pose.q.z * target.q.z + pose.q.w * target.q.w),
                1.0f, 1e-5f);
  }
  step(10);  // no target: a kinematic body stays put
  EXPECT_NEAR((body->getGlobalPose().p - targets[2].p).magnitude(), 0, 1e-5f);
}

TEST_F(RigidBody, KinematicBodyPushesADynamicOne) {
  addGround();
  PxRigidDynamic* pusher = addBox(PxVec3(0.5f, 0.5f, 0.5f), PxVec3(-2, 0.5f, 0));
  pusher->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  PxRigidDynamic* ball = addSphere(0.4f, PxVec3(0, 0.4f, 0));
  step(100);  // the ball settles and may sleep
  for (int i = 1; i <= 100; ++i) {
    pusher->setKinematicTarget(PxTransform(PxVec3(-2 + 0.03f * i, 0.5f, 0)));
    step(1);
  }
  // The pusher moves 3 cm a step from x -2 to x 1, putting its front face at 1.5; a ball of radius
  // 0.4 still touching it would be centred at 1.9, and the check asks only for more than 0.9.
  EXPECT_GT(ball->getGlobalPose().p.x, 1.0f - 0.1f) << "the ball was not pushed ahead of the box";
}

TEST_F(RigidBody, BodyMadeDynamicAgainIgnoresItsOldTarget) {
  scene->setGravity(PxVec3(0, 0, 0));
  PxRigidDynamic* body = addSphere(0.5f, PxVec3(0, 1, 0));
  body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  body->setKinematicTarget(PxTransform(PxVec3(10, 1, 0)));
  body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
  body->setLinearVelocity(PxVec3(0, 0, 2));
  // Clearing the kinematic flag drops the stored target, so the body moves only at its own 2 m/s
  // along z and x stays 0.
  step(1);
  EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(body->getLinearVelocity().z, 2.0f, 1e-6f) << "the dynamic body keeps its own velocity";
}

TEST_F(RigidBody, KinematicTargetNeedsAKinematicBodyInAScene) {
  PxRigidDynamic* body = addSphere(0.5f, PxVec3(0, 10, 0));
  // The body is dynamic, so the target is refused with a message and getKinematicTarget has
  // nothing to return.
  body->setKinematicTarget(PxTransform(PxVec3(0, 0, 0)));
  EXPECT_TRUE(errors.saw("must be kinematic"));
  PxTransform t;
  EXPECT_FALSE(body->getKinematicTarget(t));
}

TEST_F(RigidBody, MassCentreOffsetKeepsThePoseAndMovesTheBalance) {
  PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
  actors.push_back(body);
  ASSERT_NE(body->createShape(PxBoxGeometry(1, 0.5f, 0.5f), *material), nullptr);
  PxVec3 centre(0.5f, 0, 0);
  // A 2 × 1 × 1 box at density 10 has mass 20, with the mass centre set 0.5 along local x while
  // the actor pose stays at (1, 2, 3).
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, 10.0f, &centre));
  EXPECT_FLOAT_EQ(body->getMass(), 2 * 1 * 1 * 10.0f);
  EXPECT_NEAR((body->getGlobalPose().p - PxVec3(1, 2, 3)).magnitude(), 0, 1e-6f);
  EXPECT_NEAR(body->getCMassLocalPose().p.x, 0.5f, 1e-6f);
  // Parallel axes: the inertia about y and z grows by m d^2.
  float iz = 20.0f * (4.0f + 1.0f) / 12.0f + 20.0f * 0.25f;
  // 20 × (4 + 1) / 12 ≈ 8.33 about the box's own centre, plus 20 × 0.25 = 5 for the shift of 0.5.
  EXPECT_NEAR(body->getMassSpaceInertiaTensor().z, iz, 1e-4f);
  ASSERT_TRUE(scene->addActor(*body));
  scene->setGravity(PxVec3(0, 0, 0));
  PxRigidBodyExt::addForceAtPos(*body, PxVec3(0, 10, 0), PxVec3(1.5f, 2, 3));  // through the mass centre
  step(1);
  EXPECT_NEAR(body->getAngularVelocity().magnitude(), 0, 1e-6f);
  // The mass centre is at world x 1.5, so 10 N over 20 kg for 0.01 s gives 0.005 m/s and no spin.
  EXPECT_NEAR(body->getLinearVelocity().y, 10 * kDt / 20, 1e-6f);
}

TEST_F(RigidBody, SphereMassFromDensity) {
  PxRigidDynamic* ball = addSphere(2.0f, PxVec3(0, 0, 0), 3.0f);
  // Radius 2 at density 3 gives a mass of (4/3) π × 8 × 3 ≈ 100.5, and the solid-sphere inertia
  // 0.4 m r^2 has r^2 = 4.
  float mass = 4.0f / 3.0f * 3.14159265358979f * 8.0f * 3.0f;
  EXPECT_NEAR(ball->getMass(), mass, 1e-3f);
  EXPECT_NEAR(ball->getMassSpaceInertiaTensor().x, 0.4f * mass * 4.0f, 1e-2f);
}

TEST_F(RigidBody, BadValuesAreRefusedAndKeepTheOldOnes) {
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 0, 0));
  float mass = ball->getMass();
  // Zero, negative and NaN masses are each refused, so the mass from density remains.
  ball->setMass(0);
  ball->setMass(-1);
  ball->setMass(NAN);
  EXPECT_FLOAT_EQ(ball->getMass(), mass);
  // A negative sleep threshold keeps the default, and a negative damping keeps 0.
  ball->setSleepThreshold(-1);
  EXPECT_FLOAT_EQ(ball->getSleepThreshold(), 5e-5f * 100.0f);
  ball->setLinearDamping(-0.1f);
  EXPECT_FLOAT_EQ(ball->getLinearDamping(), 0.0f);
  EXPECT_FALSE(PxRigidBodyExt::updateMassAndInertia(*ball, 0));
  EXPECT_FALSE(PxRigidBodyExt::updateMassAndInertia(*ball, -2));
  EXPECT_EQ(ball->createShape(PxSphereGeometry(1), *material), nullptr) << "a second shape";
  PxRigidDynamic* loose = physics->createRigidDynamic(PxTransform(PxVec3()));
  actors.push_back(loose);
  EXPECT_EQ(loose->createShape(PxSphereGeometry(0), *material), nullptr);
  EXPECT_EQ(loose->createShape(PxBoxGeometry(1, -1, 1), *material), nullptr);
  EXPECT_EQ(loose->createShape(PxPlaneGeometry(), *material), nullptr) << "a plane on a dynamic body";
  // Negative friction and restitution above 1 are refused.
  EXPECT_EQ(physics->createMaterial(-0.1f, 0.5f, 0), nullptr);
  EXPECT_EQ(physics->createMaterial(0.5f, 0.5f, 1.5f), nullptr);
  EXPECT_EQ(physics->createRigidDynamic(PxTransform(PxVec3(NAN, 0, 0))), nullptr);
  // A quaternion of length 2 is not a unit rotation, so the static actor is refused.
  EXPECT_EQ(physics->createRigidStatic(PxTransform(PxVec3(), PxQuat(0, 0, 0, 2))), nullptr);
  // A zero normal gives the plane no orientation, so no plane actor is made.
  EXPECT_EQ(PxCreatePlane(*physics, PxPlane(0, 0, 0, 1), *material), nullptr);
}

TEST_F(RigidBody, PutToSleepStopsTheBodyUntilWoken) {
  addGround();
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 0.5f, 0));
  ball->setLinearVelocity(PxVec3(1, 0, 0));
  // putToSleep overrides the velocity just set, so the ball stays at x 0 through 10 steps.
  ball->putToSleep();
  EXPECT_TRUE(ball->isSleeping());
  step(10);
  EXPECT_NEAR(ball->getGlobalPose().p.x, 0, 1e-6f);
  ball->setLinearVelocity(PxVec3(1, 0, 0));  // wakes
  step(10);
  // One metre per second for 0.1 s would give 0.1; the check asks for only half of that.
  EXPECT_GT(ball->getGlobalPose().p.x, 0.05f);
}

TEST_F(RigidBody, RemovingTheGroundWakesWhatRestedOnIt) {
  PxRigidStatic* ground = addGround();
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 0.6f, 0));
  step(300);
  ASSERT_TRUE(ball->isSleeping());
  // The ground is the first actor added, so it is erased from actors before its release and actors
  // holds no released pointer.
  actors.erase(actors.begin());
  ground->release();
  // Releasing the ground wakes the sleeping ball at once, before any step.
  EXPECT_FALSE(ball->isSleeping());
  step(20);
  // From rest at 0.5, 20 steps drop the ball by 9.81 × 0.0001 × 210 ≈ 0.21, so it ends below 0.3.
  EXPECT_LT(ball->getGlobalPose().p.y, 0.3f);
}

TEST_F(RigidBody, MovingAStaticPlaneMovesWhereThingsRest) {
  PxRigidStatic* ground = addGround();
  PxTransform pose = ground->getGlobalPose();
  pose.p = PxVec3(0, 1, 0);
  // The plane is lifted to y 1 before anything touches it, so the ball of radius 0.5 settles at
  // 1.5.
  ground->setGlobalPose(pose);
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 3, 0));
  step(200);
  EXPECT_NEAR(ball->getGlobalPose().p.y, 1.5f, 0.02f);
}

TEST_F(RigidBody, ReleasingAMaterialLeavesItWithItsShapes) {
  PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, 0.9f);
  PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3()));
  actors.push_back(body);
  PxShape* shape = body->createShape(PxSphereGeometry(1), *bouncy);
  ASSERT_NE(shape, nullptr);
  // The two references are the creator's and the shape's, so after release the material lives on
  // with the shape.
  EXPECT_EQ(bouncy->getReferenceCount(), 2u);
  bouncy->release();
  EXPECT_FLOAT_EQ(shape->getMaterial()->getRestitution(), 0.9f);
}

TEST_F(RigidBody, RemovingABodyWakesTheBodyOnTopOfIt) {
  addGround();
  PxRigidDynamic* box = addBox(PxVec3(0.5f, 0.5f, 0.5f), PxVec3(0, 0.5f, 0));
  PxRigidDynamic* ball = addSphere(0.3f, PxVec3(0, 1.3f, 0));
  PxRigidDynamic* far_ball = addSphere(0.3f, PxVec3(5, 0.3f, 0));
  step(300);
  ASSERT_TRUE(ball->isSleeping());
  ASSERT_TRUE(far_ball->isSleeping());
  // The box was not added first, so it is found by value in actors and erased before release.
  actors.erase(std::find(actors.begin(), actors.end(), box));
  box->release();
  EXPECT_FALSE(ball->isSleeping());
  EXPECT_TRUE(far_ball->isSleeping()) << "only what touched the box wakes";
  step(60);
  // With the box gone, the ball of radius 0.3 falls from 1.3 to rest on the ground at 0.
  EXPECT_NEAR(ball->getGlobalPose().p.y, 0.3f, 0.02f) << "the ball fell to the ground";
}

/*
 * Drives the scene layer through the LayerTest fixture, using its scene, physics, actors list,
 * errors record and the addSphere, addBox and step helpers. The tests cover how simulate pairs
 * with fetchResults, the checks on the step and the scratch block, and gravity. They also cover
 * moving actors between scenes, scene creation without a filter shader, bounded visualization
 * parameters and restitution.
 */
#include "counting_callbacks.h"

#include <malloc.h>

using namespace physx;

namespace {
class Scene : public pxtest::LayerTest {};
}  // namespace

// A step is one simulate followed by one fetchResults. Fetching with nothing started returns
// false, and so does simulating again before the fetch.
TEST_F(Scene, OneStepPerSimulateAndFetch) {
  EXPECT_FALSE(scene->fetchResults(true)) << "nothing was started";
  ASSERT_TRUE(scene->simulate(0.01f));
  EXPECT_FALSE(scene->simulate(0.01f)) << "the last step was not fetched";
  EXPECT_TRUE(scene->fetchResults(true));
  EXPECT_FALSE(scene->fetchResults(true));
}

// Zero, negative and NaN steps are refused. So are a scratch block 4 bytes off its 16-byte
// alignment and a block of only 1000 bytes. The full aligned 1 MiB block is accepted.
TEST_F(Scene, StepAndScratchBlockAreChecked) {
  EXPECT_FALSE(scene->simulate(0));
  EXPECT_FALSE(scene->simulate(-0.01f));
  EXPECT_FALSE(scene->simulate(NAN));
  void* block = _aligned_malloc(1 << 20, 16);
  EXPECT_FALSE(scene->simulate(0.01f, nullptr, static_cast<char*>(block) + 4, 1 << 16));
  EXPECT_FALSE(scene->simulate(0.01f, nullptr, block, 1000));
  EXPECT_TRUE(scene->simulate(0.01f, nullptr, block, 1 << 20));
  EXPECT_TRUE(scene->fetchResults(true));
  _aligned_free(block);
}

TEST_F(Scene, GravityIsTheScenes) {
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 0, 0));
  scene->setGravity(PxVec3(2, 0, 0));
  EXPECT_FLOAT_EQ(scene->getGravity().x, 2.0f);
  step(1);
  // The check expects step(1) to advance 0.01 s: gravity of 2 along x gives 2 × 0.01 = 0.02, and y
  // stays at 0.
  EXPECT_NEAR(ball->getLinearVelocity().x, 0.02f, 1e-6f);
  EXPECT_NEAR(ball->getLinearVelocity().y, 0.0f, 1e-6f);
  // A NaN gravity is ignored, and the earlier value of 2 stays.
  scene->setGravity(PxVec3(NAN, 0, 0));
  EXPECT_FLOAT_EQ(scene->getGravity().x, 2.0f);
}

TEST_F(Scene, ReleasingASceneKeepsItsActorsForAnother) {
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 5, 0));
  // Adding an actor that is already in the scene fails and leaves the count at 1.
  EXPECT_FALSE(scene->addActor(*ball)) << "already in the scene";
  EXPECT_EQ(scene->getNbActors(), 1u);
  scene->release();
  scene = nullptr;
  EXPECT_EQ(ball->getScene(), nullptr);
  // The replacement scene gets only a filter shader, the one field InvalidDescriptionMakesNoScene
  // shows is required. The ball, moved into it, keeps y = 5.
  PxSceneDesc desc(physics->getTolerancesScale());
  desc.filterShader = PxDefaultSimulationFilterShader;
  scene = physics->createScene(desc);
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->addActor(*ball));
  step(1);
  EXPECT_NEAR(ball->getGlobalPose().p.y, 5.0f, 1e-6f) << "the new scene has no gravity";
}

TEST_F(Scene, RemovedActorIsNotSteppedAndCanComeBack) {
  PxRigidDynamic* ball = addSphere(0.5f, PxVec3(0, 5, 0));
  // While it is out of the scene the ball keeps y = 5 through 10 steps. Once added back, it drops
  // within one step.
  scene->removeActor(*ball);
  step(10);
  EXPECT_FLOAT_EQ(ball->getGlobalPose().p.y, 5.0f);
  EXPECT_TRUE(scene->addActor(*ball));
  step(1);
  EXPECT_LT(ball->getGlobalPose().p.y, 5.0f);
}

TEST_F(Scene, InvalidDescriptionMakesNoScene) {
  PxSceneDesc desc(physics->getTolerancesScale());
  EXPECT_EQ(physics->createScene(desc), nullptr) << "no filter shader";
  EXPECT_TRUE(errors.saw("invalid scene description"));
}

TEST_F(Scene, VisualizationParametersAreBounded) {
  EXPECT_TRUE(scene->setVisualizationParameter(PxVisualizationParameter::eJOINT_LIMITS, 1.0f));
  EXPECT_FLOAT_EQ(scene->getVisualizationParameter(PxVisualizationParameter::eJOINT_LIMITS), 1.0f);
  // Values 4000 and -1 lie outside the parameter enum, so setting fails and reading gives 0.
  EXPECT_FALSE(scene->setVisualizationParameter(PxVisualizationParameter::Enum(4000), 1.0f));
  EXPECT_FLOAT_EQ(scene->getVisualizationParameter(PxVisualizationParameter::Enum(-1)), 0.0f);
}

TEST_F(Scene, ReleasingAnActorWithAPendingTargetIsSafe) {
  PxRigidDynamic* body = addBox(PxVec3(0.5f, 0.5f, 0.5f), PxVec3(0, 1, 0));
  body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  body->setKinematicTarget(PxTransform(PxVec3(0, 2, 0)));
  // The body is taken off the fixture's actors list before it is released here. The test passes if
  // a step after releasing a body with a pending kinematic target completes.
  actors.pop_back();
  body->release();
  step(1);
}

TEST_F(Scene, RestitutionBouncesAboveTheThreshold) {
  PxMaterial* rubber = physics->createMaterial(0.5f, 0.5f, 1.0f);
  PxRigidStatic* ground = PxCreatePlane(*physics, PxPlane(0, 1, 0, 0), *rubber);
  scene->addActor(*ground);
  actors.push_back(ground);
  PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 3, 0)));
  ball->createShape(PxSphereGeometry(0.5f), *rubber);
  PxRigidBodyExt::updateMassAndInertia(*ball, 1000.0f);
  scene->addActor(*ball);
  actors.push_back(ball);
  // The material is released after both shapes are made with it. The rest of the test relies on
  // the shapes keeping it.
  rubber->release();
  // The ball's centre starts at 3 and rests at 0.5 on the plane, a drop of 2.5 m. A top above 2.0
  // after the first upward velocity means more than half of that height came back.
  float highest_after_bounce = 0;
  bool bounced = false;
  for (int i = 0; i < 200; ++i) {
    step(1);
    if (ball->getLinearVelocity().y > 0) bounced = true;
    if (bounced) highest_after_bounce = std::max(highest_after_bounce, ball->getGlobalPose().p.y);
  }
  EXPECT_TRUE(bounced);
  EXPECT_GT(highest_after_bounce, 2.0f);
}

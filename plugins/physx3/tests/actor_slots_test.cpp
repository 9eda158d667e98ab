/*
 * Exercises the plug-in's actor, material and pose operations through the host interface, each
 * test on a started plug-in from the StartedPlugin fixture, which supplies host, material, log and
 * step. Expected numbers assume each step() advances the scene by kDt, and creators give an id
 * above 0, or -1 when they refuse.
 */
#include "fake_system.h"

#include <cmath>

using namespace physx3_test;

namespace {

class ActorSlots : public StartedPlugin {};

constexpr float kDt = 0.01f;

// Fails the calling test if the position cannot be read.
vexa3d::vec4 position(vexa3d::PhysX* host, int actor) {
  vexa3d::vec4 p;
  EXPECT_TRUE(host->actor_get_position(actor, &p));
  return p;
}

}  // namespace

TEST_F(ActorSlots, SphereFallsByTheStepFormula) {
  int ball = host->create_sphere(0, 0.5f, 0, 50, 0, 1000, material);
  ASSERT_GT(ball, 0);
  step(50);
  vexa3d::vec4 p = position(host, ball);
  // Velocity changes before position in each step, so the drop after n steps is g*dt*dt*n(n+1)/2:
  // for n = 50, 0.000981 * 1275 = 1.2508, so y should be near 48.749.
  EXPECT_NEAR(p.y, 50.0f - 9.81f * kDt * kDt * 50 * 51 / 2, 2e-4f);
  EXPECT_FLOAT_EQ(p.w, 1.0f);
}

TEST_F(ActorSlots, SphereRestsOnThePlaneAndSleeps) {
  ASSERT_GT(host->create_plane(0, 0, 1, 0, 0, material), 0);
  int ball = host->create_sphere(0, 0.5f, 0, 2, 0, 1000, material);
  step(300);
  // 300 steps, 3 s, let the ball of radius 0.5 settle on the plane through the origin, its centre
  // at 0.5.
  EXPECT_NEAR(position(host, ball).y, 0.5f, 0.02f);
  int sleeping = -1;
  EXPECT_TRUE(host->actor_is_sleeping(ball, &sleeping));
  EXPECT_EQ(sleeping, 1);
  EXPECT_TRUE(host->actor_wake_up(ball));
  EXPECT_TRUE(host->actor_is_sleeping(ball, &sleeping));
  EXPECT_EQ(sleeping, 0);
}

TEST_F(ActorSlots, ForceGivesVelocityForceTimesStepOverMass) {
  int box = host->create_box(0, 1, 1, 1, 0, 0, 0, 250, material, 0, 0, 0);
  ASSERT_GT(box, 0);
  EXPECT_TRUE(host->actor_disable_gravity(box, true));
  EXPECT_TRUE(host->actor_add_force(box, 500, 0, 0));
  step(2);
  // One step of force (dv = 500 * 0.01 / 250 = 0.02 m/s), then one of drift.
  EXPECT_NEAR(position(host, box).x, 0.02f * kDt * 2, 1e-6f);
  EXPECT_NEAR(position(host, box).y, 0.0f, 1e-6f);
}

TEST_F(ActorSlots, KinematicTargetIsReachedExactly) {
  int box = host->create_box(0, 2, 0.2f, 2, 0, 1, 0, 100, material, 0, 0, 0);
  EXPECT_TRUE(host->actor_set_kinematic(box, true));
  EXPECT_TRUE(host->actor_set_kinematic_target(box, 1, 2, 3, 0, 30, 0));
  step(1);
  vexa3d::vec4 p = position(host, box);
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.y, 2, 1e-5f);
  EXPECT_NEAR(p.z, 3, 1e-5f);
  vexa3d::quat expected, got;
  expected.from_euler(0, 30, 0);
  EXPECT_TRUE(host->actor_get_orientation(box, &got));
  // q and -q are the same rotation, so orientations are compared by the absolute value of their
  // dot product, which is 1 when they match.
  EXPECT_NEAR(std::fabs(got.x * expected.x + got.y * expected.y + got.z * expected.z + got.w * expected.w), 1, 1e-5f);
}

TEST_F(ActorSlots, CreatorsRefuseMissingMaterialsAndBadSizes) {
  // 12345 is an id that no material has.
  EXPECT_EQ(host->create_box(0, 1, 1, 1, 0, 0, 0, 1, 12345, 0, 0, 0), -1);
  EXPECT_FALSE(log.has("[PhysX3] PhysX3::create_box(): invalid material."));
  EXPECT_EQ(host->create_sphere(0, 1, 0, 0, 0, 1, 12345), -1);
  EXPECT_TRUE(log.has("[PhysX3] PhysX3::create_sphere(): invalid material."));
  EXPECT_EQ(host->create_plane(0, 0, 1, 0, 0, 12345), -1);
  EXPECT_TRUE(log.has("[PhysX3] PhysX3::create_plane(): invalid material."));
  // A zero normal cannot define a plane, so the SDK helper fails.
  EXPECT_EQ(host->create_plane(0, 0, 0, 0, 0, material), -1);
  EXPECT_TRUE(log.has("[PhysX3] PhysX3::create_plane(): PxCreatePlane failed."));
  EXPECT_EQ(host->create_sphere(987, 1, 0, 0, 0, 1, material), -1) << "no such scene";
  struct Bad {
    float sx, sy, sz, density;
  } boxes[] = {{0, 1, 1, 1}, {1, -1, 1, 1}, {1, 1, NAN, 1}, {1, 1, 1, 0}, {1, 1, 1, -5}};
  for (const Bad& b : boxes) EXPECT_EQ(host->create_box(0, b.sx, b.sy, b.sz, 0, 0, 0, b.density, material, 0, 0, 0), -1);
  // Zero radius, zero density and a NaN position are refused.
  EXPECT_EQ(host->create_sphere(0, 0, 0, 0, 0, 1, material), -1);
  EXPECT_EQ(host->create_sphere(0, 1, 0, 0, 0, 0, material), -1);
  EXPECT_EQ(host->create_sphere(0, 1, NAN, 0, 0, 1, material), -1);
}

TEST_F(ActorSlots, ReleaseAllActorsReleasesEveryOne) {
  int ids[5];
  for (int i = 0; i < 5; ++i) ids[i] = host->create_sphere(0, 0.5f, float(i) * 2, 1, 0, 1000, material);
  EXPECT_TRUE(host->release_actor(ids[2]));
  // A released id is gone, so releasing it again fails.
  EXPECT_FALSE(host->release_actor(ids[2]));
  EXPECT_TRUE(host->release_all_actors());
  for (int id : ids) EXPECT_EQ(host->get_actor_entry(id), nullptr);
  // The scene still steps with all actors gone.
  step(1);
}

TEST_F(ActorSlots, KindsDecideWhichOperationsApply) {
  int plane = host->create_plane(0, 0, 1, 0, 0, material);
  // The plane is static: operations for dynamic bodies are refused, while moving it and the
  // gravity switch still succeed.
  EXPECT_FALSE(host->actor_set_sleep_threshold(plane, 0.1f));
  EXPECT_FALSE(host->actor_add_force(plane, 1, 0, 0));
  EXPECT_FALSE(host->actor_set_kinematic(plane, true));
  EXPECT_TRUE(host->actor_set_position(plane, vexa3d::vec3(0, 2, 0)));
  EXPECT_NEAR(position(host, plane).y, 2.0f, 1e-6f);
  EXPECT_TRUE(host->actor_disable_gravity(plane, true));
  int ball = host->create_sphere(0, 0.5f, 0, 5, 0, 1000, material);
  float threshold = 0;
  EXPECT_TRUE(host->actor_get_sleep_threshold(ball, &threshold));
  EXPECT_FLOAT_EQ(threshold, 5e-5f * 100.0f);
  EXPECT_TRUE(host->actor_set_sleep_threshold(ball, 0.02f));
  EXPECT_TRUE(host->actor_get_sleep_threshold(ball, &threshold));
  EXPECT_FLOAT_EQ(threshold, 0.02f);
  // Null out-pointers are refused rather than written.
  EXPECT_FALSE(host->actor_get_sleep_threshold(ball, nullptr));
  EXPECT_FALSE(host->actor_is_sleeping(ball, nullptr));
  EXPECT_FALSE(host->actor_get_position(ball, nullptr));
  EXPECT_FALSE(host->actor_get_orientation(ball, nullptr));
  step(100);
  // The plane was moved up by 2, so the ball of radius 0.5 rests at 2.5.
  EXPECT_NEAR(position(host, ball).y, 2.5f, 0.02f) << "the ball rests on the moved plane";
}

TEST_F(ActorSlots, PoseOperationsKeepTheOtherHalf) {
  int ball = host->create_sphere(0, 0.5f, 1, 2, 3, 1000, material);
  vexa3d::quat turn;
  turn.from_euler(90, 0, 0);
  // Setting the orientation keeps the position, and setting the position keeps the orientation.
  EXPECT_TRUE(host->actor_set_orientation(ball, turn));
  vexa3d::vec4 p = position(host, ball);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.z, 3);
  EXPECT_TRUE(host->actor_set_position(ball, vexa3d::vec3(4, 5, 6)));
  vexa3d::quat q;
  EXPECT_TRUE(host->actor_get_orientation(ball, &q));
  EXPECT_NEAR(q.x, turn.x, 1e-6f);
  EXPECT_NEAR(q.w, turn.w, 1e-6f);
  // An all-zero quaternion is not a unit rotation and is refused; the default quat is accepted
  // together with the new position.
  EXPECT_FALSE(host->actor_set_pose(ball, vexa3d::vec3(0, 0, 0), vexa3d::quat(0, 0, 0, 0))) << "not a rotation";
  EXPECT_TRUE(host->actor_set_pose(ball, vexa3d::vec3(7, 8, 9), vexa3d::quat()));
  EXPECT_FLOAT_EQ(position(host, ball).y, 8);
}

TEST_F(ActorSlots, ForceAtAPointTurnsAndVelocitiesAndSleepWork) {
  int box = host->create_box(0, 1, 1, 1, 0, 0, 0, 1000, material, 0, 0, 0);
  EXPECT_TRUE(host->actor_disable_gravity(box, true));
  // Force (0, 0, 100) applied at x = 1 from the centre gives torque (1, 0, 0) x (0, 0, 100) = (0,
  // -100, 0), a turn about y.
  EXPECT_TRUE(host->actor_add_force_at_pos(box, 0, 0, 100, 1, 0, 0));
  step(1);
  vexa3d::quat q;
  step(1);
  EXPECT_TRUE(host->actor_get_orientation(box, &q));
  EXPECT_GT(std::fabs(q.y), 1e-6f) << "the force off centre turned the box about y";
  EXPECT_TRUE(host->actor_put_to_sleep(box));
  int sleeping = 0;
  EXPECT_TRUE(host->actor_is_sleeping(box, &sleeping));
  EXPECT_EQ(sleeping, 1);
  // The box was put to sleep yet moves, so setting the velocity wakes it; with no linear damping,
  // 1 m/s over ten steps of 0.01 gives 0.1.
  EXPECT_TRUE(host->actor_set_linear_velocity(box, 1, 0, 0));
  EXPECT_TRUE(host->actor_set_angular_velocity(box, 0, 0, 0));
  EXPECT_TRUE(host->actor_set_linear_damping(box, 0.0f));
  EXPECT_TRUE(host->actor_set_angular_damping(box, 0.5f));
  float x0 = position(host, box).x;
  step(10);
  EXPECT_NEAR(position(host, box).x - x0, 0.1f, 1e-4f);
}

TEST_F(ActorSlots, MaterialsComeAndGo) {
  int bouncy = host->create_material(0.2f, 0.2f, 0.8f);
  // New material ids come after the fixture's material.
  ASSERT_GT(bouncy, material);
  auto* entry = static_cast<physx3::MaterialEntry*>(host->get_material_entry(bouncy));
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(entry->material->getRestitution(), 0.8f);
  int ball = host->create_sphere(0, 0.5f, 0, 3, 0, 100, bouncy);
  EXPECT_TRUE(host->release_material(bouncy));
  EXPECT_FALSE(host->release_material(bouncy));
  EXPECT_EQ(host->create_sphere(0, 0.5f, 0, 3, 0, 100, bouncy), -1);
  step(5);  // the ball's shape still holds the material
  EXPECT_NE(host->get_actor_entry(ball), nullptr);
  EXPECT_TRUE(host->release_all_materials());
  // Releasing all materials also removes the fixture's own material.
  EXPECT_EQ(host->get_material_entry(material), nullptr);
}

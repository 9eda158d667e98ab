/*
 * Exercises the PhysX3 plug-in's joint slots on top of a fixture that has already started the
 * plug-in and made a scene and a material. JointSlots hangs a box from the world with a joint of a
 * chosen kind, and its helpers read that box's pose back through the plug-in's actor and joint
 * entries. Each test steps the simulation and checks the result. The kinds must hold their box,
 * break only under their own load, refuse settings they cannot take, pick contact distances when
 * given none, and leave no constraint or actor behind whichever side is released first. The
 * helpers all read the field box, so a test that makes several boxes sets box to the one it means
 * to inspect.
 */
#include "fake_system.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <cmath>
#include <functional>

using namespace physx3_test;
using physx3::JointEntry;

namespace {

// Shared state is the field box: hang_box overwrites it with each new box, and body() and anchor()
// always act on whatever it names at the time of the call.
class JointSlots : public StartedPlugin {
 protected:
  // A 0.5 m box at (0, 5, 0) joined to the world at (0, 6, 0), its own
  // frame 1 m above its centre; kicked sideways (along x and z) so the
  // joint has work.
  int hang_box(int type, bool kick = true) {
    // Centre at (0, 5, 0); the 1000 here and the 800 in the break-torque test match the 125 kg and
    // 100 kg those tests state (1000 : 800 = 125 : 100).
    box = host->create_box(0, 0.5f, 0.5f, 0.5f, 0, 5, 0, 1000, material, 0, 0, 0);
    EXPECT_GT(box, 0);
    vexa3d::vec3 local(0, 1, 0), world(0, 6, 0);
    vexa3d::quat identity;
    // The local offset (0, 1, 0) from a centre at (0, 5, 0) lands on the world point (0, 6, 0), so
    // both frames start at the same place with no joint error; kNoActor makes the second side the
    // world.
    int joint = host->create_joint(type, box, &local, &identity, kNoActor, &world, &identity);
    if (kick) {
      // Gravity alone would pull the box straight down, which most kinds resist without moving; a
      // 3 m/s push along x and z makes them work sideways.
      EXPECT_TRUE(host->actor_set_linear_velocity(box, 3, 0, 3));
    }
    return joint;
  }

  // Where the box's joint frame is now.
  physx::PxVec3 anchor() {
    // Turns the local offset (0, 1, 0) by the body's orientation with Bullet's quatRotate and adds
    // it to the centre; an unturned box at (0, 5, 0) gives (0, 6, 0). It must match the local
    // frame hang_box uses.
    physx::PxTransform pose = body()->getGlobalPose();
    return pose.p + physx::toPx(quatRotate(physx::toBt(pose.q), btVector3(0, 1, 0)));
  }

  physx::PxRigidDynamic* body() {
    // Looks up the actor entry for box and asks for the dynamic rigid body behind it; is<> gives
    // null if the actor is of another type, so box must name a live dynamic actor.
    return static_cast<physx3::ActorEntry*>(host->get_actor_entry(box))->actor->is<physx::PxRigidDynamic>();
  }

  JointEntry* entry(int joint) { return static_cast<JointEntry*>(host->get_joint_entry(joint)); }

  // Passed as the second actor so that side of the joint is the world, as the first test's check
  // on actor1 shows.
  static constexpr int kNoActor = 999999;
  int box = 0;
};

float distance(const physx::PxVec3& a, const physx::PxVec3& b) { return (a - b).magnitude(); }

// Angle of the rotation between the box's pose and none.
float turned(const physx::PxQuat& q) { return 2 * std::acos(std::min(1.0f, std::fabs(q.w))); }

}  // namespace

TEST_F(JointSlots, EveryKindHoldsItsBoxWithinTolerance) {
  // What each kind should allow: the point checks apply to every kind but the prismatic, the turn
  // check applies to fixed, prismatic and D6, and the swing check applies to kinds that neither
  // keep their turn nor slide.
  struct Case {
    int type;
    bool point_held;    // the joint frames' origins stay together
    bool keeps_turn;    // the box does not turn
    bool slides_on_x;   // it moves along the frame's x axis only
  } cases[] = {
      {physx3::JOINT_SPHERICAL, true, false, false}, {physx3::JOINT_REVOLUTE, true, false, false},
      {physx3::JOINT_FIXED, true, true, false},      {physx3::JOINT_DISTANCE, true, false, false},
      {physx3::JOINT_PRISMATIC, false, true, true},  {physx3::JOINT_D6, true, true, false},
  };
  // Each case makes and releases its own box, so no case leaves a load or a joint on the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    int joint = hang_box(c.type);
    ASSERT_GT(joint, 0);
    ASSERT_NE(joint, box) << "ids come from one space";
    EXPECT_EQ(entry(joint)->type, c.type);
    EXPECT_EQ(entry(joint)->actor1, nullptr) << "the missing side is the world";
    float worst = 0, worst_turn = 0;
    // Tracks the worst offset and the worst turn over 120 steps rather than the last, so a joint
    // that drifts and then recovers still fails.
    for (int i = 0; i < 120; ++i) {
      step(1);
      physx::PxVec3 a = anchor();
      // A slider may move along x, so only the distance from the x line through (0, 6, 0) counts;
      // an anchor at (1.2, 6.01, 0) scores 0.01, not 1.2.
      float off = c.slides_on_x ? std::hypot(a.y - 6, a.z) : distance(a, physx::PxVec3(0, 6, 0));
      worst = std::max(worst, off);
      worst_turn = std::max(worst_turn, turned(body()->getGlobalPose().q));
    }
    EXPECT_LT(worst, 0.05f);
    if (c.keeps_turn) {
      EXPECT_LT(worst_turn, 0.1f);
    }
    if (c.slides_on_x) {
      // The 3 m/s push along x must carry a free slider past 1 m, showing it slides rather than
      // being locked.
      EXPECT_GT(body()->getGlobalPose().p.x, 1.0f);
    }
    // Kinds that let the box turn must also show a swing of more than 0.1 rad; this catches a
    // joint that holds too much as well as one that holds too little.
    if (!c.keeps_turn && !c.slides_on_x) {
      EXPECT_GT(worst_turn, 0.1f) << "the box swings about the anchor";
    }
    // The joint goes before its actor, the order that needs no cleanup from the actor's release.
    EXPECT_TRUE(host->release_joint(joint));
    EXPECT_TRUE(host->release_actor(box));
  }
}

TEST_F(JointSlots, ASmallBreakForceBreaksAndTheBoxFalls) {
  // No push here, so the only load is the box's weight.
  int strong = hang_box(physx3::JOINT_FIXED, false);
  // The second hang_box overwrites box, so the first box's id is kept here for the later check.
  int strong_box = box;
  EXPECT_TRUE(host->joint_set_break_force(strong, 1e9f, 1e9f));
  int weak = hang_box(physx3::JOINT_FIXED, false);
  // 10 N is far below 125 kg × 9.81 ≈ 1226 N, so this joint must break.
  EXPECT_TRUE(host->joint_set_break_force(weak, 10, 10)) << "the box weighs 125 kg";
  step(60);
  EXPECT_TRUE(entry(weak)->joint->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN);
  // box still names the weak joint's box; more than 1 m below its start of 5 m means it was let
  // go.
  EXPECT_LT(body()->getGlobalPose().p.y, 4.0f);
  EXPECT_FALSE(entry(strong)->joint->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN);
  // Points body() at the box of the joint that must have held.
  box = strong_box;
  EXPECT_NEAR(body()->getGlobalPose().p.y, 5.0f, 0.02f);
  // A negative force is refused, even on a broken joint; an unknown joint id is refused too.
  EXPECT_FALSE(host->joint_set_break_force(weak, -1, 10));
  EXPECT_FALSE(host->joint_set_break_force(12345, 1, 1));
}

// Linear rows answer to the break force, angular rows to the break torque,
// whatever the kind: a 100 kg box hangs straight below its anchor (its
// weight is a force) or sticks out 1 m to the side of it (its weight also
// twists, 981 N m; a ball joint takes that twist only at its cone limit,
// which it reaches swinging, with a blow well past its weight).
TEST_F(JointSlots, BreakForceAndBreakTorqueEachLimitTheirOwnLoad) {
  // Below the anchor, the weight of 100 × 9.81 ≈ 981 N loads only the linear rows. So a 500 N
  // force limit breaks, while a torque limit of 1 holds. To the side, the 1 m lever adds 981 N m,
  // so a 500 N m torque limit breaks; 2000 and 2000 holds both loads. The spherical cases need the
  // 0.1 rad cone to carry any twist, and a limit of 1e5 holds the blow at the cone.
  struct Case {
    int type;
    bool to_the_side;
    float cone;  // spherical limit cone, 0 for none
    float force, torque;
    bool breaks;
  } cases[] = {
      {physx3::JOINT_SPHERICAL, false, 0, 1e9f, 1, false},   {physx3::JOINT_REVOLUTE, false, 0, 1e9f, 1, false},
      {physx3::JOINT_FIXED, false, 0, 1e9f, 1, false},       {physx3::JOINT_DISTANCE, false, 0, 1e9f, 1, false},
      {physx3::JOINT_D6, false, 0, 1e9f, 1, false},          {physx3::JOINT_FIXED, false, 0, 500, 1e9f, true},
      {physx3::JOINT_FIXED, true, 0, 1e9f, 500, true},       {physx3::JOINT_FIXED, true, 0, 2000, 2000, false},
      {physx3::JOINT_REVOLUTE, false, 0, 500, 1e9f, true},   {physx3::JOINT_REVOLUTE, true, 0, 1e9f, 500, true},
      {physx3::JOINT_REVOLUTE, true, 0, 2000, 2000, false},  {physx3::JOINT_SPHERICAL, false, 0, 500, 1e9f, true},
      {physx3::JOINT_SPHERICAL, true, 0.1f, 1e9f, 500, true}, {physx3::JOINT_SPHERICAL, true, 0.1f, 1e5f, 1e5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.type << (c.to_the_side ? ", to the side" : ", below")
                                    << ", force " << c.force << ", torque " << c.torque);
    box = host->create_box(0, 0.5f, 0.5f, 0.5f, 0, 5, 0, 800, material, 0, 0, 0);
    vexa3d::vec3 local(0, 1, 0), world(0, 6, 0);
    // Local (−1, 0, 0) from a centre at (0, 5, 0) meets the world point (−1, 5, 0), leaving the
    // box 1 m to the +x side of its anchor.
    if (c.to_the_side) {
      local = vexa3d::vec3(-1, 0, 0);
      world = vexa3d::vec3(-1, 5, 0);
    }
    vexa3d::quat identity;
    int joint = host->create_joint(c.type, box, &local, &identity, kNoActor, &world, &identity);
    ASSERT_GT(joint, 0);
    // Only the spherical cases to the side set a cone; without one, a ball joint carries no twist.
    if (c.cone > 0) {
      EXPECT_TRUE(host->spherical_joint_set_limit_cone(joint, c.cone, c.cone, -1));
    }
    EXPECT_TRUE(host->joint_set_break_force(joint, c.force, c.torque));
    step(60);
    EXPECT_EQ(bool(entry(joint)->joint->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN), c.breaks);
    // 4.5 m is half a metre below the start, enough to tell a box that fell from one that sagged.
    EXPECT_EQ(body()->getGlobalPose().p.y < 4.5f, c.breaks) << "a box let go falls";
    EXPECT_TRUE(host->release_joint(joint));
    EXPECT_TRUE(host->release_actor(box));
  }
}

// What a joint cannot take is refused and changes nothing; a NaN distance
// limit is no limit, as any limit not above 0 is.
TEST_F(JointSlots, SettersRefuseWhatTheJointCannotTake) {
  // Three boxes hang; box ends up naming the rope's box, which none of the later checks read.
  int ball = hang_box(physx3::JOINT_SPHERICAL, false);
  int hinge = hang_box(physx3::JOINT_REVOLUTE, false);
  int rope = hang_box(physx3::JOINT_DISTANCE, false);
  // Known values are set first, so the checks after the refusals can show that each refusal
  // changed nothing.
  ASSERT_TRUE(host->joint_set_break_force(ball, 100, 200));
  ASSERT_TRUE(host->spherical_joint_set_limit_cone(ball, 0.5f, 0.5f, -1));
  ASSERT_TRUE(host->distance_joint_set_limits(rope, 1, 2));
  const float kPi = 3.14159265f;
  struct Case {
    const char* what;
    std::function<bool()> call;
  } refused[] = {
      {"NaN break force", [&] { return host->joint_set_break_force(ball, NAN, 1); }},
      {"NaN break torque", [&] { return host->joint_set_break_force(ball, 1, NAN); }},
      {"negative break force", [&] { return host->joint_set_break_force(ball, -1, 1); }},
      {"negative break torque", [&] { return host->joint_set_break_force(ball, 1, -1); }},
      {"cone of pi about y", [&] { return host->spherical_joint_set_limit_cone(ball, kPi, 0.5f, -1); }},
      {"cone of pi about z", [&] { return host->spherical_joint_set_limit_cone(ball, 0.5f, kPi, -1); }},
      {"NaN cone", [&] { return host->spherical_joint_set_limit_cone(ball, NAN, 0.5f, -1); }},
      {"NaN drive", [&] { return host->revolute_joint_set_drive_velocity(hinge, NAN); }},
      {"infinite maximum distance", [&] { return host->distance_joint_set_limits(rope, 0, INFINITY); }},
      {"infinite minimum distance", [&] { return host->distance_joint_set_limits(rope, INFINITY, 2); }},
  };
  // Each refused call must return false; its label names the failure.
  for (const Case& c : refused) EXPECT_FALSE(c.call()) << c.what;
  float force, torque, y, z, contact;
  // The break force and torque still read 100 and 200 after four refused updates.
  entry(ball)->joint->getBreakForce(force, torque);
  EXPECT_EQ(force, 100.0f);
  EXPECT_EQ(torque, 200.0f);
  static_cast<physx::PxSphericalJoint*>(entry(ball)->joint)->getLimitCone(y, z, contact);
  EXPECT_EQ(y, 0.5f);
  EXPECT_EQ(z, 0.5f);
  // The NaN drive was refused, so the drive was never switched on.
  EXPECT_FALSE(static_cast<physx::PxRevoluteJoint*>(entry(hinge)->joint)->getRevoluteJointFlags() &
               physx::PxRevoluteJoint::Flag::eDRIVE_ENABLED);
  auto* limits = static_cast<physx::PxDistanceJoint*>(entry(rope)->joint);
  EXPECT_EQ(limits->getMaxDistance(), 2.0f);
  EXPECT_EQ(limits->getMinDistance(), 1.0f);

  using Flag = physx::PxDistanceJoint::Flag;
  // The expected flags for each pair. A NaN or a value not above 0 turns that side off, and a side
  // that is off reads back 0. So {NaN, 2} keeps only the maximum, and {−∞, 3} does the same.
  struct Limits {
    float min, max;
    physx::PxU32 flags;
  } limit_cases[] = {{NAN, NAN, 0}, {NAN, 2, Flag::eMAX_DISTANCE_ENABLED}, {1, NAN, Flag::eMIN_DISTANCE_ENABLED},
                     {-INFINITY, 3, Flag::eMAX_DISTANCE_ENABLED}};
  for (const Limits& l : limit_cases) {
    SCOPED_TRACE(testing::Message() << "limits " << l.min << ", " << l.max);
    // These are accepted, unlike an infinite value, which was refused above.
    EXPECT_TRUE(host->distance_joint_set_limits(rope, l.min, l.max));
    EXPECT_EQ(limits->getDistanceJointFlags(), l.flags);
    if (!(l.flags & Flag::eMAX_DISTANCE_ENABLED)) {
      EXPECT_EQ(limits->getMaxDistance(), 0.0f);
    }
    if (!(l.flags & Flag::eMIN_DISTANCE_ENABLED)) {
      EXPECT_EQ(limits->getMinDistance(), 0.0f);
    }
  }
}

// A side whose actor is not rigid joins the world, but the entry names the
// actor it was given, until that actor goes.
TEST_F(JointSlots, ASideThatIsNotRigidIsTheWorldAndTheEntryNamesIt) {
  box = host->create_box(0, 0.5f, 0.5f, 0.5f, 0, 5, 0, 1000, material, 0, 0, 0);
  // A particle system, which is not a rigid actor, serves as the second side.
  int ps = host->particle_system_create(0, 8, false, false);
  ASSERT_GT(ps, 0);
  vexa3d::vec3 local(0, 1, 0), world(0, 6, 0);
  vexa3d::quat identity;
  int joint = host->create_joint(physx3::JOINT_FIXED, box, &local, &identity, ps, &world, &identity);
  ASSERT_GT(joint, 0);
  // The entry keeps the particle actor it was given, even though the PhysX joint holds the world
  // on that side.
  physx::PxActor* particles = static_cast<physx3::ActorEntry*>(host->get_actor_entry(ps))->actor;
  EXPECT_EQ(entry(joint)->actor1, particles);
  physx::PxRigidActor *a0, *a1;
  entry(joint)->joint->getActors(a0, a1);
  EXPECT_EQ(a0, body());
  EXPECT_EQ(a1, nullptr) << "held by the world";
  step(30);
  // 30 steps under gravity with the box still within 2 cm of its start shows the world really
  // holds it.
  EXPECT_NEAR(body()->getGlobalPose().p.y, 5.0f, 0.02f);
  // Releasing the particle system clears the entry's second side, while the first side still names
  // the box.
  EXPECT_TRUE(host->release_actor(ps));
  EXPECT_EQ(entry(joint)->actor1, nullptr) << "the entry names no released actor";
  EXPECT_EQ(entry(joint)->actor0, body());
}

TEST_F(JointSlots, CreationFailures) {
  // The box a is valid, so each failure below comes from the argument under test.
  int a = host->create_box(0, 1, 1, 1, 0, 0, 0, 1, material, 0, 0, 0);
  vexa3d::vec3 p;
  vexa3d::quat q;
  // An id of 0 means no joint; kinds 6 and −1 are refused, and no entry exists under 0.
  EXPECT_EQ(host->create_joint(6, a, &p, &q, 0, &p, &q), 0);
  EXPECT_EQ(host->create_joint(-1, a, &p, &q, 0, &p, &q), 0);
  EXPECT_EQ(host->get_joint_entry(0), nullptr);
  EXPECT_EQ(host->create_joint(physx3::JOINT_FIXED, 777, &p, &q, 778, &p, &q), 0) << "neither actor exists";
  EXPECT_EQ(host->create_joint(physx3::JOINT_FIXED, a, &p, &q, a, &p, &q), 0) << "an actor with itself";
  // A null local position is refused.
  EXPECT_EQ(host->create_joint(physx3::JOINT_FIXED, a, nullptr, &q, 0, &p, &q), 0);
  vexa3d::quat bad;
  // A quaternion with w = 5 is far from unit length and is refused as an orientation.
  bad.w = 5;
  EXPECT_EQ(host->create_joint(physx3::JOINT_FIXED, a, &p, &bad, 0, &p, &q), 0);
  EXPECT_FALSE(host->release_joint(12345));
}

TEST_F(JointSlots, DistanceLimitsKeepTheBoxWithinTheMaximum) {
  // No push; the distance joint starts with both frames at (0, 6, 0), a distance of 0.
  int joint = hang_box(physx3::JOINT_DISTANCE, false);
  EXPECT_TRUE(host->distance_joint_set_limits(joint, 0, 2));
  auto* limits = static_cast<physx::PxDistanceJoint*>(entry(joint)->joint);
  // A maximum of 2 enables only the maximum, since a minimum of 0 is not above 0; the tolerance
  // reads 0.
  EXPECT_EQ(limits->getDistanceJointFlags(), physx::PxU32(physx::PxDistanceJoint::Flag::eMAX_DISTANCE_ENABLED));
  EXPECT_FLOAT_EQ(limits->getMaxDistance(), 2.0f);
  EXPECT_FLOAT_EQ(limits->getTolerance(), 0.0f);
  step(150);
  // It fell until the 2 m limit caught it.
  EXPECT_NEAR(distance(anchor(), physx::PxVec3(0, 6, 0)), 2.0f, 0.03f);

  // Swapping which value is above 0 swaps which flag is set: a maximum of 0 turns that side off.
  EXPECT_TRUE(host->distance_joint_set_limits(joint, 1, 0));
  EXPECT_EQ(limits->getDistanceJointFlags(), physx::PxU32(physx::PxDistanceJoint::Flag::eMIN_DISTANCE_ENABLED));
  int hinge = hang_box(physx3::JOINT_REVOLUTE, false);
  EXPECT_FALSE(host->distance_joint_set_limits(hinge, 0, 2)) << "not a distance joint";
  // The reserved joint slots refuse even a valid distance joint.
  EXPECT_FALSE(host->joint_reserved_a(joint));
  EXPECT_FALSE(host->joint_reserved_b(joint));
}

TEST_F(JointSlots, AutomaticContactDistances) {
  int slider = hang_box(physx3::JOINT_PRISMATIC, false);
  auto* prismatic = static_cast<physx::PxPrismaticJoint*>(entry(slider)->joint);
  // A contact of −1 asks the plug-in to choose one. The cases expect 0.01 for a 2 m range, 0.0049
  // for a 0.01 m range (just under half of it), and an explicit 0.2 kept as given.
  struct Limit {
    float lower, upper, contact, expected;
  } limits[] = {{-1, 1, -1, 0.01f}, {0, 0.01f, -1, 0.0049f}, {0, 1, 0.2f, 0.2f}};
  for (const Limit& l : limits) {
    EXPECT_TRUE(host->prismatic_joint_set_limits(slider, l.lower, l.upper, l.contact));
    EXPECT_FLOAT_EQ(prismatic->getLimit().contactDistance, l.expected);
    EXPECT_FLOAT_EQ(prismatic->getLimit().lower, l.lower);
    EXPECT_FLOAT_EQ(prismatic->getLimit().upper, l.upper);
  }
  // Setting limits also turns the limit on.
  EXPECT_TRUE(prismatic->getPrismaticJointFlags() & physx::PxPrismaticJoint::Flag::eLIMIT_ENABLED);
  EXPECT_FALSE(host->prismatic_joint_set_limits(slider, 1, -1, -1)) << "lower above upper";

  int ball = hang_box(physx3::JOINT_SPHERICAL, false);
  auto* spherical = static_cast<physx::PxSphericalJoint*>(entry(ball)->joint);
  // With the contact chosen automatically, cones of 0.1 and 0.2 rad expect 0.049, just under half
  // the smaller angle, while cones of 1 and 2 rad expect 0.1.
  struct Cone {
    float y, z, expected;
  } cones[] = {{0.1f, 0.2f, 0.049f}, {1, 2, 0.1f}};
  for (const Cone& c : cones) {
    EXPECT_TRUE(host->spherical_joint_set_limit_cone(ball, c.y, c.z, -1));
    float y, z, contact;
    spherical->getLimitCone(y, z, contact);
    EXPECT_FLOAT_EQ(contact, c.expected);
    EXPECT_FLOAT_EQ(y, c.y);
    EXPECT_FLOAT_EQ(z, c.z);
  }
  // Each typed setter refuses a joint of another kind.
  EXPECT_FALSE(host->spherical_joint_set_limit_cone(slider, 0.1f, 0.1f, -1)) << "not spherical";
  EXPECT_FALSE(host->prismatic_joint_set_limits(ball, 0, 1, -1)) << "not prismatic";
}

TEST_F(JointSlots, LimitedSliderStopsAtItsUpperLimit) {
  // This box is pushed at 3 m/s along x, the slide axis, so it runs into the +0.5 limit.
  int slider = hang_box(physx3::JOINT_PRISMATIC);
  EXPECT_TRUE(host->prismatic_joint_set_limits(slider, -0.5f, 0.5f, -1));
  float furthest = 0;
  for (int i = 0; i < 100; ++i) {
    step(1);
    furthest = std::max(furthest, anchor().x);
  }
  // Getting past 0.45 shows the slider reached the limit; staying under 0.52 shows the limit
  // stopped it.
  EXPECT_GT(furthest, 0.45f) << "it reached the limit";
  EXPECT_LT(furthest, 0.5f + 0.02f) << "and went no further";
}

TEST_F(JointSlots, ConeLimitHoldsTheSwing) {
  // Both frames' x axes (the twist axis) point down along the pendulum.
  box = host->create_box(0, 0.5f, 0.5f, 0.5f, 0, 5, 0, 1000, material, 0, 0, 0);
  vexa3d::vec3 local(0, 1, 0), world(0, 6, 0);
  vexa3d::quat down;
  // A −90° turn about z, (0, 0, −√½, √½), carries the x axis onto −y, so the twist axis points
  // down.
  down.z = -std::sqrt(0.5f);
  down.w = std::sqrt(0.5f);
  int ball = host->create_joint(physx3::JOINT_SPHERICAL, box, &local, &down, kNoActor, &world, &down);
  EXPECT_TRUE(host->spherical_joint_set_limit_cone(ball, 0.3f, 0.3f, -1));
  EXPECT_TRUE(host->actor_set_linear_velocity(box, 3, 0, 3));
  float worst = 0;
  for (int i = 0; i < 100; ++i) {
    step(1);
    // The pendulum's swing away from straight down.
    btVector3 axis = quatRotate(physx::toBt(body()->getGlobalPose().q), btVector3(0, -1, 0));
    worst = std::max(worst, float(axis.angle(btVector3(0, -1, 0))));
  }
  // The swing stays within the 0.3 rad cone plus 0.05 of slack, and passes 0.2 rad, so the cone
  // was really tested.
  EXPECT_LT(worst, 0.3f + 0.05f);
  EXPECT_GT(worst, 0.2f);
}

TEST_F(JointSlots, RevoluteDriveTurnsTheBoxAtItsVelocity) {
  int hinge = hang_box(physx3::JOINT_REVOLUTE, false);
  // With gravity off, only the drive moves the box.
  EXPECT_TRUE(host->actor_disable_gravity(box, true));
  EXPECT_TRUE(host->revolute_joint_set_drive_velocity(hinge, 2.0f));
  step(60);
  physx::PxVec3 w = body()->getAngularVelocity();
  // With identity frames, the hinge axis is x, the axis a PhysX revolute joint turns about; fabs
  // allows for the drive's sign convention.
  EXPECT_NEAR(std::fabs(w.x), 2.0f, 0.05f) << "about the frame's x axis";
  EXPECT_NEAR(w.y, 0, 0.05f);
  EXPECT_NEAR(w.z, 0, 0.05f);
  // This hang_box call pushes its box; a fixed joint has no drive, so the call is refused.
  EXPECT_FALSE(host->revolute_joint_set_drive_velocity(hang_box(physx3::JOINT_FIXED), 1));
}

// Stop (in the fixture) finds no block left behind either way.
TEST_F(JointSlots, JointsBetweenTwoBodiesSurviveReleaseInEitherOrder) {
  // scene is the fixture's scene, read here to count what remains in it.
  physx::PxScene* s = static_cast<physx3::SceneEntry*>(host->get_scene_entry(scene))->scene;
  for (int order = 0; order < 2; ++order) {
    int a = host->create_box(0, 0.5f, 0.5f, 0.5f, 0, 5, 0, 1000, material, 0, 0, 0);
    // The boxes sit 1 m apart on x. The frames at (0.5, 0, 0) and (−0.5, 0, 0) both fall on the
    // world point (0.5, 5, 0).
    int b = host->create_box(0, 0.5f, 0.5f, 0.5f, 1, 5, 0, 1000, material, 0, 0, 0);
    vexa3d::vec3 pa(0.5f, 0, 0), pb(-0.5f, 0, 0);
    vexa3d::quat q;
    int joint = host->create_joint(physx3::JOINT_SPHERICAL, a, &pa, &q, b, &pb, &q);
    ASSERT_GT(joint, 0);
    step(5);
    if (order == 0) {
      // Releasing an actor first makes the entry forget it and marks the joint broken, yet the
      // joint can still be released later.
      EXPECT_TRUE(host->release_actor(a));
      EXPECT_EQ(entry(joint)->actor0, nullptr);
      EXPECT_TRUE(entry(joint)->joint->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN);
      step(5);
      EXPECT_TRUE(host->release_joint(joint));
      EXPECT_TRUE(host->release_actor(b));
    } else {
      EXPECT_TRUE(host->release_joint(joint));
      step(5);
      EXPECT_TRUE(host->release_actor(b));
      EXPECT_TRUE(host->release_actor(a));
    }
  }
  // The scene's world holds no constraint and the scene holds no actor after both orders.
  EXPECT_EQ(s->world()->getNumConstraints(), 0);
  EXPECT_EQ(s->getNbActors(), 0u);
}

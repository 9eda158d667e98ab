// Particles against triangle meshes where a single triangle is not the
// whole story: creases, closed containers and meshes that move.
#include "counting_callbacks.h"

#include <cmath>

using namespace physx;

namespace {

// A mesh's face as particles must keep to it: n.p > d on the particles'
// side.
struct Side {
  PxVec3 n;
  float d;
  float of(const PxVec3& p) const { return n.dot(p) - d; }
};

class ParticleMesh : public pxtest::LayerTest {
 protected:
  PxRigidActor* addMesh(const std::vector<float>& points, const std::vector<PxU32>& indices, bool kinematic = false,
                        const PxVec3& at = PxVec3()) {
    PxTriangleMesh* mesh = cookMesh(points, indices);
    EXPECT_NE(mesh, nullptr);
    PxRigidActor* actor = nullptr;
    if (kinematic) {
      PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
      body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
      actor = body;
    } else {
      actor = physics->createRigidStatic(PxTransform(at));
    }
    EXPECT_NE(actor->createShape(PxTriangleMeshGeometry(mesh), *material), nullptr);
    mesh->release();
    scene->addActor(*actor);
    actors.push_back(actor);
    return actor;
  }

  template <class T>
  T* particles(T* ps, float restOffset) {
    ps->setRestOffset(restOffset);
    ps->setMaxMotionDistance(1.0f);
    scene->addActor(*ps);
    actors.push_back(ps);
    return ps;
  }

  static void create(PxParticleBase* ps, const std::vector<PxVec3>& positions,
                     const std::vector<PxVec3>& velocities = {}) {
    std::vector<PxU32> indices(positions.size());
    for (PxU32 i = 0; i < indices.size(); ++i) indices[i] = i;
    PxParticleCreationData data;
    data.numParticles = PxU32(positions.size());
    data.indexBuffer = PxStrideIterator<const PxU32>(indices.data());
    data.positionBuffer = PxStrideIterator<const PxVec3>(positions.data());
    if (!velocities.empty()) data.velocityBuffer = PxStrideIterator<const PxVec3>(velocities.data());
    ASSERT_TRUE(ps->createParticles(data));
  }

  static std::vector<PxVec3> positions(PxParticleBase* ps) {
    PxParticleReadData* read = ps->lockParticleReadData();
    std::vector<PxVec3> out;
    for (PxU32 i = 0; i < read->validParticleRange; ++i)
      if (read->flagsBuffer[i] & PxParticleFlag::eVALID) out.push_back(read->positionBuffer[i]);
    read->unlock();
    return out;
  }
};

const float kPi = 3.14159265f;

// A crease of two faces 2 m wide and 2 m deep meeting along the z axis,
// each running out from it along a direction in the xy plane; the
// particles' side is between them.
struct Crease {
  const char* name;
  std::vector<float> points;
  std::vector<PxU32> indices = {0, 1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 3};
  Side sides[2];
  PxVec3 bisector;  // into the open side, away from the crease

  Crease(const char* what, const PxVec3& a, const PxVec3& b) : name(what) {
    PxVec3 ra = a * 2, rb = b * 2;
    points = {0, 0, -1, ra.x, ra.y, -1, ra.x, ra.y, 1, 0, 0, 1, rb.x, rb.y, -1, rb.x, rb.y, 1};
    sides[0] = Side{inward(a, b), 0};
    sides[1] = Side{inward(b, a), 0};
    bisector = a + b;
    bisector = bisector * (1 / bisector.magnitude());
  }
  // The normal of the face along `along` on the side of the face along `other`.
  static PxVec3 inward(const PxVec3& along, const PxVec3& other) {
    PxVec3 n(-along.y, along.x, 0);
    return n.dot(other) > 0 ? n : n * -1.0f;
  }
};

}  // namespace

// Particles resting in a crease (L: the two faces at a right angle, V: a
// valley 60 degrees wide) are pushed into it by 5 mm, 2 cm and 10 cm in
// one step, straight in or leaning on either face; every one ends on its
// side of both faces, then and after falling into the crease for a while.
TEST_F(ParticleMesh, PushedIntoACreaseEveryParticleStaysOnItsSideOfEveryFace) {
  const float kOffset = 0.0143f, kDt = 0.01f;
  // L: a floor and a wall; V: a valley 60 degrees wide, its bisector up.
  const Crease creases[] = {
      Crease("L", PxVec3(1, 0, 0), PxVec3(0, 1, 0)),
      Crease("V", PxVec3(std::sin(kPi / 6), std::cos(kPi / 6), 0), PxVec3(-std::sin(kPi / 6), std::cos(kPi / 6), 0))};
  const float pushes[] = {0.005f, 0.02f, 0.1f};
  for (const Crease& crease : creases) {
    for (float push : pushes) {
      SCOPED_TRACE(testing::Message() << crease.name << " crease, push " << push);
      PxRigidActor* mesh = addMesh(crease.points, crease.indices);
      auto* ps = particles(physics->createParticleSystem(64), kOffset);
      ps->setRestitution(0);
      ps->setDynamicFriction(0);
      ps->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
      // At rest a rest offset off both faces, or 5 cm out of the crease;
      // pushed straight in or leaning on either face.
      const PxVec3 rest = crease.bisector * (kOffset / crease.sides[0].n.dot(crease.bisector));
      const PxVec3 across(-crease.bisector.y, crease.bisector.x, 0);
      std::vector<PxVec3> at, velocity;
      for (float lean : {-0.6f, -0.2f, 0.0f, 0.2f, 0.6f}) {
        PxVec3 into = crease.bisector * -1.0f + across * lean;
        into = into * (1 / into.magnitude());
        for (float out : {0.0f, 0.05f}) {
          for (float z : {-0.5f, 0.3f}) {
            at.push_back(rest + crease.bisector * out + PxVec3(0, 0, z));
            velocity.push_back(into * (push / kDt));
          }
        }
      }
      create(ps, at, velocity);
      auto check = [&](const char* when) {
        std::vector<PxVec3> now = positions(ps);
        ASSERT_EQ(now.size(), at.size());
        for (size_t i = 0; i < now.size(); ++i)
          for (const Side& side : crease.sides)
            ASSERT_GT(side.of(now[i]), 0) << when << ": particle " << i << " from (" << at[i].x << ", " << at[i].y
                                          << ") ended at (" << now[i].x << ", " << now[i].y << ")";
      };
      step(1, kDt);
      check("after the push");
      ps->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, false);
      step(50, kDt);
      check("settled");
      ps->release();
      mesh->release();
      actors.clear();
    }
  }
}

// An open box of five faces, 0.6 m square and 1.5 m high, filled by a
// block of 1,000 fluid particles poured in from above: not one leaves it
// through a crease in 5 s.
TEST_F(ParticleMesh, FluidPouredIntoAnOpenBoxStaysInside) {
  const float w = 0.3f, top = 1.5f;
  // Corners: 0-3 the floor, 4-7 the rim above them.
  std::vector<float> points = {-w, 0, -w, w, 0, -w, w, 0, w, -w, 0, w, -w, top, -w, w, top, -w, w, top, w, -w, top, w};
  std::vector<PxU32> indices = {0, 1, 2, 0, 2, 3,   // floor
                                0, 1, 5, 0, 5, 4,   // z = -w
                                1, 2, 6, 1, 6, 5,   // x = +w
                                2, 3, 7, 2, 7, 6,   // z = +w
                                3, 0, 4, 3, 4, 7};  // x = -w
  addMesh(points, indices);
  PxParticleFluid* fluid = physics->createParticleFluid(1000);
  fluid->setRestParticleDistance(0.05f);
  fluid->setStiffness(50);
  fluid->setViscosity(20);
  fluid->setDamping(0.05f);
  fluid->setDynamicFriction(0.1f);
  fluid->setRestitution(0.5f);
  particles(fluid, 0.015f);
  std::vector<PxVec3> block;
  for (int i = 0; i < 1000; ++i)
    block.emplace_back(-0.225f + 0.05f * (i % 10), 0.4f + 0.05f * (i / 100), -0.225f + 0.05f * (i / 10 % 10));
  create(fluid, block);
  for (int s = 0; s < 500; ++s) {
    step(1);
    std::vector<PxVec3> now = positions(fluid);
    ASSERT_EQ(now.size(), 1000u);
    for (size_t i = 0; i < now.size(); ++i) {
      const PxVec3& p = now[i];
      ASSERT_TRUE(std::fabs(p.x) < w && std::fabs(p.z) < w && p.y > 0)
          << "step " << s << ": particle " << i << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
  }
}

// Particles resting on a kinematic mesh floor that then rises at 2 m/s
// (2 cm a step, more than their rest offset) ride on it.
TEST_F(ParticleMesh, ParticlesStayAboveARisingMeshFloor) {
  auto* floor = static_cast<PxRigidDynamic*>(
      addMesh({-2, 0, -2, 2, 0, -2, 2, 0, 2, -2, 0, 2}, {0, 2, 1, 0, 3, 2}, true));
  auto* ps = particles(physics->createParticleSystem(100), 0.0143f);
  std::vector<PxVec3> at;
  for (int i = 0; i < 100; ++i) at.emplace_back(-1.35f + 0.3f * (i % 10), 0.0143f, -1.35f + 0.3f * (i / 10));
  create(ps, at);
  step(20);
  for (int s = 1; s <= 100; ++s) {
    float height = 0.02f * s;
    floor->setKinematicTarget(PxTransform(PxVec3(0, height, 0)));
    step(1);
    std::vector<PxVec3> now = positions(ps);
    for (size_t i = 0; i < now.size(); ++i)
      ASSERT_GT(now[i].y, height) << "step " << s << ": particle " << i << " fell through the floor";
  }
}

// A flat mesh paddle driven at 5 m/s through a slab of floating particles
// pushes every one ahead of its face.
TEST_F(ParticleMesh, AMeshPaddleLeavesNoParticleBehindItsFace) {
  // The paddle faces +x: 2 m square, about the origin of its frame.
  auto* paddle = static_cast<PxRigidDynamic*>(
      addMesh({0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1}, {0, 1, 2, 0, 2, 3}, true, PxVec3(-0.5f, 0, 0)));
  auto* ps = particles(physics->createParticleSystem(1000), 0.0143f);
  ps->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
  std::vector<PxVec3> slab;
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 11; ++y)
      for (int z = 0; z < 11; ++z) slab.emplace_back(0.1f * x, -0.5f + 0.1f * y, -0.5f + 0.1f * z);
  create(ps, slab);
  for (int s = 1; s <= 40; ++s) {
    float face = -0.5f + 0.05f * s;
    paddle->setKinematicTarget(PxTransform(PxVec3(face, 0, 0)));
    step(1);
    std::vector<PxVec3> now = positions(ps);
    for (size_t i = 0; i < now.size(); ++i)
      ASSERT_GT(now[i].x, face) << "step " << s << ": particle " << i << " is behind the paddle";
  }
}

// A kinematic body sent to a target and then put to sleep is at its target
// for what comes after: a box dropped there lands on it.
TEST_F(ParticleMesh, ASleepingKinematicBodyIsMetAtItsTarget) {
  PxRigidDynamic* platform = addBox(PxVec3(1, 0.1f, 1), PxVec3(0, 0, 0));
  platform->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  step(1);
  platform->setKinematicTarget(PxTransform(PxVec3(5, 0, 0)));
  platform->putToSleep();
  step(1);
  EXPECT_NEAR(platform->getGlobalPose().p.x, 5.0f, 1e-5f);
  PxRigidDynamic* box = addBox(PxVec3(0.2f, 0.2f, 0.2f), PxVec3(5, 1, 0));
  step(150);
  EXPECT_NEAR(box->getGlobalPose().p.y, 0.3f, 0.02f) << "it fell through the platform";
}

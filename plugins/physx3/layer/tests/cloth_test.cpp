/*
 * Tests that a cloth checks particles written through a writable lock. A fixture builds a small
 * pinned sheet in the scene. Each case writes one bad particle, expects an error at unlock with
 * the old values kept, then steps the cloth and checks that every particle stays finite.
 */
#include "counting_callbacks.h"

#include <cmath>

using namespace physx;

namespace {

class Cloth : public pxtest::LayerTest {
 protected:
  // A 3 x 3 sheet of 0.1 m squares hanging from its first row.
  PxCloth* sheet() {
    std::vector<float> points;
    std::vector<PxClothParticle> particles;
    for (int z = 0; z < 3; ++z)
      for (int x = 0; x < 3; ++x) {
        points.insert(points.end(), {0.1f * x, 1.0f, 0.1f * z});
        // Inverse weight 0 holds the z == 0 row in place; the other six particles hang.
        particles.emplace_back(PxVec3(0.1f * x, 1.0f, 0.1f * z), z == 0 ? 0.0f : 1.0f);
      }
    std::vector<PxU32> triangles;
    for (PxU32 z = 0; z < 2; ++z)
      for (PxU32 x = 0; x < 2; ++x) {
        // Each square splits into triangles a-c-b and b-c-d; for the first square a = 0, b = 1, c
        // = 3, d = 4, giving 8 triangles over the 2 x 2 squares.
        PxU32 a = z * 3 + x, b = a + 1, c = a + 3, d = c + 1;
        triangles.insert(triangles.end(), {a, c, b, b, c, d});
      }
    PxClothMeshDesc desc;
    desc.points.count = 9;
    desc.points.stride = 12;
    desc.points.data = points.data();
    desc.triangles.count = PxU32(triangles.size() / 3);
    desc.triangles.stride = 12;
    desc.triangles.data = triangles.data();
    // The fabric is built with (0, -1, 0) as the gravity direction.
    PxClothFabric* fabric = PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0));
    EXPECT_NE(fabric, nullptr);
    PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles.data(), 0);
    // The fixture drops its own fabric reference once the cloth is made.
    fabric->release();
    EXPECT_NE(cloth, nullptr);
    scene->addActor(*cloth);
    // Listed so TearDown releases it.
    actors.push_back(cloth);
    return cloth;
  }
};

}  // namespace

// Particles written through a writable lock are checked as setParticles
// checks them: a NaN or negative inverse weight, or a position that is not
// finite, is refused whole at unlock and the cloth simulates on unharmed.
TEST_F(Cloth, AWritableUnlockRefusesParticlesThatAreNotFinite) {
  PxCloth* cloth = sheet();
  struct Case {
    const char* what;
    int particle;
    PxReal invWeight;
    float x;
  } cases[] = {{"NaN inverse weight", 4, NAN, 0.1f},
               {"negative inverse weight", 5, -1.0f, 0.2f},
               {"infinite position", 7, 1.0f, INFINITY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.messages.clear();
    PxClothParticleData* data = cloth->lockParticleData(PxDataAccessFlag::eWRITABLE);
    ASSERT_NE(data, nullptr);
    PxClothParticle kept = data->particles[c.particle];
    data->particles[c.particle].invWeight = c.invWeight;
    data->particles[c.particle].pos.x = c.x;
    data->unlock();
    EXPECT_TRUE(errors.saw("PxCloth::unlockParticleData"));
    data = cloth->lockParticleData();
    EXPECT_EQ(data->particles[c.particle].invWeight, kept.invWeight);
    // The second case writes a valid x of 0.2 beside its bad weight; finding pos.x unchanged shows
    // the whole write is refused, not just the weight.
    EXPECT_EQ(data->particles[c.particle].pos.x, kept.pos.x);
    data->unlock();
    // Twenty steps check that the refused write left the simulation unharmed.
    step(20);
    data = cloth->lockParticleData();
    for (PxU32 i = 0; i < cloth->getNbParticles(); ++i) {
      EXPECT_TRUE(data->particles[i].pos.isFinite()) << i;
      EXPECT_GE(data->particles[i].invWeight, 0.0f) << i;
    }
    data->unlock();
  }
  errors.messages.clear();
  PxClothParticleData* data = cloth->lockParticleData(PxDataAccessFlag::eWRITABLE);
  // Particle 4 is the middle one; inverse weight 0 pins it, a valid value, so no error is
  // expected.
  data->particles[4].invWeight = 0;
  data->unlock();
  EXPECT_TRUE(errors.messages.empty());
  data = cloth->lockParticleData();
  EXPECT_EQ(data->particles[4].invWeight, 0.0f) << "a valid write is taken";
  data->unlock();
}

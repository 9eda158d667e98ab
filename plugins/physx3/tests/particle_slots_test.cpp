/*
 * Tests of the plug-in's particle systems and fluids: creation and the optional initial fill,
 * feeding positions to and from a VertexPool, and exchanging spawn and kill lists with the host's
 * ParticleSystemData record. They also cover collision with a plane and a triangle mesh, refusal
 * of bad arguments, and release in any order. The ParticleSlots fixture adds actor_of to reach the
 * PhysX particle actor and record to build a host record. It also adds drop_onto_floor, which runs
 * one floor check for both kinds of system. Record positions start at a sentinel outside every
 * position a test sets, so slots the plug-in did not write stay recognisable.
 */
#include "fake_system.h"

#include "vexa3d/mesh.h"
#include "vexa3d/particle_system.h"
#include "vexa3d/vertex_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace physx3_test;

namespace {

class ParticleSlots : public StartedPlugin {
 protected:
  // No null checks: the id must name a live particle actor.
  physx::PxParticleBase* actor_of(int id) {
    return static_cast<physx3::ActorEntry*>(host->get_actor_entry(id))->actor->is<physx::PxParticleBase>();
  }
  // A host record of max slots, every position at the sentinel.
  vexa3d::ParticleSystemData* record(vexa3d::ParticleSystem& ps, vexa3d::u64 max) {
    // EXPECT rather than ASSERT, so the helper still returns the record's data if create fails.
    EXPECT_TRUE(ps.create(max));
    vexa3d::ParticleSystemData* data = ps.get_particle_system_data();
    for (vexa3d::u64 i = 0; i < max; ++i) data->positions[i] = kSentinel;
    return data;
  }
  // A particle system, then a fluid, of count particles in the cube from
  // -5 to 5, stepped onto a floor at y = -6: none ever below it.
  void drop_onto_floor(int count, int steps);
  static constexpr float kSentinelValue = 123.0f;
  // At 123 on every axis, well outside the −5..5 start cube and every position the tests write.
  const vexa3d::vec3 kSentinel{kSentinelValue, kSentinelValue, kSentinelValue};
};

// Lowest y over the valid particles.
float lowest(physx::PxParticleBase* ps) {
  // Only slots below validParticleRange that carry eVALID count. The read data is locked here and
  // must be unlocked before the next step. With no valid particle the result stays 1e30.
  physx::PxParticleReadData* read = ps->lockParticleReadData();
  float low = 1e30f;
  for (physx::PxU32 i = 0; i < read->validParticleRange; ++i)
    if (read->flagsBuffer[i] & physx::PxParticleFlag::eVALID) low = std::min(low, read->positionBuffer[i].y);
  read->unlock();
  return low;
}

void ParticleSlots::drop_onto_floor(int count, int steps) {
  // Runs once as a plain system and once as a fluid, each with an initial fill, releasing each
  // before the next. The fluid arguments are size 0.2, viscosity 10 and stiffness 20.
  for (bool fluid : {false, true}) {
    SCOPED_TRACE(fluid);
    int ps = fluid ? host->particle_system_create_fluid(0, count, false, 0.2f, 10, 20, true)
                   : host->particle_system_create(0, count, false, true);
    physx::PxParticleBase* actor = actor_of(ps);
    float low = 1e30f;
    for (int i = 0; i < steps; ++i) {
      step(1);
      // The minimum over every step catches a particle that dips through the floor and is pushed
      // back later.
      low = std::min(low, lowest(actor));
    }
    EXPECT_GE(low, -6.0f);
    EXPECT_LT(lowest(actor), -5.9f) << "they fell onto it";
    // An unchanged count shows that no particle was lost on the way down.
    EXPECT_EQ(actor->getNbParticles(), physx::PxU32(count));
    EXPECT_TRUE(host->release_actor(ps));
  }
}

}  // namespace

TEST_F(ParticleSlots, InitFillsTheCubeAndCopiesOut) {
  // The last argument true fills the system with its full count at creation; false, below, leaves
  // it empty.
  int ps = host->particle_system_create(0, 1000, false, true);
  ASSERT_GT(ps, 0);
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 1000u);
  vexa3d::ParticleSystem host_ps;
  vexa3d::ParticleSystemData* data = record(host_ps, 1000);
  EXPECT_TRUE(host->particle_system_to_vexa3d_ps(ps, data));
  for (int i = 0; i < 1000; ++i) {
    for (float c : {data->positions[i].x, data->positions[i].y, data->positions[i].z}) {
      EXPECT_GE(c, -5.0f);
      EXPECT_LT(c, 5.0f);
    }
  }
  auto* entry = static_cast<physx3::ActorEntry*>(host->get_actor_entry(ps));
  // The plug-in's own particle bookkeeping also holds the full count.
  EXPECT_EQ(entry->particles->count, 1000u);
  EXPECT_TRUE(actor_of(ps)->getParticleReadDataFlags() & physx::PxParticleReadDataFlag::eVELOCITY_BUFFER);

  int empty = host->particle_system_create(0, 1000, false, false);
  EXPECT_EQ(actor_of(empty)->getNbParticles(), 0u);
  // Copying out an empty system still succeeds. The fresh record below shows that it writes no
  // position.
  EXPECT_TRUE(host->particle_system_to_vexa3d_ps(empty, data));
  vexa3d::ParticleSystem other;
  vexa3d::ParticleSystemData* untouched = record(other, 1000);
  EXPECT_TRUE(host->particle_system_to_vexa3d_ps(empty, untouched));
  EXPECT_FLOAT_EQ(untouched->positions[0].x, kSentinelValue);
}

TEST_F(ParticleSlots, ParticlesNeverSinkThroughAPlane) {
  // Per its comment, the plane lies at y = −6, one metre below the bottom of the start cube.
  ASSERT_GT(host->create_plane(0, 0, 1, 0, 6, material), 0);  // y = -6
  drop_onto_floor(2000, 300);
}

// A floor of 6 x 6 squares of 10 m, two triangles each, at y = -6.
void fill_floor(vexa3d::Mesh& mesh) {
  const int n = 6;
  vexa3d::MeshData* data = mesh.get_mesh_data();
  ASSERT_TRUE(data->alloc((n + 1) * (n + 1), 2 * n * n, 32));
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) data->set_vertex_position(z * (n + 1) + x, vexa3d::vec3(x * 10 - 30, -6, z * 10 - 30));
  vexa3d::u32 face = 0;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // For the first square, a = 0, b = 1 (next in x), c = 7 (next in z) and d = 8. The winding
      // faces up like fill_ground: (c − a) × (b − a) = (0,0,10) × (10,0,0) = (0,100,0).
      vexa3d::u32 a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      data->set_face(face++, a, c, b);
      data->set_face(face++, b, c, d);
    }
}

TEST_F(ParticleSlots, ParticlesNeverSinkThroughATriangleMesh) {
  vexa3d::Mesh floor;
  fill_floor(floor);
  // Density 0 makes the floor a static mesh.
  ASSERT_GT(host->create_mesh(0, &floor, 0, 0, 0, 0, material), 0);
  drop_onto_floor(1000, 500);
}

TEST_F(ParticleSlots, FluidColumnSpreadsAndSettles) {
  ASSERT_GT(host->create_plane(0, 0, 1, 0, 0, material), 0);
  // 6 × 6 × 20 = 720 particles, spaced by the particle size of 0.1, in a column 0.5 m wide whose
  // top starts at 0.05 + 19 × 0.1 = 1.95.
  const int side = 6, height = 20;
  const float size = 0.1f;
  vexa3d::VertexPool pool;
  ASSERT_TRUE(pool.create(side * side * height));
  int k = 0;
  for (int y = 0; y < height; ++y)
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x)
        pool.set_vertex_position(k++, vexa3d::vec4(x * size, 0.05f + y * size, z * size, 1));
  // Created with no initial fill, so the first feed from the pool creates the particles.
  int fluid = host->particle_system_create_fluid(0, side * side * height, false, size, 20, 50, false);
  ASSERT_GT(fluid, 0);
  ASSERT_TRUE(host->particle_system_from_vertex_pool(fluid, &pool));

  step(400);
  ASSERT_TRUE(host->particle_system_to_vertex_pool(fluid, &pool));
  std::vector<vexa3d::vec4> before;
  for (int i = 0; i < k; ++i) before.push_back(pool.get_vertex_position(i));
  // Twenty steps after the snapshot are taken as 0.2 s, the divisor used in the speed check below.
  step(20);
  ASSERT_TRUE(host->particle_system_to_vertex_pool(fluid, &pool));
  float top = 0, reach = 0, moved = 0;
  for (int i = 0; i < k; ++i) {
    vexa3d::vec4 p = pool.get_vertex_position(i);
    EXPECT_GE(p.y, 0.0f);
    top = std::max(top, p.y);
    // Measured from the column's centre at x = z = 0.25; it must exceed 2 × 6 × 0.1 = 1.2.
    reach = std::max(reach, std::max(std::fabs(p.x - 0.25f), std::fabs(p.z - 0.25f)));
    // Sums the per-axis distances moved, so the mean speed below is judged in the L1 sense.
    moved += std::fabs(p.y - before[i].y) + std::fabs(p.x - before[i].x) + std::fabs(p.z - before[i].z);
  }
  // A bound of 0.5 × 20 × 0.1 = 1.0, about half the starting height.
  EXPECT_LT(top, 0.5f * height * size) << "the column fell";
  EXPECT_GT(reach, 2.0f * side * size) << "and spread";
  EXPECT_LT(moved / k / 0.2f, 0.05f) << "mean speed, m/s: it settled";
}

// The first feed creates the particles; when that fails (a position that
// is not finite) it says so and the next feed creates them, rather than
// the system taking the pool as fed and never holding a particle.
TEST_F(ParticleSlots, AFirstFeedThatFailsIsReportedAndTriedAgain) {
  // Four slots, no initial fill, so this pool's first feed is the one that creates the particles.
  int ps = host->particle_system_create(0, 4, false, false);
  vexa3d::VertexPool pool;
  ASSERT_TRUE(pool.create(4));
  for (int i = 0; i < 4; ++i) pool.set_vertex_position(i, vexa3d::vec4(float(i), 1, 0, 1));
  pool.set_vertex_position(2, vexa3d::vec4(NAN, 1, 0, 1));
  EXPECT_FALSE(host->particle_system_from_vertex_pool(ps, &pool));
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 0u);
  pool.set_vertex_position(2, vexa3d::vec4(2, 1, 0, 1));
  EXPECT_TRUE(host->particle_system_from_vertex_pool(ps, &pool));
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 4u);
}

TEST_F(ParticleSlots, PoolSizeMustMatch) {
  // The pool must hold exactly the system's count of 8. A smaller pool, an empty pool, a null pool
  // and an unknown id are all refused and create nothing.
  int ps = host->particle_system_create(0, 8, false, false);
  vexa3d::VertexPool small, empty;
  ASSERT_TRUE(small.create(4));
  EXPECT_FALSE(host->particle_system_from_vertex_pool(ps, &small));
  EXPECT_FALSE(host->particle_system_to_vertex_pool(ps, &small));
  EXPECT_FALSE(host->particle_system_from_vertex_pool(ps, &empty));
  EXPECT_FALSE(host->particle_system_from_vertex_pool(ps, nullptr));
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 0u);
  EXPECT_FALSE(host->particle_system_to_vertex_pool(4242, &small));

  vexa3d::VertexPool pool;
  ASSERT_TRUE(pool.create(8));
  for (int i = 0; i < 8; ++i) pool.set_vertex_position(i, vexa3d::vec4(float(i), 1, 2, 1));
  EXPECT_TRUE(host->particle_system_from_vertex_pool(ps, &pool));
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 8u);
  // Later calls move the particles to the pool.
  pool.set_vertex_position(3, vexa3d::vec4(9, 9, 9, 1));
  // Slot 3 now reads 9, while slot 5 keeps the 5 from the first feed.
  EXPECT_TRUE(host->particle_system_from_vertex_pool(ps, &pool));
  vexa3d::VertexPool out;
  ASSERT_TRUE(out.create(8));
  EXPECT_TRUE(host->particle_system_to_vertex_pool(ps, &out));
  EXPECT_FLOAT_EQ(out.get_vertex_position(3).x, 9.0f);
  EXPECT_FLOAT_EQ(out.get_vertex_position(5).x, 5.0f);
}

TEST_F(ParticleSlots, HostRecordSpawnsAndKills) {
  int ps = host->particle_system_create(0, 8, false, false);
  vexa3d::ParticleSystem host_ps;
  vexa3d::ParticleSystemData* data = record(host_ps, 8);
  // A fresh record has nothing to spawn or kill, so the call succeeds even for an unknown id.
  EXPECT_TRUE(host->particle_system_from_vexa3d_ps(4242, data)) << "nothing to do, whatever the id";

  vexa3d::u64 spawned[] = {1, 3, 3, 99, 5};  // a repeat and one out of range
  data->spawned_indices = spawned;
  data->num_spawned = 5;
  for (vexa3d::u64 i : {1, 3, 5}) data->positions[i] = vexa3d::vec3(float(i), 0, 0);
  // The repeated 3 is counted once and 99 (≥ 8) is ignored, which leaves 3 alive. The plug-in
  // clears num_spawned and sets state 1 on each spawned slot.
  EXPECT_TRUE(host->particle_system_from_vexa3d_ps(ps, data));
  EXPECT_EQ(data->num_spawned, 0u);
  EXPECT_EQ(data->num_alive, 3u);
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 3u);
  for (vexa3d::u64 i = 0; i < 8; ++i)
    EXPECT_EQ(data->states[i], (i == 1 || i == 3 || i == 5) ? 1u : 0u) << i;

  vexa3d::u64 killed[] = {0, 3, 42, 5};  // 0 was never alive, 42 is out of range
  data->killed_indices = killed;
  data->num_killed = 4;
  // Slot 0 was never alive and 42 is out of range, so only 3 and 5 are released, leaving slot 1.
  EXPECT_TRUE(host->particle_system_from_vexa3d_ps(ps, data));
  EXPECT_EQ(data->num_killed, 0u);
  EXPECT_EQ(data->num_alive, 1u);
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 1u);
  EXPECT_TRUE(actor_of(ps)->isParticleValid(1));

  // Released particles keep their old place in the record.
  data->positions[3] = kSentinel;
  EXPECT_TRUE(host->particle_system_to_vexa3d_ps(ps, data));
  EXPECT_FLOAT_EQ(data->positions[1].x, 1.0f);
  EXPECT_FLOAT_EQ(data->positions[3].x, kSentinelValue);
  // Cleared so that host_ps holds no pointer to these local arrays when it is destroyed.
  data->spawned_indices = nullptr;
  data->killed_indices = nullptr;
}

// The host's emitter and the plug-in together: the host only lists
// requests, the plug-in keeps the states and the alive count.
TEST_F(ParticleSlots, HostEmitterParticlesEnterAndLeaveTheSimulation) {
  int ps = host->particle_system_create(0, 4, false, false);
  vexa3d::ParticleSystem emitter;
  ASSERT_TRUE(emitter.create(4));
  vexa3d::ParticleSystemData* data = emitter.get_particle_system_data();

  // The host's emitter only fills in the record's spawn list. The plug-in turns those entries into
  // particles, keeps num_alive, and then clears the list.
  ASSERT_EQ(emitter.spawn(3, vexa3d::vec3(1, 2, 3), vexa3d::vec3()), 3u);
  EXPECT_TRUE(host->particle_system_from_vexa3d_ps(ps, data));
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 3u);
  EXPECT_EQ(data->num_alive, 3u) << "counted once";
  EXPECT_EQ(data->num_spawned, 0u);

  // kill only lists slot 1. The next call releases its particle and marks the slot free.
  ASSERT_TRUE(emitter.kill(1));
  EXPECT_TRUE(host->particle_system_from_vexa3d_ps(ps, data));
  EXPECT_FALSE(actor_of(ps)->isParticleValid(1)) << "the killed particle left the simulation";
  EXPECT_TRUE(actor_of(ps)->isParticleValid(0));
  EXPECT_TRUE(actor_of(ps)->isParticleValid(2));
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 2u);
  EXPECT_EQ(data->num_alive, 2u);
  EXPECT_EQ(data->num_killed, 0u);
  EXPECT_EQ(data->states[1], static_cast<vexa3d::u32>(vexa3d::PARTICLE_STATE_FREE));

  // The freed slot and the never-used one are handed out again.
  ASSERT_EQ(emitter.spawn(4, vexa3d::vec3(5, 5, 5), vexa3d::vec3()), 2u);
  EXPECT_TRUE(host->particle_system_from_vexa3d_ps(ps, data));
  EXPECT_EQ(actor_of(ps)->getNbParticles(), 4u);
  EXPECT_EQ(data->num_alive, 4u);
  EXPECT_TRUE(host->particle_system_to_vexa3d_ps(ps, data));
  // Slot 1 now holds a particle of the second spawn, at x = 5.
  EXPECT_FLOAT_EQ(data->positions[1].x, 5.0f);
}

TEST_F(ParticleSlots, HostRecordsOfTheWrongSizeAreRefused) {
  int ps = host->particle_system_create(0, 8, false, true);
  vexa3d::ParticleSystem bigger;
  vexa3d::ParticleSystemData* data = record(bigger, 16);
  // A 16-slot record for an 8-particle system is refused both ways. The untouched sentinel shows
  // nothing was written.
  EXPECT_FALSE(host->particle_system_to_vexa3d_ps(ps, data));
  EXPECT_FLOAT_EQ(data->positions[0].x, kSentinelValue);
  EXPECT_EQ(bigger.spawn(2, vexa3d::vec3(), vexa3d::vec3()), 2u);
  EXPECT_FALSE(host->particle_system_from_vexa3d_ps(ps, data));
  EXPECT_FALSE(host->particle_system_to_vexa3d_ps(ps, nullptr));

  vexa3d::ParticleSystem same;
  vexa3d::ParticleSystemData* fits = record(same, 8);
  // A spawn list longer than the 8 slots is refused. It is reset afterwards so that nothing reads
  // past the record.
  fits->num_spawned = 9;  // more than the slots
  EXPECT_FALSE(host->particle_system_from_vexa3d_ps(ps, fits));
  fits->num_spawned = 0;
}

TEST_F(ParticleSlots, NonPositiveSizesAreRefused) {
  EXPECT_EQ(host->particle_system_create(0, 0, false, true), -1);
  EXPECT_EQ(host->particle_system_create(0, -5, false, true), -1);
  EXPECT_EQ(host->particle_system_create(77, 10, false, true), -1) << "no such scene";
  struct Fluid {
    int count;
    float size, viscosity, stiffness;
  } bad[] = {{0, 0.1f, 1, 1}, {10, 0, 1, 1}, {10, -0.1f, 1, 1}, {10, 0.1f, -1, 1}, {10, 0.1f, 1, 0}, {10, NAN, 1, 1}};
  for (const Fluid& f : bad) EXPECT_EQ(host->particle_system_create_fluid(0, f.count, false, f.size, f.viscosity,
                                                                         f.stiffness, true), -1);
  int fluid = host->particle_system_create_fluid(0, 10, true, 0.1f, 1, 1, true);
  ASSERT_GT(fluid, 0);
  physx::PxParticleBase* actor = actor_of(fluid);
  EXPECT_TRUE(actor->getParticleBaseFlags() & physx::PxParticleBaseFlag::eGPU);
  // For a size of 0.1 the rest offset is 0.03 and the contact offset twice that.
  EXPECT_FLOAT_EQ(actor->getRestOffset(), 0.03f);
  EXPECT_FLOAT_EQ(actor->getContactOffset(), 0.06f);
  EXPECT_FALSE(actor->getParticleReadDataFlags() & physx::PxParticleReadDataFlag::eVELOCITY_BUFFER);
  // Turning the GPU off clears eGPU on the same actor.
  EXPECT_TRUE(host->particle_system_set_gpu_state(fluid, false));
  EXPECT_FALSE(actor->getParticleBaseFlags() & physx::PxParticleBaseFlag::eGPU);
  EXPECT_FALSE(host->particle_system_set_gpu_state(4242, false));
}

// Stop (in the fixture) finds no block left behind whatever the order.
TEST_F(ParticleSlots, RemovalAndReAddingInAnyOrderLeavesNothingBehind) {
  physx::PxScene* s = static_cast<physx3::SceneEntry*>(host->get_scene_entry(scene))->scene;
  for (int round = 0; round < 3; ++round) {
    int a = host->particle_system_create(0, 100, false, true);
    int b = host->particle_system_create_fluid(0, 100, false, 0.1f, 1, 10, true);
    int box = host->create_box(0, 1, 1, 1, 0, 0, 0, 1, material, 0, 0, 0);
    step(3);
    std::vector<int> ids = {a, b, box};
    // Each round starts the release order one place further on: a, b, box; then b, box, a; then
    // box, a, b.
    std::rotate(ids.begin(), ids.begin() + round, ids.end());
    for (int id : ids) EXPECT_TRUE(host->release_actor(id));
    // Every actor must leave the scene whichever kind went first.
    EXPECT_EQ(s->getNbActors(), 0u);
  }
  // A particle actor whose scene went first is still released cleanly.
  int ps = host->particle_system_create(0, 100, false, true);
  // Releasing the scene first still leaves the particle actor releasable once; a second release of
  // the same id is refused.
  EXPECT_TRUE(host->release_scene(scene));
  EXPECT_TRUE(host->release_actor(ps));
  EXPECT_FALSE(host->release_actor(ps));
}

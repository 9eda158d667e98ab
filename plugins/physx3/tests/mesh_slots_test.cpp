/*
 * Tests of the PhysX 3 plug-in's mesh path, from the byte streams used to hold a built mesh to
 * create_mesh turning a host mesh into an actor. The MeshStreams tests drive MeshOutputStream
 * growth and MeshInputData reads directly. The MeshSlots tests fill a vexa3d::Mesh with
 * fill_ground or fill_paddle, pass it to the started host's create_mesh, and then read the
 * resulting PhysX objects back through dynamic_of or mesh_of, or step the scene and check
 * positions. The sixth create_mesh argument is the density: 0 gives a static actor, and any
 * positive value gives a kinematic dynamic one.
 */
#include "fake_system.h"

#include "mesh_streams.h"
#include "vexa3d/mesh.h"

#include <cstring>

using namespace physx3_test;
using physx3::MeshInputData;
using physx3::MeshOutputStream;

namespace {

// Adds nothing to StartedPlugin, so each test gets the fixture's started host, scene, material and
// log.
class MeshSlots : public StartedPlugin {};

// A square of side 20 in the xz plane, two triangles facing up.
void fill_ground(vexa3d::Mesh& mesh, vexa3d::u32 index_width) {
  // ASSERT_TRUE returns only from this helper, so on a failed alloc the calling test carries on
  // with an unfilled mesh.
  vexa3d::MeshData* data = mesh.get_mesh_data();
  ASSERT_TRUE(data->alloc(4, 2, index_width));
  const float corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
  for (int i = 0; i < 4; ++i) data->set_vertex_position(i, vexa3d::vec3(corners[i][0], 0, corners[i][1]));
  // The winding gives an upward normal: for face 0 it is (p2 − p0) × (p1 − p0) = (20,0,20) ×
  // (20,0,0) = (0,400,0).
  data->set_face(0, 0, 2, 1);
  data->set_face(1, 0, 3, 2);
}

// A square upright in the yz plane: 1 m high from the ground, 2 m wide.
void fill_paddle(vexa3d::Mesh& mesh) {
  vexa3d::MeshData* data = mesh.get_mesh_data();
  ASSERT_TRUE(data->alloc(4, 2, 32));
  // Each pair is (y, z) and x is always 0, so the square spans y 0..1 and z −1..1.
  const float corners[4][2] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) data->set_vertex_position(i, vexa3d::vec3(0, corners[i][0], corners[i][1]));
  data->set_face(0, 0, 1, 2);
  data->set_face(1, 0, 2, 3);
}

// The id must name a live actor, because the entry is dereferenced without a check; is<> yields
// null when the actor is not a PxRigidDynamic.
physx::PxRigidDynamic* dynamic_of(vexa3d::PhysX* host, int actor) {
  return static_cast<physx3::ActorEntry*>(host->get_actor_entry(actor))->actor->is<physx::PxRigidDynamic>();
}

// Returns null for an unknown id or when the actor's shape does not hold triangle mesh geometry,
// so a failed create_mesh shows up as null rather than a crash.
physx::PxTriangleMesh* mesh_of(vexa3d::PhysX* host, int actor) {
  auto* entry = static_cast<physx3::ActorEntry*>(host->get_actor_entry(actor));
  if (!entry) return nullptr;
  physx::PxTriangleMeshGeometry geometry;
  if (!entry->actor->is<physx::PxRigidActor>()->getShape()->getTriangleMeshGeometry(geometry)) return nullptr;
  return geometry.triangleMesh;
}

}  // namespace

// Growth rule traced: from empty, writing 10 bytes makes capacity 0 + 10 + 4096 = 4106. A further
// 4096 bytes fit exactly, so the buffer stays put. One more byte needs 4107 and grows it to 4106 +
// 1 + 4096 = 8203. The memcmp shows the second write's bytes at offset 10 survive the move.
TEST(MeshStreams, OutputGrowsBySizePlusCountPlus4096) {
  MeshOutputStream out;
  EXPECT_EQ(out.capacity(), 0u);
  unsigned char bytes[4096] = {1, 2, 3};
  EXPECT_EQ(out.write(bytes, 10), 10u);
  EXPECT_EQ(out.size(), 10u);
  EXPECT_EQ(out.capacity(), 4106u);
  const unsigned char* buffer = out.data();
  EXPECT_EQ(out.write(bytes, 4096), 4096u);
  EXPECT_EQ(out.data(), buffer) << "a write that fits keeps the buffer";
  EXPECT_EQ(out.size(), 4106u);
  EXPECT_EQ(out.write(bytes, 1), 1u);
  EXPECT_EQ(out.capacity(), 4106u + 1 + 4096);
  EXPECT_EQ(0, memcmp(out.data() + 10, bytes, 3));
}

namespace {

// Shared by limited_buffer and the streams built on it; set it before constructing each stream.
int g_buffers_left = 0;

// Hands out g_buffers_left buffers, then none.
unsigned char* limited_buffer(size_t bytes) {
  if (g_buffers_left == 0) return nullptr;
  --g_buffers_left;
  return new unsigned char[bytes];
}

}  // namespace

// Size + count + 4096 past 32 bits would wrap to a small buffer and the
// write would run over it; a buffer that cannot be had would be written
// through a null pointer. Such a write takes nothing.
TEST(MeshStreams, AWriteThatWouldWrapTheCapacityTakesNothing) {
  MeshOutputStream out;
  unsigned char bytes[5000] = {7, 8, 9};
  // In 32 bits, 0 + 0xFFFFFFFF + 4096 wraps to 4095 and 0xFFFFF000 + 4096 wraps to 0, so both
  // writes are refused before any byte is read from the 5000-byte source.
  EXPECT_EQ(out.write(bytes, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(out.write(bytes, 0xFFFFF000u), 0u);
  EXPECT_EQ(out.size(), 0u);
  EXPECT_EQ(out.write(bytes, 16), 16u) << "the stream still takes what fits";
  EXPECT_EQ(out.size(), 16u);

  g_buffers_left = 0;
  // With no buffer to be had, the first write is refused and the stream stays at zero size and
  // zero capacity.
  MeshOutputStream starved(limited_buffer);
  EXPECT_EQ(starved.write(bytes, 16), 0u);
  EXPECT_EQ(starved.size(), 0u);
  EXPECT_EQ(starved.capacity(), 0u);

  g_buffers_left = 1;
  // One buffer only: 16 bytes give capacity 16 + 4096 = 4112. A 5000-byte write would need a
  // second buffer, so it is refused and the old buffer is kept. A later 100-byte write fits in 116
  // ≤ 4112.
  MeshOutputStream once(limited_buffer);
  ASSERT_EQ(once.write(bytes, 16), 16u);
  const unsigned char* first = once.data();
  EXPECT_EQ(once.write(bytes, 5000), 0u) << "no bigger buffer to be had";
  EXPECT_EQ(once.size(), 16u);
  EXPECT_EQ(once.capacity(), 16u + 4096u);
  EXPECT_EQ(once.data(), first);
  EXPECT_EQ(0, memcmp(once.data(), bytes, 16)) << "what it held is whole";
  EXPECT_EQ(once.write(bytes, 100), 100u) << "a write that fits its buffer is still taken";
}

// Six bytes: reading 4 leaves 2, so asking for 16 copies 5 and 6 into dest[0] and dest[1]. Seeking
// past the end clamps to the length of 6, after which reads return 0.
TEST(MeshStreams, InputReadsWithinItsRange) {
  const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
  MeshInputData in(bytes, sizeof bytes);
  unsigned char dest[16] = {};
  EXPECT_EQ(in.read(dest, 4), 4u);
  EXPECT_EQ(in.tell(), 4u);
  EXPECT_EQ(in.read(dest, 16), 2u) << "cut at the end";
  EXPECT_EQ(dest[1], 6);
  in.seek(2);
  EXPECT_EQ(in.tell(), 2u);
  in.seek(100);
  EXPECT_EQ(in.tell(), 6u);
  EXPECT_EQ(in.read(dest, 1), 0u);
  EXPECT_EQ(in.getLength(), 6u);
}

// Builds the same square with 16-bit and 32-bit indices and checks that the cooked triangles match
// index for index.
TEST_F(MeshSlots, SixteenAndThirtyTwoBitMeshesGiveTheSameTriangles) {
  vexa3d::Mesh small, large;
  fill_ground(small, 16);
  fill_ground(large, 32);
  int a = host->create_mesh(0, &small, 0, 0, 0, 0, material);
  int b = host->create_mesh(0, &large, 0, 0, 0, 0, material);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  physx::PxTriangleMesh* ma = mesh_of(host, a);
  physx::PxTriangleMesh* mb = mesh_of(host, b);
  ASSERT_EQ(ma->getNbTriangles(), 2u);
  ASSERT_EQ(mb->getNbTriangles(), 2u);
  for (physx::PxU32 t = 0; t < 2; ++t) {
    physx::PxU32 ta[3], tb[3];
    ma->getTriangle(t, ta);
    mb->getTriangle(t, tb);
    EXPECT_EQ(0, memcmp(ta, tb, sizeof ta));
  }
  // A count of 1 leaves the shape as the only holder of the mesh.
  EXPECT_EQ(ma->getReferenceCount(), 1u) << "the plug-in let go of its own reference";
}

TEST_F(MeshSlots, StaticMeshCatchesAFallingBox) {
  vexa3d::Mesh ground;
  fill_ground(ground, 32);
  int mesh = host->create_mesh(0, &ground, 0, 1, 0, 0, material);
  ASSERT_GT(mesh, 0);
  // A static actor refuses a sleep threshold, so the false return shows density 0 made a static
  // actor.
  EXPECT_FALSE(host->actor_set_sleep_threshold(mesh, 0.1f)) << "density 0 gives a static actor";
  int box = host->create_box(0, 1, 1, 1, 3, 3, 2, 500, material, 0, 0, 0);
  step(300);
  vexa3d::vec4 p;
  ASSERT_TRUE(host->actor_get_position(box, &p));
  EXPECT_NEAR(p.y, 1.5f, 0.02f);
}

// Density 1 gives a kinematic platform. Fifty targets 0.01 m apart raise it to y = 0.5, and the
// box resting on it must rise by about the same amount.
TEST_F(MeshSlots, DenseMeshIsKinematicAndFollowsItsTarget) {
  vexa3d::Mesh ground;
  fill_ground(ground, 16);
  int platform = host->create_mesh(0, &ground, 0, 0, 0, 1, material);
  ASSERT_GT(platform, 0);
  int box = host->create_box(0, 1, 1, 1, 0, 0.6f, 0, 500, material, 0, 0, 0);
  step(50);
  for (int i = 1; i <= 50; ++i) {
    ASSERT_TRUE(host->actor_set_kinematic_target(platform, 0, 0.01f * i, 0, 0, 0, 0));
    step(1);
  }
  vexa3d::vec4 p;
  ASSERT_TRUE(host->actor_get_position(platform, &p));
  EXPECT_NEAR(p.y, 0.5f, 1e-5f);
  ASSERT_TRUE(host->actor_get_position(box, &p));
  EXPECT_NEAR(p.y, 1.0f, 0.06f) << "the box rides up with the platform";
  // A kinematic mesh actor also accepts a new orientation.
  EXPECT_TRUE(host->actor_set_orientation(platform, vexa3d::quat().from_euler(0, 45, 0)));
}

TEST_F(MeshSlots, BadMeshesMakeNoActor) {
  vexa3d::Mesh ground;
  fill_ground(ground, 32);
  // Each call here must return −1 and make no actor: an unknown material (which logs a line), a
  // null mesh, an unknown scene, a mesh with no data, an index out of range, and too few vertices.
  EXPECT_EQ(host->create_mesh(0, &ground, 0, 0, 0, 0, 9999), -1);
  EXPECT_TRUE(log.has("[PhysX3] PhysX3::create_mesh(): invalid material."));
  EXPECT_EQ(host->create_mesh(0, nullptr, 0, 0, 0, 0, material), -1);
  EXPECT_EQ(host->create_mesh(4242, &ground, 0, 0, 0, 0, material), -1);
  vexa3d::Mesh empty;
  EXPECT_EQ(host->create_mesh(0, &empty, 0, 0, 0, 0, material), -1);
  vexa3d::Mesh bad_index;
  fill_ground(bad_index, 32);
  // Index 5 is the third corner of face 1. A value of 7 is past the four vertices, 0..3.
  bad_index.get_mesh_data()->m_indices32[5] = 7;  // past the four vertices
  EXPECT_EQ(host->create_mesh(0, &bad_index, 0, 0, 0, 0, material), -1);
  vexa3d::Mesh two_points;
  // Two vertices are fewer than the three a triangle needs.
  ASSERT_TRUE(two_points.get_mesh_data()->alloc(2, 1, 32));
  EXPECT_EQ(host->create_mesh(0, &two_points, 0, 0, 0, 0, material), -1);
}

TEST_F(MeshSlots, FlatDenseMeshGetsAMassWithoutAnErrorLine) {
  vexa3d::Mesh ground;
  fill_ground(ground, 32);
  size_t lines = log.lines.size();
  // Every log line written from here on is reported as a test failure, so a dense flat mesh must
  // be made silently.
  int platform = host->create_mesh(0, &ground, 0, 0, 0, 2, material);
  ASSERT_GT(platform, 0);
  for (size_t i = lines; i < log.lines.size(); ++i) ADD_FAILURE() << log.lines[i].text;
  // Its bounds, 20 m x 20 m, as a slab a hundredth as thick: 0.2 m.
  EXPECT_NEAR(dynamic_of(host, platform)->getMass(), 20 * 20 * 0.2f * 2, 0.5f);
}

// A paddle moving at 5 m/s into a ball resting on the ground passes its
// motion on: the ball leaves at about the paddle's speed.
TEST_F(MeshSlots, KinematicPaddlesLaunchTheBallTheyHit) {
  // The shared ground plane for both rounds; each round releases its own ball and paddle.
  ASSERT_GT(host->create_plane(0, 0, 1, 0, 0, material), 0);
  for (bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "a dense mesh" : "a kinematic box");
    vexa3d::Mesh shape;
    fill_paddle(shape);
    // For the box the plug-in is given a density and is then made kinematic. The mesh is kinematic
    // already because its density is 1.
    int paddle = mesh ? host->create_mesh(0, &shape, 0, 0, 0, 1, material)
                      : host->create_box(0, 0.1f, 1, 2, 0, 0.5f, 0, 1000, material, 0, 0, 0);
    ASSERT_GT(paddle, 0);
    if (!mesh) {
      EXPECT_TRUE(host->actor_set_kinematic(paddle, true));
    }
    int ball = host->create_sphere(0, 0.25f, 1, 0.25f, 0, 1000, material);
    step(20);
    float fastest = 0;
    for (int i = 1; i <= 40; ++i) {
      // Moves 0.05 m per step, which matches the 5 m/s above at steps of 0.01 s. The y target is 0
      // for the mesh, whose vertices start at the ground, and 0.5 for the box, which is placed by
      // its centre.
      ASSERT_TRUE(host->actor_set_kinematic_target(paddle, 5 * 0.01f * i, mesh ? 0 : 0.5f, 0, 0, 0, 0));
      step(1);
      // The peak x speed over all steps is kept, because the ball slows once the paddle stops
      // pushing.
      fastest = std::max(fastest, dynamic_of(host, ball)->getLinearVelocity().x);
    }
    EXPECT_GE(fastest, 4.0f);
    EXPECT_TRUE(host->release_actor(ball));
    EXPECT_TRUE(host->release_actor(paddle));
  }
}

/*
 * Cooks the square ground mesh into MemoryOutput bytes, loads them back through MemoryInput and
 * createTriangleMesh, and checks the result. The tests check that 16-bit and 32-bit indices give
 * the same triangles, and that bad descriptions or damaged bytes make no mesh. They also use the
 * mesh as static ground, as a floor a fast CCD box must not pass, as a kinematic platform and
 * under scaled geometry. describe builds every description handed to the cooker.
 */
#include "counting_callbacks.h"

#include <cstring>

using namespace physx;
using pxtest::MemoryInput;
using pxtest::MemoryOutput;

namespace {

class TriangleMesh : public pxtest::LayerTest {};

// A square of side 20 at height 0, two triangles facing up.
const std::vector<float> kGroundPoints = {-10, 0, -10, 10, 0, -10, 10, 0, 10, -10, 0, 10};
const std::vector<PxU32> kGroundIndices = {0, 2, 1, 0, 3, 2};

// Points are packed xyz floats, so the count is size / 3 and the stride is 12 bytes. Each triangle
// is three indices: 6 bytes at 16 bits or 12 bytes at 32 bits, with e16_BIT_INDICES set only in
// the 16-bit case. The description points into the caller's data, which must outlive it.
PxTriangleMeshDesc describe(const std::vector<float>& points, const void* indices, PxU32 triangles, bool sixteen) {
  PxTriangleMeshDesc desc;
  desc.points.count = PxU32(points.size() / 3);
  desc.points.stride = 12;
  desc.points.data = points.data();
  desc.triangles.count = triangles;
  desc.triangles.stride = sixteen ? 6 : 12;
  desc.triangles.data = indices;
  desc.flags = sixteen ? PxMeshFlag::e16_BIT_INDICES : 0;
  return desc;
}

}  // namespace

TEST_F(TriangleMesh, SixteenAndThirtyTwoBitIndicesCookToTheSameMesh) {
  const std::vector<PxU16> small = {0, 2, 1, 0, 3, 2};
  PxTriangleMesh* meshes[2];
  // Pass 0 cooks kGroundIndices and pass 1 cooks the same indices as PxU16. Each pass is cooked to
  // bytes and read straight back.
  for (int sixteen = 0; sixteen < 2; ++sixteen) {
    PxTriangleMeshDesc desc = describe(kGroundPoints, sixteen ? static_cast<const void*>(small.data())
                                                              : static_cast<const void*>(kGroundIndices.data()),
                                       2, sixteen);
    MemoryOutput out;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, out));
    MemoryInput in(out.bytes);
    meshes[sixteen] = physics->createTriangleMesh(in);
    ASSERT_NE(meshes[sixteen], nullptr);
  }
  ASSERT_EQ(meshes[0]->getNbTriangles(), 2u);
  ASSERT_EQ(meshes[1]->getNbVertices(), 4u);
  // Both meshes must return each triangle exactly as kGroundIndices lists it, in the same order,
  // so cooking neither reorders nor rewinds them.
  for (PxU32 t = 0; t < 2; ++t) {
    PxU32 a[3], b[3];
    meshes[0]->getTriangle(t, a);
    meshes[1]->getTriangle(t, b);
    EXPECT_EQ(0, memcmp(a, b, sizeof a));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a[c], kGroundIndices[3 * t + c]);
  }
  meshes[0]->release();
  meshes[1]->release();
}

TEST_F(TriangleMesh, InvalidDescriptionsAreNotCooked) {
  const std::vector<float> two_points = {0, 0, 0, 1, 0, 0};
  const std::vector<float> nan_point = {0, 0, 0, 1, 0, 0, NAN, 0, 1};
  const std::vector<PxU32> one = {0, 1, 2};
  const std::vector<PxU32> out_of_range = {0, 1, 4};
  // Each case breaks one rule. Two points make no triangle, index 4 is one past the four ground
  // points, the third point has a NaN x, there are zero triangles, or the index pointer is null.
  struct Case {
    const char* what;
    PxTriangleMeshDesc desc;
  } cases[] = {
      {"two points", describe(two_points, one.data(), 1, false)},
      {"index past the points", describe(kGroundPoints, out_of_range.data(), 1, false)},
      {"NaN point", describe(nan_point, one.data(), 1, false)},
      {"no triangles", describe(kGroundPoints, one.data(), 0, false)},
      {"no index data", describe(kGroundPoints, nullptr, 1, false)},
  };
  cases[0].desc.points.count = 2;
  // A stride of 8 is shorter than the 12 bytes a point takes.
  PxTriangleMeshDesc short_stride = describe(kGroundPoints, one.data(), 1, false);
  short_stride.points.stride = 8;
  // 0x20000000 triangles at 12 bytes each come to 6 GiB of indices. The index data holds only one
  // triangle, so the cooker has to refuse from the count alone.
  PxTriangleMeshDesc huge = describe(kGroundPoints, one.data(), 0x20000000, false);
  for (const Case& c : cases) {
    MemoryOutput out;
    EXPECT_FALSE(cooking->cookTriangleMesh(c.desc, out)) << c.what;
    // A refused description leaves the output stream empty.
    EXPECT_TRUE(out.bytes.empty()) << c.what;
  }
  MemoryOutput out;
  EXPECT_FALSE(cooking->cookTriangleMesh(short_stride, out));
  EXPECT_FALSE(cooking->cookTriangleMesh(huge, out)) << "cooked size past 4 GiB";
}

TEST_F(TriangleMesh, DamagedCookedBytesMakeNoMesh) {
  PxTriangleMeshDesc desc = describe(kGroundPoints, kGroundIndices.data(), 2, false);
  MemoryOutput out;
  ASSERT_TRUE(cooking->cookTriangleMesh(desc, out));
  const std::vector<unsigned char> good = out.bytes;
  // Copies the good bytes and overwrites the 4 bytes at offset with value, so each case differs
  // from a loadable mesh in one field.
  auto with = [&](size_t offset, PxU32 value) {
    std::vector<unsigned char> b = good;
    memcpy(&b[offset], &value, 4);
    return b;
  };
  // The offsets assume the layout the labels name: magic at 0, point count at 4, triangle count at
  // 8, and an index in the last 4 bytes.
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated", std::vector<unsigned char>(good.begin(), good.end() - 1)},
      {"wrong magic", with(0, 0x12345678)},
      {"point count past the end", with(4, 0x7FFFFFFF)},
      {"triangle count past the end", with(8, 1000)},
      {"index past the points", with(good.size() - 4, 4)},
      {"negative index", with(good.size() - 4, 0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    MemoryInput in(c.bytes);
    EXPECT_EQ(physics->createTriangleMesh(in), nullptr) << c.what;
  }
  // The untouched bytes still load, so each failure above comes from its edit.
  MemoryInput in(good);
  PxTriangleMesh* mesh = physics->createTriangleMesh(in);
  ASSERT_NE(mesh, nullptr);
  mesh->release();
}

TEST_F(TriangleMesh, StaticMeshCatchesAFallingBox) {
  PxTriangleMesh* mesh = cookMesh(kGroundPoints, kGroundIndices);
  ASSERT_NE(mesh, nullptr);
  // The mesh lies at y = 0 in its own frame, so this pose puts the ground at y = 1. The box's 0.5
  // half extent should leave its centre at 1.5 after falling from y = 4 for 300 steps.
  PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 1, 0)));
  ASSERT_NE(ground->createShape(PxTriangleMeshGeometry(mesh), *material), nullptr);
  mesh->release();  // the shape keeps its own reference
  scene->addActor(*ground);
  actors.push_back(ground);
  PxRigidDynamic* box = addBox(PxVec3(0.5f, 0.5f, 0.5f), PxVec3(2, 4, -3));
  step(300);
  PxVec3 p = box->getGlobalPose().p;
  EXPECT_NEAR(p.y, 1.5f, 0.02f);
  // NOTE: Bullet's box-on-triangle contacts nudge a box landing at 7 m/s
  // sideways by a few centimetres.
  EXPECT_NEAR(p.x, 2.0f, 0.2f);
  EXPECT_NEAR(p.z, -3.0f, 0.2f);
  EXPECT_TRUE(box->isSleeping());
}

TEST_F(TriangleMesh, FastBoxDoesNotTunnelThroughTheMesh) {
  PxTriangleMesh* mesh = cookMesh(kGroundPoints, kGroundIndices);
  ASSERT_NE(mesh, nullptr);
  PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3()));
  ground->createShape(PxTriangleMeshGeometry(mesh), *material);
  mesh->release();
  scene->addActor(*ground);
  actors.push_back(ground);
  PxRigidDynamic* box = addBox(PxVec3(0.1f, 0.1f, 0.1f), PxVec3(0, 3, 0));
  box->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, true);
  box->setLinearVelocity(PxVec3(0, -200, 0));  // 2 m a step against 0.2 m of box
  step(100);
  // A final height above -0.05 shows the 0.2 m box, moving 2 m per step, did not pass through the
  // sheet at y = 0 during the 100 steps.
  EXPECT_GT(box->getGlobalPose().p.y, -0.05f);
}

TEST_F(TriangleMesh, KinematicMeshFollowsItsTargetAndCarriesABox) {
  PxTriangleMesh* mesh = cookMesh(kGroundPoints, kGroundIndices);
  ASSERT_NE(mesh, nullptr);
  PxRigidDynamic* platform = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
  ASSERT_NE(platform->createShape(PxTriangleMeshGeometry(mesh), *material), nullptr);
  mesh->release();
  // A flat sheet weighs as a slab a hundredth as thick as it is wide.
  EXPECT_TRUE(PxRigidBodyExt::updateMassAndInertia(*platform, 1.0f));
  // Side 20 and a thickness of 20 / 100 = 0.2 at density 1 give 20 × 20 × 0.2 = 80.
  EXPECT_NEAR(platform->getMass(), 20 * 20 * 0.2f, 1e-3f);
  // Working out that mass must not log anything.
  EXPECT_TRUE(errors.messages.empty());
  platform->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
  scene->addActor(*platform);
  actors.push_back(platform);
  PxRigidDynamic* box = addBox(PxVec3(0.5f, 0.5f, 0.5f), PxVec3(0, 1, 0));
  // The first 100 steps let the box settle on the platform with its centre at 0.5. The loop then
  // raises the target 0.01 per step up to y = 1, and the box, carried along, should end near 1.5.
  step(100);
  for (int i = 1; i <= 100; ++i) {
    platform->setKinematicTarget(PxTransform(PxVec3(0, 0.01f * i, 0)));
    step(1);
  }
  EXPECT_NEAR(platform->getGlobalPose().p.y, 1.0f, 1e-5f);
  EXPECT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.06f);
}

TEST_F(TriangleMesh, ScaledMeshGeometryNeedsAPositiveScaleWithoutRotation) {
  PxTriangleMesh* mesh = cookMesh(kGroundPoints, kGroundIndices);
  ASSERT_NE(mesh, nullptr);
  PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3()));
  actors.push_back(actor);
  // A zero y scale is refused.
  EXPECT_EQ(actor->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(1, 0, 1), PxQuat())), *material),
            nullptr);
  // A rotation in the scale, here PxQuat(0, 1, 0, 0), is refused even with unit scale.
  EXPECT_EQ(actor->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(1, 1, 1), PxQuat(0, 1, 0, 0))),
                               *material),
            nullptr);
  // Geometry with no mesh is refused.
  EXPECT_EQ(actor->createShape(PxTriangleMeshGeometry(nullptr), *material), nullptr);
  // A positive scale with PxQuat() is accepted.
  EXPECT_NE(actor->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(2, 1, 2), PxQuat())), *material),
            nullptr);
  mesh->release();
}

/*
 * Shared test support: an allocator counting live blocks, an error callback recording messages,
 * in-memory streams and the LayerTest fixture. SetUp builds foundation, physics, cooking, a
 * material and a CCD-enabled scene with downward gravity. TearDown releases the actors, then the
 * rest in reverse order, and checks that no allocated block remains. Helpers add spheres, boxes
 * and a ground plane, step the scene and cook a mesh through memory.
 */
#include "counting_callbacks.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>

using namespace physx;

namespace pxtest {

void* CountingAllocator::allocate(size_t size, const char*, const char*, int) {
  // 16-byte alignment through the Windows CRT call, matched by _aligned_free.
  void* p = _aligned_malloc(size, 16);
  if (p) {
    // live counts blocks not yet freed; total counts every block ever handed out.
    ++live;
    ++total;
  }
  return p;
}

void CountingAllocator::deallocate(void* ptr) {
  // Freeing null changes no count.
  if (!ptr) return;
  --live;
  _aligned_free(ptr);
}

void RecordingErrors::reportError(PxErrorCode::Enum, const char* message, const char*, int) {
  messages.push_back(message);
}

bool RecordingErrors::saw(const std::string& part) const {
  // Matches a substring, so a test can look for a method name within a longer message.
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

PxU32 MemoryOutput::write(const void* src, PxU32 count) {
  auto* p = static_cast<const unsigned char*>(src);
  bytes.insert(bytes.end(), p, p + count);
  // Every byte is kept, so the full count is always reported written.
  return count;
}

PxU32 MemoryInput::read(void* dest, PxU32 count) {
  // Reads what remains and no more. Example: 10 bytes, position 8, count 4 gives n = 2; at the end
  // n is 0 and nothing is copied.
  PxU32 n = std::min<PxU32>(count, PxU32(m_bytes.size()) - m_pos);
  if (n) memcpy(dest, m_bytes.data() + m_pos, n);
  m_pos += n;
  return n;
}

// Seeking past the end clamps to the end.
void MemoryInput::seek(PxU32 offset) { m_pos = std::min<PxU32>(offset, PxU32(m_bytes.size())); }

void LayerTest::SetUp() {
  foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  // A failed ASSERT returns from SetUp, leaving later members null; TearDown's null checks cover
  // that.
  ASSERT_NE(foundation, nullptr);
  PxTolerancesScale scale;
  physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, scale);
  ASSERT_NE(physics, nullptr);
  cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(scale));
  ASSERT_NE(cooking, nullptr);
  material = physics->createMaterial(0.5f, 0.5f, 0.0f);
  ASSERT_NE(material, nullptr);
  PxSceneDesc desc(scale);
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.filterShader = PxDefaultSimulationFilterShader;
  desc.flags = PxSceneFlag::eENABLE_CCD | PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
  scene = physics->createScene(desc);
  ASSERT_NE(scene, nullptr);
}

void LayerTest::TearDown() {
  // Actors go first, while the scene they are in still exists.
  for (PxActor* a : actors) a->release();
  if (scene) scene->release();
  if (material) material->release();
  if (cooking) cooking->release();
  if (physics) physics->release();
  if (foundation) foundation->release();
  // Any block still live after every release counts as left allocated.
  EXPECT_EQ(allocator.live, 0) << "blocks left allocated";
}

PxRigidDynamic* LayerTest::addSphere(float radius, const PxVec3& at, float density) {
  PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
  EXPECT_NE(body->createShape(PxSphereGeometry(radius), *material), nullptr);
  EXPECT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, density));
  EXPECT_TRUE(scene->addActor(*body));
  actors.push_back(body);
  return body;
}

PxRigidDynamic* LayerTest::addBox(const PxVec3& half, const PxVec3& at, float density) {
  PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
  EXPECT_NE(body->createShape(PxBoxGeometry(half.x, half.y, half.z), *material), nullptr);
  EXPECT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, density));
  EXPECT_TRUE(scene->addActor(*body));
  actors.push_back(body);
  return body;
}

PxRigidStatic* LayerTest::addGround(float height) {
  // PxPlane(0, 1, 0, -height) is the plane y = height with normal +y.
  PxRigidStatic* ground = PxCreatePlane(*physics, PxPlane(0, 1, 0, -height), *material);
  EXPECT_NE(ground, nullptr);
  EXPECT_TRUE(scene->addActor(*ground));
  actors.push_back(ground);
  return ground;
}

void LayerTest::step(int count, float dt) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(scene->simulate(dt));
    // Each step is one simulate followed by a blocking fetchResults, so the next simulate never
    // finds a step still waiting.
    ASSERT_TRUE(scene->fetchResults(true));
  }
}

PxTriangleMesh* LayerTest::cookMesh(const std::vector<float>& points, const std::vector<PxU32>& indices) {
  PxTriangleMeshDesc desc;
  desc.points.count = PxU32(points.size() / 3);
  // Stride 12: three floats per point and three PxU32 indices per triangle.
  desc.points.stride = 12;
  desc.points.data = points.data();
  desc.triangles.count = PxU32(indices.size() / 3);
  desc.triangles.stride = 12;
  desc.triangles.data = indices.data();
  MemoryOutput out;
  if (!cooking->cookTriangleMesh(desc, out)) return nullptr;
  // Reads back exactly the bytes the cooker wrote.
  MemoryInput in(out.bytes);
  return physics->createTriangleMesh(in);
}

}  // namespace pxtest

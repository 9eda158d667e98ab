// Test callbacks for the layer: an allocator that counts live blocks and an
// error callback that keeps every report, plus a fixture that starts the
// layer and, at the end, checks that nothing was left allocated.
#pragma once

#include "px_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxtest {

class CountingAllocator : public physx::PxAllocatorCallback {
 public:
  void* allocate(size_t size, const char*, const char*, int) override;
  void deallocate(void* ptr) override;
  long live = 0;
  long total = 0;
};

class RecordingErrors : public physx::PxErrorCallback {
 public:
  void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
  std::vector<std::string> messages;
  bool saw(const std::string& part) const;
};

// In-memory streams for cooking.
class MemoryOutput : public physx::PxOutputStream {
 public:
  physx::PxU32 write(const void* src, physx::PxU32 count) override;
  std::vector<unsigned char> bytes;
};

class MemoryInput : public physx::PxInputData {
 public:
  explicit MemoryInput(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
  physx::PxU32 read(void* dest, physx::PxU32 count) override;
  physx::PxU32 getLength() const override { return physx::PxU32(m_bytes.size()); }
  void seek(physx::PxU32 offset) override;
  physx::PxU32 tell() const override { return m_pos; }

 private:
  const std::vector<unsigned char>& m_bytes;
  physx::PxU32 m_pos = 0;
};

// Foundation, physics, cooking, one material and one scene with gravity
// (0, -9.81, 0) and CCD; TearDown releases them and expects no live block.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  physx::PxRigidDynamic* addSphere(float radius, const physx::PxVec3& at, float density = 1000.0f);
  physx::PxRigidDynamic* addBox(const physx::PxVec3& half, const physx::PxVec3& at, float density = 1000.0f);
  physx::PxRigidStatic* addGround(float height = 0.0f);
  void step(int count, float dt = 0.01f);
  physx::PxTriangleMesh* cookMesh(const std::vector<float>& points, const std::vector<physx::PxU32>& indices);

  CountingAllocator allocator;
  RecordingErrors errors;
  physx::PxFoundation* foundation = nullptr;
  physx::PxPhysics* physics = nullptr;
  physx::PxCooking* cooking = nullptr;
  physx::PxMaterial* material = nullptr;
  physx::PxScene* scene = nullptr;
  std::vector<physx::PxActor*> actors;
};

}  // namespace pxtest

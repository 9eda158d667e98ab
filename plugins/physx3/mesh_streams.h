// The in-memory streams cooked triangle meshes pass through: the cooker
// writes into a MeshOutputStream, the physics object reads the same bytes
// back through a MeshInputData. Nothing touches a file.
#pragma once

#include "px_api.h"

namespace physx3 {

class MeshOutputStream : public physx::PxOutputStream {
 public:
  MeshOutputStream() = default;
  MeshOutputStream(const MeshOutputStream&) = delete;
  MeshOutputStream& operator=(const MeshOutputStream&) = delete;
  // Grows to size + count + 4096 when full; 0 when the buffer cannot grow.
  physx::PxU32 write(const void* src, physx::PxU32 count) override;
  ~MeshOutputStream() override;
  const unsigned char* data() const { return m_buffer; }
  physx::PxU32 size() const { return m_size; }
  physx::PxU32 capacity() const { return m_capacity; }

 private:
  unsigned char* m_buffer = nullptr;
  physx::PxU32 m_size = 0;
  physx::PxU32 m_capacity = 0;
};

// Reads a byte range it does not own.
class MeshInputData : public physx::PxInputData {
 public:
  MeshInputData(const unsigned char* data, physx::PxU32 length) : m_length(length), m_data(data) {}
  physx::PxU32 read(void* dest, physx::PxU32 count) override;
  ~MeshInputData() override {}
  physx::PxU32 getLength() const override { return m_length; }
  void seek(physx::PxU32 offset) override;
  physx::PxU32 tell() const override { return m_position; }

 private:
  physx::PxU32 m_length;
  const unsigned char* m_data;
  physx::PxU32 m_position = 0;
};

}  // namespace physx3

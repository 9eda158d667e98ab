// The in-memory streams cooked triangle meshes pass through: the cooker
// writes into a MeshOutputStream, the physics object reads the same bytes
// back through a MeshInputData. Nothing touches a file.
#pragma once

#include "px_api.h"

#include <cstddef>

namespace physx3 {

// Where an output stream's buffers come from: a non-throwing new[] in the
// product; tests put in one that refuses, for a process whose memory has
// run out. Null when the buffer cannot be had; every buffer is freed with
// delete[].
typedef unsigned char* (*StreamBufferSource)(size_t bytes);
unsigned char* heap_stream_buffer(size_t bytes);

class MeshOutputStream : public physx::PxOutputStream {
 public:
  explicit MeshOutputStream(StreamBufferSource source = heap_stream_buffer) : m_source(source) {}
  MeshOutputStream(const MeshOutputStream&) = delete;
  MeshOutputStream& operator=(const MeshOutputStream&) = delete;
  // Grows to size + count + 4096 when full; 0 when the buffer cannot grow.
  physx::PxU32 write(const void* src, physx::PxU32 count) override;
  ~MeshOutputStream() override;
  const unsigned char* data() const { return m_buffer; }
  physx::PxU32 size() const { return m_size; }
  physx::PxU32 capacity() const { return m_capacity; }

 private:
  StreamBufferSource m_source;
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

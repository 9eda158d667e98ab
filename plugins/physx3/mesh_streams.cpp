/*
 * Backs the cooked-mesh streams with heap memory. The output stream appends into a buffer it grows
 * through its buffer source. The input stream reads forward through a borrowed range, and every
 * read and seek is clamped to the range's end.
 */
#include "mesh_streams.h"

#include <cstring>
#include <new>

namespace physx3 {

namespace {
const physx::PxU32 kGrowthPadding = 4096;
}  // namespace

unsigned char* heap_stream_buffer(size_t bytes) { return new (std::nothrow) unsigned char[bytes]; }

// Grows to needed + 4096 before copying: size 100, capacity 100 and a write of 50 give a 4246-byte
// buffer. If the grown size passes 0xFFFFFFFF or the source returns null, the write returns 0 and
// the old buffer and size are kept.
physx::PxU32 MeshOutputStream::write(const void* src, physx::PxU32 count) {
  if (count == 0) return 0;
  uint64_t needed = uint64_t(m_size) + count;
  if (needed > m_capacity) {
    uint64_t grown = needed + kGrowthPadding;
    if (grown > 0xFFFFFFFFull) return 0;
    unsigned char* bigger = m_source(size_t(grown));
    if (!bigger) return 0;
    if (m_size) memcpy(bigger, m_buffer, m_size);
    delete[] m_buffer;
    m_buffer = bigger;
    m_capacity = physx::PxU32(grown);
  }
  memcpy(m_buffer + m_size, src, count);
  m_size += count;
  return count;
}

MeshOutputStream::~MeshOutputStream() { delete[] m_buffer; }

physx::PxU32 MeshInputData::read(void* dest, physx::PxU32 count) {
  // Never reads past the end: with length 10, position 8 and a request of 5, it copies 2 bytes and
  // returns 2.
  physx::PxU32 left = m_length - m_position;
  if (count > left) count = left;
  if (count) memcpy(dest, m_data + m_position, count);
  m_position += count;
  return count;
}

void MeshInputData::seek(physx::PxU32 offset) { m_position = offset < m_length ? offset : m_length; }

}  // namespace physx3

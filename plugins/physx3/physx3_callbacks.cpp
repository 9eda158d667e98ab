/*
 * Routes the physics SDK's allocations to the C run time's 16-byte aligned heap, counting live
 * blocks, and sends its error reports to the owning plug-in's log.
 */
#include "physx3_callbacks.h"

#include "physx3.h"

#include <malloc.h>

namespace physx3 {

void* PhysX3AllocatorCallback::allocate(size_t size, const char*, const char*, int) {
  void* block = _aligned_malloc(size, 16);
  if (block) ++m_live;
  return block;
}

void PhysX3AllocatorCallback::deallocate(void* ptr) {
  if (!ptr) return;
  --m_live;
  _aligned_free(ptr);
}

void PhysX3ErrorCallback::reportError(physx::PxErrorCode::Enum, const char* message, const char*, int) {
  m_owner.log_error("%s", message);
}

}  // namespace physx3

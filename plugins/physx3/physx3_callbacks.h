// The allocator and error callbacks the plug-in hands to the SDK.
#pragma once

#include "px_api.h"

namespace physx3 {

class PhysX3;

// 16-byte aligned blocks from the C run time's aligned allocator.
class PhysX3AllocatorCallback : public physx::PxAllocatorCallback {
 public:
  void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
  void deallocate(void* ptr) override;
  // Blocks handed out and not yet freed.
  long live_blocks() const { return m_live; }

 private:
  long m_live = 0;
};

// Every SDK report becomes an error line of the plug-in.
class PhysX3ErrorCallback : public physx::PxErrorCallback {
 public:
  explicit PhysX3ErrorCallback(PhysX3& owner) : m_owner(owner) {}
  void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;

 private:
  PhysX3& m_owner;
};

}  // namespace physx3

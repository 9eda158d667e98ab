// The physics layer's callbacks for the fuzz build: the C heap (16-byte
// aligned, as the layer requires) and no error output.
#pragma once

#include <cstdlib>

#include "px_foundation.h"

class MallocAllocator : public physx::PxAllocatorCallback {
 public:
  void* allocate(size_t size, const char*, const char*, int) override {
    return aligned_alloc(16, (size + 15) & ~size_t(15));
  }
  void deallocate(void* ptr) override { free(ptr); }
};

class QuietErrors : public physx::PxErrorCallback {
 public:
  void reportError(physx::PxErrorCode::Enum, const char*, const char*, int) override {}
};

// What every physics-layer benchmark needs: an aligned allocator, errors
// printed, a millisecond clock.
#pragma once

#include "px_api.h"

#include <malloc.h>
#include <windows.h>

#include <cstdio>

namespace bench {

class AlignedAllocator : public physx::PxAllocatorCallback {
 public:
  // Every block is 16-byte aligned whatever its size, and the name, file and line arguments are
  // ignored. Blocks must come back through deallocate, because _aligned_malloc memory needs
  // _aligned_free.
  void* allocate(size_t size, const char*, const char*, int) override { return _aligned_malloc(size, 16); }
  void deallocate(void* ptr) override { _aligned_free(ptr); }
};

class PrintedErrors : public physx::PxErrorCallback {
 public:
  void reportError(physx::PxErrorCode::Enum, const char* message, const char*, int) override {
    // Only the message is printed; the error code, file and line are dropped.
    fprintf(stderr, "layer: %s\n", message);
  }
};

inline double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  // An absolute counter reading in milliseconds, useful only as a difference between two calls.
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

}  // namespace bench

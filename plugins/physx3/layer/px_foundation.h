// The foundation of the physics layer: the user's allocator and error
// callbacks, through which every allocation of the layer and of Bullet goes
// and every fault is reported.
#pragma once

#include "px_math.h"

#include <cstddef>

namespace physx {

// The one SDK version this layer answers to (3.3.1).
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030100;

struct PxErrorCode {
  enum Enum {
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
  };
};

class PxAllocatorCallback {
 public:
  virtual ~PxAllocatorCallback() {}
  // Blocks must be aligned to 16 bytes.
  virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
  virtual void deallocate(void* ptr) = 0;
};

class PxErrorCallback {
 public:
  virtual ~PxErrorCallback() {}
  virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxFoundation {
 public:
  // Refused (reported, nothing released) while any block of the layer is
  // still allocated.
  void release();
  PxAllocatorCallback& getAllocatorCallback() const { return m_allocator; }
  PxErrorCallback& getErrorCallback() const { return m_errors; }

 private:
  friend PxFoundation* PxCreateFoundation(PxU32, PxAllocatorCallback&, PxErrorCallback&);
  PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_allocator(allocator), m_errors(errors) {}
  PxAllocatorCallback& m_allocator;
  PxErrorCallback& m_errors;
};

// Only one foundation may exist at a time; a second, or a wrong version,
// gives null.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors);

// [Internal] shared by the layer's files.
namespace layer {
PxFoundation* foundation();
// printf-style report through the foundation's error callback; dropped
// when there is no foundation.
void reportError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void* allocate(size_t size, const char* typeName);
void deallocate(void* ptr);
}  // namespace layer

#define PX_REPORT(code, ...) ::physx::layer::reportError(::physx::PxErrorCode::code, __FILE__, __LINE__, __VA_ARGS__)

// Base of every layer object: its storage comes from the foundation's
// allocator, so a counting allocator sees everything the layer keeps.
class PxUserAllocated {
 public:
  static void* operator new(size_t size) noexcept { return layer::allocate(size, "PxUserAllocated"); }
  static void operator delete(void* ptr) noexcept { layer::deallocate(ptr); }
};

}  // namespace physx

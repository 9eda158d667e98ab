/*
 * Keeps the single process-wide foundation and sends the layer's error reports and memory through
 * its callbacks, counting the blocks still held. Creating the foundation installs Bullet's
 * allocation hooks, so Bullet's memory also goes through the user's allocator. Release refuses
 * while any counted block remains; otherwise it removes the hooks and deletes the foundation.
 * Without a foundation, reports are dropped and allocations return null.
 */
#include "px_foundation.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace physx {

namespace {

PxFoundation* g_foundation = nullptr;
size_t g_outstanding_blocks = 0;

// Bullet asks for alignments up to a cache line; the user's allocator
// promises 16. Every Bullet block therefore carries, just before the
// address handed out, the address the allocator returned.
void* bulletAlignedAlloc(size_t size, int alignment) {
  size_t align = alignment > 16 ? size_t(alignment) : 16;
  // The extra align plus pointer bytes always leave room for both the rounding and the stored
  // address. For alignment 64 on a 64-bit build, the block is size+72 bytes.
  auto* raw = static_cast<char*>(layer::allocate(size + align + sizeof(void*), "Bullet"));
  if (!raw) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  // Rounding up by masking needs align to be a power of two. raw+8 is rounded up to the next
  // multiple of align, which leaves at least a pointer's width below for raw.
  uintptr_t aligned = (start + align - 1) & ~uintptr_t(align - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void bulletAlignedFree(void* ptr) {
  // The raw address sits in the slot just below the pointer handed out; both hooks allocate
  // through bulletAlignedAlloc, so that slot is always there.
  if (ptr) layer::deallocate(static_cast<void**>(ptr)[-1]);
}

void* bulletAlloc(size_t size) { return bulletAlignedAlloc(size, 16); }

}  // namespace

namespace layer {

PxFoundation* foundation() { return g_foundation; }

void reportError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) {
  if (!g_foundation) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts off messages longer than the buffer instead of overrunning it.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_foundation->getErrorCallback().reportError(code, text, file, line);
}

void* allocate(size_t size, const char* typeName) {
  if (!g_foundation) return nullptr;
  void* p = g_foundation->getAllocatorCallback().allocate(size, typeName, __FILE__, __LINE__);
  if (!p) {
    PX_REPORT(eOUT_OF_MEMORY, "allocation of %lu KiB for %s failed", (unsigned long)(size >> 10), typeName);
    return nullptr;
  }
  // Only successful allocations are counted, and deallocate takes one off for each non-null block
  // freed while a foundation exists.
  ++g_outstanding_blocks;
  return p;
}

void deallocate(void* ptr) {
  if (!ptr || !g_foundation) return;
  --g_outstanding_blocks;
  g_foundation->getAllocatorCallback().deallocate(ptr);
}


}  // namespace layer

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors) {
  if (version != PX_PHYSICS_VERSION) {
    errors.reportError(PxErrorCode::eINVALID_PARAMETER, "PxCreateFoundation: this layer answers to version 3.3.1 only",
                       __FILE__, __LINE__);
    return nullptr;
  }
  // A second foundation is refused while the first one exists.
  if (g_foundation) {
    errors.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation already exists", __FILE__,
                       __LINE__);
    return nullptr;
  }
  g_foundation = new PxFoundation(allocator, errors);
  btAlignedAllocSetCustomAligned(bulletAlignedAlloc, bulletAlignedFree);
  btAlignedAllocSetCustom(bulletAlloc, bulletAlignedFree);
  return g_foundation;
}

void PxFoundation::release() {
  // NOTE: Bullet's blocks must go back through the allocator they came
  // from, so the foundation outlives every object of the layer.
  if (g_outstanding_blocks != 0) {
    PX_REPORT(eINVALID_OPERATION, "PxFoundation::release: %lu blocks still allocated; release every object first",
              (unsigned long)g_outstanding_blocks);
    return;
  }
  // The hooks are cleared before the foundation goes, so Bullet's later allocations no longer call
  // into its allocator.
  btAlignedAllocSetCustomAligned(nullptr, nullptr);
  btAlignedAllocSetCustom(nullptr, nullptr);
  g_foundation = nullptr;
  delete this;
}

}  // namespace physx

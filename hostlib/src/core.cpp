/*
 * Win32 helpers for the whole process: unique ids from an atomic counter, sleeps of any length, a
 * pointer-size test, and u32 blocks aligned inside a larger malloc block that the caller must keep
 * and pass back for freeing.
 */
#include "vexa3d/core.h"

#include <windows.h>

#include <cstdlib>

namespace vexa3d {

int GenId() {
  static volatile LONG next_id = 0;
  // The increment is atomic, so concurrent callers get distinct ids, the first being 1.
  return static_cast<int>(InterlockedIncrement(&next_id));
}

void ThreadSleep(u64 ms) {
  // NOTE: Sleep takes 32 bits; longer waits are made of several sleeps.
  while (ms > 0) {
    const DWORD part = ms > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<DWORD>(ms);
    Sleep(part);
    ms -= part;
  }
}

bool Is64BitApp() { return sizeof(void*) == 8; }

u32* AlignedNew_u32(u64 count, u64 alignment, void*& raw_block) {
  raw_block = nullptr;
  if (count == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) {
    return nullptr;
  }
  if (count > (static_cast<u64>(SIZE_MAX) - alignment) / sizeof(u32)) {
    return nullptr;
  }
  const std::size_t bytes = static_cast<std::size_t>(count * sizeof(u32) + alignment);
  void* raw = std::malloc(bytes);
  if (raw == nullptr) {
    return nullptr;
  }
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw);
  // Rounds up to the next multiple of alignment: address 0x1004 with alignment 16 gives 0x1010,
  // and the extra alignment bytes allocated cover that shift.
  const std::uintptr_t aligned = (address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
  raw_block = raw;
  return reinterpret_cast<u32*>(aligned);
}

void AlignedDelete_u32(u32* block, u64 count, void* raw_block) {
  (void)block;
  (void)count;
  std::free(raw_block);
}

}  // namespace vexa3d

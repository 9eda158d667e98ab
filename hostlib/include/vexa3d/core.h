// Small host services: ids, sleeping, process bitness and aligned blocks.
#pragma once

#include "vexa3d/api.h"

namespace vexa3d {

// A new id, distinct from every earlier one of this process (1, 2, 3 ...).
VEXA3D_API int GenId();

// Blocks the calling thread for ms milliseconds.
VEXA3D_API void ThreadSleep(u64 ms);

// True in a 64-bit process.
VEXA3D_API bool Is64BitApp();

// A block of count u32 values aligned to alignment bytes (a power of two).
// raw_block receives the allocation to hand back to AlignedDelete_u32; both
// are null when the block cannot be made.
VEXA3D_API u32* AlignedNew_u32(u64 count, u64 alignment, void*& raw_block);
VEXA3D_API void AlignedDelete_u32(u32* block, u64 count, void* raw_block);

}  // namespace vexa3d

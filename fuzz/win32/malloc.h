// The C run time's aligned allocator that the physics plug-in's allocator
// callback uses, on the C library's own.
#pragma once

#include_next <malloc.h>

#include <cstdlib>

inline void* _aligned_malloc(size_t size, size_t alignment) {
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

inline void _aligned_free(void* block) { std::free(block); }

#include "allocation_ceiling.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_ceiling{0};

} // namespace

void setAllocationCeiling(size_t bytes)
{
    g_ceiling.store(bytes, std::memory_order_release);
}

// NOTE: the runtime's operator delete hands blocks back to free, so these
// take theirs from malloc.
void* operator new(size_t size)
{
    const size_t ceiling = g_ceiling.load(std::memory_order_acquire);
    if (ceiling != 0 && size > ceiling)
        throw std::bad_alloc();
    if (void* block = malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

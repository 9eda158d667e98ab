#include "freed_memory_guard.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kKeptCapacity = size_t(1) << 19;
void* g_kept[kKeptCapacity];
std::atomic<size_t> g_kept_count{0};
std::atomic<bool> g_armed{false};

// NOTE: the runtime's operator new takes its blocks from malloc, so free and
// _msize apply to every block that reaches operator delete.
void release(void* block)
{
    if (!block)
        return;
    const size_t size = g_armed.load(std::memory_order_acquire) ? _msize(block) : 0;
    if (size == 0 || size == static_cast<size_t>(-1)) {
        free(block);
        return;
    }
    const size_t slot = g_kept_count.fetch_add(1);
    if (slot >= kKeptCapacity) {
        free(block);
        return;
    }
    memset(block, kFreedByte, size - 1);
    static_cast<unsigned char*>(block)[size - 1] = 0;
    g_kept[slot] = block;
}

} // namespace

void armFreedMemoryGuard()
{
    g_kept_count = 0;
    g_armed.store(true, std::memory_order_release);
}

void disarmFreedMemoryGuard()
{
    g_armed.store(false, std::memory_order_release);
    const size_t kept = g_kept_count.load();
    for (size_t i = 0; i < kept && i < kKeptCapacity; ++i) {
        free(g_kept[i]);
        g_kept[i] = nullptr;
    }
    g_kept_count = 0;
}

void operator delete(void* block) noexcept
{
    release(block);
}

void operator delete[](void* block) noexcept
{
    release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

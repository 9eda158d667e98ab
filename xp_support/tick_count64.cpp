#include "tick_count64.h"

namespace {

typedef ULONGLONG(WINAPI* TickCount64Call)();

constexpr std::uint64_t kNoTickYet = ~std::uint64_t(0);
constexpr std::uint32_t kHalfRange = 0x80000000u;

std::uint64_t g_last_tick = kNoTickYet;

// 0 until looked up, 1 when kernel32 lacks the call, else the call.
// NOTE: a plain word rather than a function-local static: the runtime's
// guard for such a static takes a lock that may itself ask for the tick.
std::uintptr_t g_system_call = 0;

TickCount64Call systemTickCount64() {
  std::uintptr_t call = __atomic_load_n(&g_system_call, __ATOMIC_ACQUIRE);
  if (call == 0) {
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    void* found = kernel32 ? reinterpret_cast<void*>(GetProcAddress(kernel32, "GetTickCount64")) : nullptr;
    call = found ? reinterpret_cast<std::uintptr_t>(found) : 1;
    __atomic_store_n(&g_system_call, call, __ATOMIC_RELEASE);
  }
  return call == 1 ? nullptr : reinterpret_cast<TickCount64Call>(call);
}

}  // namespace

std::uint64_t extendTickCount(std::uint64_t last, std::uint32_t now) {
  const std::uint32_t step = now - static_cast<std::uint32_t>(last);
  return step >= kHalfRange ? last : last + step;
}

std::uint64_t wrappedTickCount64() {
  std::uint64_t last = __atomic_load_n(&g_last_tick, __ATOMIC_ACQUIRE);
  for (;;) {
    const std::uint32_t now = GetTickCount();
    const std::uint64_t next = last == kNoTickYet ? now : extendTickCount(last, now);
    if (next == last) return last;
    if (__atomic_compare_exchange_n(&g_last_tick, &last, next, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      return next;
  }
}

ULONGLONG WINAPI tickCount64() {
  const TickCount64Call call = systemTickCount64();
  return call ? call() : wrappedTickCount64();
}

#if defined(__i386__)
// The import slot through which winpthreads calls GetTickCount64: defined
// here, so the linker takes it instead of kernel32's import and the program
// loads on systems without that call.
extern "C" {
__attribute__((used)) TickCount64Call kGetTickCount64Slot __asm__("__imp__GetTickCount64@0") = tickCount64;
}
#endif

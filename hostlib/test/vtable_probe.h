// Reading a class's virtual slots: from the Itanium member-pointer encoding
// (1 + byte offset in the vtable) and from an object's raw vtable, the way
// the host reaches plug-ins and plug-ins reach the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Slot of a virtual member function; -1 when it is not virtual.
template <class Pmf>
long slot_of(Pmf pmf) {
  struct Rep {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(Pmf) == sizeof(Rep), "Itanium member pointer");
  std::memcpy(&rep, &pmf, sizeof(rep));
  if ((rep.ptr & 1u) == 0) return -1;  // not virtual
  return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

inline void** vtable_of(const void* object) { return *static_cast<void** const*>(object); }

// The function in an object's slot, called with the object as first argument.
template <class Fn>
Fn slot_fn(const void* object, int slot) {
  return reinterpret_cast<Fn>(vtable_of(object)[slot]);
}

// Virtual slots as the host calls them: the slot of a member function from
// the Itanium member-pointer encoding (1 + byte offset in the vtable), and
// calls through an object's raw vtable.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

template <class Pmf>
inline long slot_of(Pmf pmf) {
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

template <class Fn>
inline Fn slot_fn(const void* object, int slot) {
  return reinterpret_cast<Fn>(vtable_of(object)[slot]);
}

struct SlotCase {
  const char* name;
  long actual;
  long expected;
};

inline void expect_slots(const std::vector<SlotCase>& cases) {
  for (const SlotCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// {"Class::fn", its slot, the slot it must have}
#define SLOT(cls, fn, n) {#cls "::" #fn, slot_of(&cls::fn), n}

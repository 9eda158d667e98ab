// Export and import of the host engine library's classes and functions.
// The library itself is built with VEXA3D_BUILD; plug-ins and the host
// program import from vexa_3d_x64.dll.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(VEXA3D_BUILD)
#define VEXA3D_API __declspec(dllexport)
#else
#define VEXA3D_API __declspec(dllimport)
#endif

// A virtual slot that this library keeps free. Slot numbers of the classes
// below are part of the interface (callers reach operations by slot), so the
// gaps are declared rather than left out.
#define VEXA3D_RESERVED_SLOT(n) \
  virtual void reserved_slot_##n() {}

namespace vexa3d {

typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::uint64_t u64;
typedef std::int32_t i32;
typedef std::int64_t i64;

class Renderer;
class RenderWindow;
class Node;

}  // namespace vexa3d

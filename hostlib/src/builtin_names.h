// The host's built-in GLSL names as constants (not exported).
#pragma once

namespace vexa3d {
namespace builtin {

#define VEXA3D_BUILTIN_INPUT(constant, name) constexpr char constant[] = name;
#define VEXA3D_BUILTIN_UNIFORM(constant, name) constexpr char constant[] = name;
#include "builtin_names.inc"
#undef VEXA3D_BUILTIN_INPUT
#undef VEXA3D_BUILTIN_UNIFORM

}  // namespace builtin
}  // namespace vexa3d

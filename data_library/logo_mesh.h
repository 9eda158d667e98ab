// Memory layout of the logo mesh "KOVA_LOGO", read in place by callers of
// the data library and embedded byte for byte in the stress-test program:
// the vertex array, directly followed by the face array (little-endian).
#pragma once

#include <cstdint>

struct LogoMeshVertex {
  float x, y, z;     // position: x and y within -1..1, z within about +-0.075
  float nx, ny, nz;  // unit normal
  float u, v;        // texture coordinate, both within 0..1
};

struct LogoMeshFace {
  std::uint32_t first, second, third;  // face f uses 3f, 3f + 1 and 3f + 2
  std::uint32_t zero;                  // always 0
};

static_assert(sizeof(LogoMeshVertex) == 32, "callers read 32-byte vertices");
static_assert(sizeof(LogoMeshFace) == 16, "callers read 16-byte faces");

constexpr const char kLogoMeshName[] = "KOVA_LOGO";
constexpr int kLogoMeshVertexCount = 24191;
constexpr int kLogoMeshFaceCount = 8063;
constexpr std::uint32_t kLogoMeshBytes =
    kLogoMeshVertexCount * sizeof(LogoMeshVertex) + kLogoMeshFaceCount * sizeof(LogoMeshFace);

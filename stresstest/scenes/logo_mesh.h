// The KOVA logo mesh as the program carries it, and the transform that
// stands it up in the scenes' world (scaled, turned from z-up to y-up and
// flattened in depth).
#pragma once

#include <cstdint>

// One vertex of the stored logo mesh (32 bytes, little-endian).
struct LogoMeshVertex {
  float x, y, z;     // position; the logo lies within -1..1 in x and y
  float nx, ny, nz;  // unit normal
  float u, v;        // texture coordinate, 0..1
};

// One face of the stored logo mesh (16 bytes): three indices and a zero.
struct LogoMeshFace {
  uint32_t index[3];
  uint32_t zero;
};

static_assert(sizeof(LogoMeshVertex) == 32, "stored vertex layout");
static_assert(sizeof(LogoMeshFace) == 16, "stored face layout");

const unsigned int kLogoMeshVertexCount = 24191;
const unsigned int kLogoMeshFaceCount = 8063;

// Scene-space position, normal and texture coordinate of a stored vertex,
// each as a vec4: position (55 x, 60 z, -60 y, 1) with a z beyond +-10
// pulled 10 towards the centre, normal (nx, nz, -ny, 0), texture (u, v, 0, 1).
void transformLogoVertex(const LogoMeshVertex& in, float position[4], float normal[4],
                         float texcoord[4]);

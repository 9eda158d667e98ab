#include "logo_mesh.h"

void transformLogoVertex(const LogoMeshVertex& in, float position[4], float normal[4],
                         float texcoord[4]) {
  position[0] = 55.0f * in.x;
  position[1] = 60.0f * in.z;
  float depth = -60.0f * in.y;
  if (depth > 10.0f) {
    depth -= 10.0f;
  } else if (depth < -10.0f) {
    depth += 10.0f;
  }
  position[2] = depth;
  position[3] = 1.0f;

  normal[0] = in.nx;
  normal[1] = in.nz;
  normal[2] = -in.ny;
  normal[3] = 0.0f;

  texcoord[0] = in.u;
  texcoord[1] = in.v;
  texcoord[2] = 0.0f;
  texcoord[3] = 1.0f;
}

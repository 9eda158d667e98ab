// The transform that stands the stored KOVA logo mesh up in the scenes'
// world: scaled, turned from z-up to y-up and flattened in depth.
#pragma once

#include "data_library/logo_mesh.h"

// Scene-space position, normal and texture coordinate of a stored vertex,
// each as a vec4: position (55 x, 60 z, -60 y, 1) with a z beyond +-10
// pulled 10 towards the centre, normal (nx, nz, -ny, 0), texture (u, v, 0, 1).
void transformLogoVertex(const LogoMeshVertex& in, float position[4], float normal[4],
                         float texcoord[4]);

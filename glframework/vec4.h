// Four 32-bit floats: positions, directions, colours and texture
// coordinates of the framework and the scenes.
#pragma once

struct vec4 {
  float x, y, z, w;
};

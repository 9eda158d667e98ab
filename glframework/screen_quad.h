// Screen-space quads in immediate mode: a four-corner coloured quad, the
// current texture over the viewport, and the current texture centred.
#pragma once

#include "glframework/vec4.h"

class cScreenQuad {
 public:
  cScreenQuad();

  void draw();
  bool drawFullscreen(int width, int height, int x, int y);
  bool drawCentered(int viewport_width, int viewport_height, int quad_width, int quad_height);

  vec4 m_positions[4];
  vec4 m_colors[4];
  float m_matrix[16];  // cached projection, column order
  bool m_matrix_dirty;

 private:
  void beginScreenPass();
  void endScreenPass();
};

// Orthographic projection of the centred quad: integer half extents, formed
// in double precision.
void Trelm_CenteredProjection(int viewport_width, int viewport_height, float* matrix);

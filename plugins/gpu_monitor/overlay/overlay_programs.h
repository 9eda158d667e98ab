// The overlay's two GPU programs, each in a GLSL 1.50 form for OpenGL 3 and
// later and a GLSL 1.20 form that reads the fixed-function inputs.
#pragma once

struct OverlayProgramSource {
  const char* vertex;
  const char* pixel;
};

// "line" draws the graph in its vertex colours.
const OverlayProgramSource& overlay_line_program(bool gl3);
// "quad" draws the background and the bars: uniform `color` times the
// vertex colour.
const OverlayProgramSource& overlay_quad_program(bool gl3);

// The host engine library's drawing code includes GLEW; the fuzz build
// compiles it for its record accessors only and never draws, so the
// system's OpenGL 1.x declarations are all it needs.
#pragma once

#include <GL/gl.h>

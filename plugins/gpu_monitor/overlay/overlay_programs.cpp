/*
 * Holds the GLSL source pairs for the overlay's two programs and hands out one pair per call. Each
 * pair is a vertex and a pixel source in two versions. The 1.50 version reads vexa3d_-prefixed
 * attributes and a supplied matrix. The 1.20 version reads the built-in fixed-function inputs
 * instead. The gl3 flag picks the version, and the returned reference points to a namespace-scope
 * constant that lasts as long as the program does.
 */
#include "overlay_programs.h"

namespace {

// Passes the texture coordinate and colour through; the pixel stage writes the vertex colour as it
// is.
const OverlayProgramSource kLine150 = {
    "#version 150\n"
    "in vec4 vexa3d_Position;\n"
    "in vec4 vexa3d_TexCoord0;\n"
    "in vec4 vexa3d_Color;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "out vec4 Vertex_UV;\n"
    "out vec4 Vertex_Color;\n"
    "void main() {\n"
    "  gl_Position = vexa3d_ModelViewProjectionMatrix * vexa3d_Position;\n"
    "  Vertex_UV = vexa3d_TexCoord0;\n"
    "  Vertex_Color = vexa3d_Color;\n"
    "}\n",
    "#version 150\n"
    "in vec4 Vertex_UV;\n"
    "in vec4 Vertex_Color;\n"
    "uniform float time;\n"
    "uniform vec4 color;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = Vertex_Color; }\n",
};

// Uses the built-in gl_Vertex, gl_Color and matrix; unlike the 1.50 form, its pixel stage scales
// gl_Color by the color uniform.
const OverlayProgramSource kLine120 = {
    "#version 120\n"
    "void main() {\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "  gl_FrontColor = gl_Color;\n"
    "}\n",
    "#version 120\n"
    "uniform float time;\n"
    "uniform vec4 color;\n"
    "void main() { gl_FragColor = color * gl_Color; }\n",
};

// Takes only a position and a colour; the pixel stage multiplies the color uniform by the vertex
// colour.
const OverlayProgramSource kQuad150 = {
    "#version 150\n"
    "in vec4 vexa3d_Position;\n"
    "in vec4 vexa3d_Color;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "out vec4 Vertex_Color;\n"
    "void main() {\n"
    "  gl_Position = vexa3d_ModelViewProjectionMatrix * vexa3d_Position;\n"
    "  Vertex_Color = vexa3d_Color;\n"
    "}\n",
    "#version 150\n"
    "in vec4 Vertex_Color;\n"
    "uniform vec4 color;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = color * Vertex_Color; }\n",
};

// Reads the built-in vertex and colour but its own vexa3d_ModelViewProjectionMatrix uniform, so
// that matrix must be set even on the old path.
const OverlayProgramSource kQuad120 = {
    "#version 120\n"
    "varying vec4 Vertex_Color;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "void main() {\n"
    "  gl_Position = vexa3d_ModelViewProjectionMatrix * gl_Vertex;\n"
    "  Vertex_Color = gl_Color;\n"
    "}\n",
    "#version 120\n"
    "varying vec4 Vertex_Color;\n"
    "uniform vec4 color;\n"
    "void main() { gl_FragColor = color * Vertex_Color; }\n",
};

}  // namespace

const OverlayProgramSource& overlay_line_program(bool gl3) { return gl3 ? kLine150 : kLine120; }
const OverlayProgramSource& overlay_quad_program(bool gl3) { return gl3 ? kQuad150 : kQuad120; }

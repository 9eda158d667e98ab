// GLSL text both four-stage programs share: the control stage's patch size
// and levels, and the evaluation stage's patch layout, the barycentric
// blend of the attributes both pass (tcColor, tcTexCoord, tcPosition,
// tcNormal into teColor, teTexCoord, `position`, teNormal) and the height
// map's read.
#pragma once

#define TESS_CONTROL_LEVEL_UNIFORMS \
  "layout(vertices = 3) out;\n"     \
  "uniform float tessLevelOuter;\n" \
  "uniform float tessLevelInner;\n"

#define TESS_CONTROL_SET_LEVELS                  \
  "  if (gl_InvocationID == 0) {\n"              \
  "    gl_TessLevelOuter[0] = tessLevelOuter;\n" \
  "    gl_TessLevelOuter[1] = tessLevelOuter;\n" \
  "    gl_TessLevelOuter[2] = tessLevelOuter;\n" \
  "    gl_TessLevelInner[0] = tessLevelInner;\n" \
  "  }\n"

#define TESS_EVALUATION_LAYOUT "layout(triangles, fractional_even_spacing, ccw) in;\n"

#define TESS_EVALUATION_BLEND                                                          \
  "  vec3 b = gl_TessCoord;\n"                                                         \
  "  teColor = b.x * tcColor[0] + b.y * tcColor[1] + b.z * tcColor[2];\n"              \
  "  teTexCoord = b.x * tcTexCoord[0] + b.y * tcTexCoord[1] + b.z * tcTexCoord[2];\n"  \
  "  vec4 position = b.x * tcPosition[0] + b.y * tcPosition[1] + b.z * tcPosition[2];\n" \
  "  teNormal = b.x * tcNormal[0] + b.y * tcNormal[1] + b.z * tcNormal[2];\n"

// The red channel of a map at a texture coordinate, as its sampler gives it
// in the evaluation stage: no derivatives there, so level 0, filtered
// linearly, repeated past the edges.
// HACK: read as four texel fetches rather than through the sampler.
// llvmpipe applies a sampler's anisotropic filter in this stage too, taking
// the differences between the texture coordinates of unrelated vertices in
// one batch for a pixel footprint, and walks that footprint texel by texel:
// one patch of the logo took 16 s (levels 9/9 at 256 x 256), one donut
// frame 144 s.
#define TESS_EVALUATION_HEIGHT_AT                                                    \
  "float heightAt(sampler2D map, vec2 uv)\n"                                          \
  "{\n"                                                                               \
  "  ivec2 size = textureSize(map, 0);\n"                                             \
  "  vec2 texel = uv * vec2(size) - 0.5;\n"                                           \
  "  vec2 corner = floor(texel);\n"                                                   \
  "  vec2 f = texel - corner;\n"                                                      \
  "  ivec2 t0 = min(ivec2(corner - vec2(size) * floor(corner / vec2(size))), size - 1);\n" \
  "  ivec2 t1 = ivec2(mod(vec2(t0) + 1.0, vec2(size)));\n"                            \
  "  float h00 = texelFetch(map, t0, 0).r;\n"                                         \
  "  float h10 = texelFetch(map, ivec2(t1.x, t0.y), 0).r;\n"                          \
  "  float h01 = texelFetch(map, ivec2(t0.x, t1.y), 0).r;\n"                          \
  "  float h11 = texelFetch(map, t1, 0).r;\n"                                         \
  "  return mix(mix(h00, h10, f.x), mix(h01, h11, f.x), f.y);\n"                      \
  "}\n"

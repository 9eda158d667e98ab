// GLSL text both four-stage programs share: the control stage's patch size
// and levels, and the evaluation stage's patch layout and the barycentric
// blend of the attributes both pass (tcColor, tcTexCoord, tcPosition,
// tcNormal into teColor, teTexCoord, `position`, teNormal).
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

// Programs of the fur scene.
#include "scene_shaders.h"

// "matWorld" is declared for programs that set it; nothing reads it.
const char* const kFurShellVertexShader = R"GLSL(
uniform float _4;
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;
uniform mat4 modelMatrix;
uniform mat4 matWorld;
uniform float yv;
uniform float offset_xyz;
varying vec3 viewNormal;
varying vec3 lightVector0;
varying vec3 lightVector1;
void main()
{
  vec4 lightPosition0 = viewMatrix * vec4(200.0, 400.0, -100.0, 1.0);
  vec4 lightPosition1 = viewMatrix * vec4(100.0, -200.0, 150.0, 1.0);
  gl_TexCoord[0] = yv * gl_MultiTexCoord0;
  vec4 P = vec4(gl_Vertex.xyz + gl_Normal * (_4 + offset_xyz), 1.0);
  mat4 modelView = viewMatrix * modelMatrix;
  vec4 viewP = modelView * P;
  viewNormal = (modelView * vec4(gl_Normal, 0.0)).xyz;
  lightVector0 = lightPosition0.xyz - viewP.xyz;
  lightVector1 = lightPosition1.xyz - viewP.xyz;
  gl_Position = projectionMatrix * viewP;
}
)GLSL";

// The two shell pixel stages share their lighting: two view-space lights,
// each adding an ambient and a clamped diffuse term. Each variant puts its
// uniforms, its light colours and `surfaceColour` before the shared part.
#define FUR_SHELL_LIGHTING \
  "varying vec3 viewNormal;\n" \
  "varying vec3 lightVector0;\n" \
  "varying vec3 lightVector1;\n" \
  "void main()\n" \
  "{\n" \
  "  vec2 uv = gl_TexCoord[0].st;\n" \
  "  vec4 mask = texture2D(amap, uv);\n" \
  "  mask.a *= L;\n" \
  "  vec3 colour = surfaceColour(uv, mask);\n" \
  "  vec3 N = normalize(viewNormal);\n" \
  "  vec3 L0 = normalize(lightVector0);\n" \
  "  vec3 L1 = normalize(lightVector1);\n" \
  "  vec3 result = ambient0 * materialAmbient * colour\n" \
  "              + diffuse * materialDiffuse * colour * clamp(dot(N, L0), 0.0, 1.0)\n" \
  "              + ambient1 * materialAmbient * colour\n" \
  "              + diffuse * materialDiffuse * colour * clamp(dot(N, L1), 0.0, 1.0);\n" \
  "  gl_FragColor = vec4(result, mask.a);\n" \
  "}\n"

// Colour-map variant: the hair mask from amap, its alpha scaled by L, tints the colour map cmap
// channel by channel, lit with near-grey ambient lights and a warm-white diffuse. String literal
// concatenation appends FUR_SHELL_LIGHTING, so these constants and surfaceColour come before the
// main that uses them.
const char* const kFurShellPixelShaderColorMap = R"GLSL(
uniform float L;
uniform sampler2D amap;
uniform sampler2D cmap;
const vec3 ambient0 = vec3(0.4, 0.4, 0.4);
const vec3 ambient1 = vec3(0.5, 0.4, 0.4);
const vec3 diffuse = vec3(0.9, 0.9, 0.8);
const vec3 materialAmbient = vec3(0.6, 0.6, 0.6);
const vec3 materialDiffuse = vec3(0.9, 0.9, 0.9);
vec3 surfaceColour(vec2 uv, vec4 mask)
{
  return texture2D(cmap, uv).rgb * mask.rgb;
}
)GLSL" FUR_SHELL_LIGHTING;

// Plain variant: the mask's own colour lit by reddish constants, so the same layer images come out
// red without a second texture; it declares no cmap sampler.
const char* const kFurShellPixelShaderPlain = R"GLSL(
uniform float L;
uniform sampler2D amap;
const vec3 ambient0 = vec3(0.4, 0.0, 0.0);
const vec3 ambient1 = vec3(0.5, 0.1, 0.1);
const vec3 diffuse = vec3(1.0, 0.05, 0.0);
const vec3 materialAmbient = vec3(0.8, 0.4, 0.4);
const vec3 materialDiffuse = vec3(0.9, 0.9, 0.9);
vec3 surfaceColour(vec2 uv, vec4 mask)
{
  return mask.rgb;
}
)GLSL" FUR_SHELL_LIGHTING;

// Draws the solid body under the shells: each vertex moves along its normal by offset_xyz only,
// with no texture coordinates or lighting outputs.
const char* const kFurBaseVertexShader = R"GLSL(
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;
uniform mat4 modelMatrix;
uniform float offset_xyz;
void main()
{
  vec4 P = vec4(gl_Vertex.xyz + gl_Normal * offset_xyz, 1.0);
  gl_Position = projectionMatrix * viewMatrix * modelMatrix * P;
}
)GLSL";

// Constant opaque dark red, so the body needs no textures, uniforms or lights.
const char* const kFurBasePixelShader = R"GLSL(
void main()
{
  gl_FragColor = vec4(0.5, 0.0, 0.0, 1.0);
}
)GLSL";

// Outline pass: vertices are pushed out a fixed 6.0 along the normal, independent of any uniform
// offset, and the light at (0, 200, 50) is carried into view space for the pixel stage.
const char* const kFurToonVertexShader = R"GLSL(
uniform mat4 viewMatrix;
uniform mat4 modelViewMatrix;
uniform mat4 worldViewProjection;
uniform mat4 matWorld;
varying vec3 viewVertex;
varying vec3 viewNormal;
varying vec3 lightPosition;
void main()
{
  vec4 P = vec4(gl_Vertex.xyz + gl_Normal * 6.0, 1.0);
  gl_Position = worldViewProjection * P;
  viewVertex = (modelViewMatrix * P).xyz;
  viewNormal = (modelViewMatrix * vec4(gl_Normal, 0.0)).xyz;
  lightPosition = (viewMatrix * vec4(0.0, 200.0, 50.0, 1.0)).xyz;
}
)GLSL";

const char* const kFurToonPixelShader = R"GLSL(
varying vec3 viewVertex;
varying vec3 viewNormal;
varying vec3 lightPosition;
void main()
{
  vec3 N = normalize(viewNormal);
  vec3 E = normalize(normalize(-viewVertex) - viewVertex);
  vec3 Lv = normalize(lightPosition - viewVertex);
  vec3 H = normalize(Lv + E);
  vec4 colour;
  if (max(dot(N, E), 0.0) < 0.45) {
    colour = vec4(0.0, 0.0, 0.0, 1.0);
  } else {
    colour = vec4(1.0, 0.3, 0.1, 1.0);
    float spec = pow(max(dot(N, H), 0.0), 90.0);
    if (spec < 0.2)
      colour *= 0.76;
    else
      colour = vec4(1.0, 1.0, 1.0, 1.0);
  }
  if (max(dot(N, Lv), 0.0) < 0.5)
    colour *= 0.7;
  gl_FragColor = colour;
}
)GLSL";

// Fullscreen pass: texture coordinates pass through unchanged and only the position is
// transformed.
const char* const kFurBackgroundVertexShader = R"GLSL(
uniform mat4 worldViewProjection;
void main()
{
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = worldViewProjection * gl_Vertex;
}
)GLSL";

// Animated procedural background with no texture input: p spans -2..2 across the quad, time moves
// the glow centres, 100 glow terms accumulate into a, and a / 500 picks the colour from ramp. Each
// glow is 1 / distance to a moving point, so it grows without bound near that point, and ramp
// extrapolates past its ends.
const char* const kFurBackgroundPixelShader = R"GLSL(
uniform float time;

float glow(vec2 p, float fx, float fy, float sx, float sy)
{
  return 1.0 / length(p + vec2(sin(time * fx) * sx, cos(time * fy) * sy));
}

// Colour ramp black - dark red - red - yellow - white; past either end the
// nearest segment goes on.
vec3 ramp(float x)
{
  vec3 c0; vec3 c1; float x0; float x1;
  if (x < 0.5)       { x0 = 0.0;  x1 = 0.5;  c0 = vec3(0.0, 0.0, 0.0); c1 = vec3(0.5, 0.0, 0.0); }
  else if (x < 0.55) { x0 = 0.5;  x1 = 0.55; c0 = vec3(0.5, 0.0, 0.0); c1 = vec3(1.0, 0.0, 0.0); }
  else if (x < 0.8)  { x0 = 0.55; x1 = 0.8;  c0 = vec3(1.0, 0.0, 0.0); c1 = vec3(1.0, 1.0, 0.0); }
  else               { x0 = 0.8;  x1 = 1.0;  c0 = vec3(1.0, 1.0, 0.0); c1 = vec3(1.0, 1.0, 1.0); }
  return c0 + (c1 - c0) * ((x - x0) / (x1 - x0));
}

void main()
{
  vec2 p = (2.0 * gl_TexCoord[0].xy - 1.0) * 2.0;
  float a = glow(p, 3.3, 2.9, 0.3, 0.3);
  float Ls = abs(15.0 * p.x * cos(time) + 15.0 * p.y * sin(time)) * 0.1;
  float f = 0.1;
  float s = 0.1;
  for (int i = 0; i < 100; i++) {
    a += glow(p, f * s * f, f * s, s, s) * 0.8 / Ls;
    f += 0.002;
    float cx = cos(10.1 * p.x);
    float cross = cos(10.2 * p.y) * cos(10.2 * p.x);
    s += 0.01 * cx * cx * 1.2 / Ls + 0.01 * cross * 0.8 / Ls + 0.04 * cross * 0.4 / Ls;
  }
  vec3 c = ramp(a / 500.0);
  gl_FragColor = vec4(c.r, c.g, c.g, 1.0);
}
)GLSL";

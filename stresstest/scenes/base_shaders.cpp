// Programs every scene shares: the overlay's colour program and the two
// post passes.
#include "scene_shaders.h"

// Passes each vertex's colour through unchanged and transforms its position by the
// worldViewProjection uniform.
const char* const kColorVertexShader = R"GLSL(
uniform mat4 worldViewProjection;
varying vec4 vertexColor;
void main()
{
  vertexColor = gl_Color;
  gl_Position = worldViewProjection * gl_Vertex;
}
)GLSL";

const char* const kColorPixelShader = R"GLSL(
varying vec4 vertexColor;
void main()
{
  gl_FragColor = vertexColor;
}
)GLSL";

// Uses the fixed-function transform and hands texture coordinate 0 on to the copy pixel shader.
const char* const kCopyVertexShader = R"GLSL(
void main()
{
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
)GLSL";

// Writes the sceneBuffer texel at that coordinate unchanged.
const char* const kCopyPixelShader = R"GLSL(
uniform sampler2D sceneBuffer;
void main()
{
  gl_FragColor = texture2D(sceneBuffer, gl_TexCoord[0].st);
}
)GLSL";

// rt_w and rt_h are the render target's size in pixels. posPos.zw sits half a texel up and left of
// the UV, so the pixel shader's offsets (0,0), (1,0), (0,1) and (1,1) read the four texels around
// it.
const char* const kFxaaVertexShader = R"GLSL(#version 400
in vec4 In_Position;
in vec4 In_UV;
uniform mat4 WorldViewProjectionMatrix;
uniform float rt_w;
uniform float rt_h;
const float FXAA_SUBPIX_SHIFT = 0.0;
out vec2 uv;
out vec4 posPos;
void main()
{
  gl_Position = WorldViewProjectionMatrix * In_Position;
  uv = In_UV.xy;
  vec2 texel = vec2(1.0 / rt_w, 1.0 / rt_h);
  posPos.xy = In_UV.xy;
  posPos.zw = In_UV.xy - texel * (0.5 + FXAA_SUBPIX_SHIFT);
}
)GLSL";

// Takes the luma of the centre and four corner samples, then points dir across the edge from their
// differences. With FXAA_REDUCE_MUL at 0, reduce is always 1/128. Scaling by the smaller component
// and clamping keeps dir within 8 texels, e.g. 8/1024 of the width on a 1024-wide target. rgbA
// averages two taps a sixth of dir either side, and rgbB adds two taps at half of dir. rgbB is
// kept unless its luma falls outside the local min and max, where rgbA is used.
const char* const kFxaaPixelShader = R"GLSL(#version 400
uniform sampler2D sceneBuffer;
uniform float rt_w;
uniform float rt_h;
uniform float FXAA_SPAN_MAX = 8.0;
uniform float FXAA_REDUCE_MUL = 0.0;
const float FXAA_REDUCE_MIN = 1.0 / 128.0;
in vec2 uv;
in vec4 posPos;
out vec4 fragColor;
void main()
{
  vec2 texel = vec2(1.0 / rt_w, 1.0 / rt_h);
  vec3 rgbNW = textureLod(sceneBuffer, posPos.zw, 0.0).rgb;
  vec3 rgbNE = textureLodOffset(sceneBuffer, posPos.zw, 0.0, ivec2(1, 0)).rgb;
  vec3 rgbSW = textureLodOffset(sceneBuffer, posPos.zw, 0.0, ivec2(0, 1)).rgb;
  vec3 rgbSE = textureLodOffset(sceneBuffer, posPos.zw, 0.0, ivec2(1, 1)).rgb;
  vec3 rgbM = textureLod(sceneBuffer, posPos.xy, 0.0).rgb;

  vec3 toLuma = vec3(0.299, 0.587, 0.114);
  float lumaNW = dot(rgbNW, toLuma);
  float lumaNE = dot(rgbNE, toLuma);
  float lumaSW = dot(rgbSW, toLuma);
  float lumaSE = dot(rgbSE, toLuma);
  float lumaM = dot(rgbM, toLuma);
  float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
  float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

  vec2 dir;
  dir.x = -((lumaNW + lumaNE) - (lumaSW + lumaSE));
  dir.y = (lumaNW + lumaSW) - (lumaNE + lumaSE);
  float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * FXAA_REDUCE_MUL), FXAA_REDUCE_MIN);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-FXAA_SPAN_MAX), vec2(FXAA_SPAN_MAX)) * texel;

  vec3 rgbA = 0.5 * (texture(sceneBuffer, posPos.xy + dir * (1.0 / 3.0 - 0.5)).rgb +
                     texture(sceneBuffer, posPos.xy + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 rgbB = rgbA * 0.5 + 0.25 * (texture(sceneBuffer, posPos.xy + dir * -0.5).rgb +
                                   texture(sceneBuffer, posPos.xy + dir * 0.5).rgb);
  float lumaB = dot(rgbB, toLuma);
  if (lumaB < lumaMin || lumaB > lumaMax)
    fragColor = vec4(rgbA, 1.0);
  else
    fragColor = vec4(rgbB, 1.0);
}
)GLSL";

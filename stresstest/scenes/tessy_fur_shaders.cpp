// Programs of the fur donut.
#include "tess_shaders.h"

#include "tess_shader_common.h"

const char* const kTessyFurVertexShader = R"GLSL(#version 400 core
in vec4 In_Position;
in vec4 In_Normal;
in vec4 In_UV;
uniform float FurLength;
uniform mat4 ModelMatrix;
uniform float UVScale;
out vec4 vPosition;
out vec4 vColor;
out vec3 vNormal;
out vec2 vTexCoord;
void main()
{
  vec4 P = vec4(In_Position.xyz, 1.0) + vec4(In_Normal.xyz, 0.0) * FurLength;
  vPosition = ModelMatrix * P;
  vTexCoord = In_UV.xy * UVScale;
  vNormal = (ModelMatrix * vec4(In_Normal.xyz, 0.0)).xyz;
  vColor = vec4(In_Normal.xyz, 1.0);
}
)GLSL";

// NOTE: `precise` keeps the normal and texture coordinate bit-identical
// along edges shared by two patches, so displaced shells do not crack.
const char* const kTessyFurControlShader = R"GLSL(#version 400 core
)GLSL" TESS_CONTROL_LEVEL_UNIFORMS R"GLSL(
in vec4 vPosition[];
in vec4 vColor[];
in vec3 vNormal[];
in vec2 vTexCoord[];
out vec4 tcPosition[];
out vec4 tcColor[];
precise out vec3 tcNormal[];
precise out vec2 tcTexCoord[];
void main()
{
  tcPosition[gl_InvocationID] = vPosition[gl_InvocationID];
  tcColor[gl_InvocationID] = vColor[gl_InvocationID];
  tcNormal[gl_InvocationID] = vNormal[gl_InvocationID];
  tcTexCoord[gl_InvocationID] = vTexCoord[gl_InvocationID];
)GLSL" TESS_CONTROL_SET_LEVELS "}\n";

// The torus has no tangents: the frame is built from the normal and the
// model's z axis, or its y axis where the normal runs close to z.
const char* const kTessyFurEvaluationShader = R"GLSL(#version 400 core
)GLSL" TESS_EVALUATION_LAYOUT R"GLSL(
uniform mat4 ModelMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ProjectionMatrix;
uniform sampler2D bumpMap;
uniform float bumpScale;
in vec4 tcPosition[];
in vec4 tcColor[];
in vec3 tcNormal[];
in vec2 tcTexCoord[];
out vec3 teLightVector0;
out vec3 teLightVector1;
out vec3 teEyeVector;
out vec2 teTexCoord;
out vec4 teColor;
out vec3 teNormal;
)GLSL" TESS_EVALUATION_HEIGHT_AT R"GLSL(
void main()
{
)GLSL" TESS_EVALUATION_BLEND R"GLSL(
  vec3 N = normalize(teNormal);
  position.xyz += N * heightAt(bumpMap, teTexCoord) * bumpScale;
  gl_Position = ProjectionMatrix * ViewMatrix * position;

  vec3 c1 = cross(N, (ModelMatrix * vec4(0.0, 0.0, 1.0, 0.0)).xyz);
  vec3 c2 = cross(N, (ModelMatrix * vec4(0.0, 1.0, 0.0, 0.0)).xyz);
  vec3 T = length(c1) > length(c2) ? c1 : c2;
  vec3 B = cross(N, T);
  T = normalize((ViewMatrix * vec4(T, 0.0)).xyz);
  B = normalize((ViewMatrix * vec4(B, 0.0)).xyz);
  N = normalize((ViewMatrix * vec4(N, 0.0)).xyz);

  vec3 viewVertex = (ViewMatrix * position).xyz;
  vec3 light0 = (ViewMatrix * vec4(50.0, 20.0, 50.0, 1.0)).xyz - viewVertex;
  vec3 light1 = (ViewMatrix * vec4(-50.0, -20.0, 50.0, 1.0)).xyz - viewVertex;
  vec3 eye = -viewVertex;
  teLightVector0 = vec3(dot(light0, T), dot(light0, B), dot(light0, N));
  teLightVector1 = vec3(dot(light1, T), dot(light1, B), dot(light1, N));
  teEyeVector = vec3(dot(eye, T), dot(eye, B), dot(eye, N));
}
)GLSL";

// "bumpMap" and "MatSpecular" are declared for the program's uniform set;
// the shells are lit without a highlight. The outermost shells fade out
// through the sixth power of (1 - Layer).
const char* const kTessyFurPixelShader = R"GLSL(#version 400 core
uniform float Layer;
uniform sampler2D diffuseMap;
uniform sampler2D bumpMap;
uniform sampler2D normalMap;
uniform sampler2D fur_noise_map;
uniform vec4 MatAmbient;
uniform vec4 MatDiffuse;
uniform vec4 MatSpecular;
in vec3 teLightVector0;
in vec3 teLightVector1;
in vec3 teEyeVector;
in vec2 teTexCoord;
in vec4 teColor;
in vec3 teNormal;
out vec4 fragColor;
void main()
{
  vec3 c = vec3(texture(diffuseMap, teTexCoord).r);
  vec4 mask = texture(fur_noise_map, 2.0 * teTexCoord);
  mask.a *= pow(1.0 - Layer, 6.0);
  vec3 bN = normalize(2.0 * texture(normalMap, teTexCoord).rgb - 1.0);
  vec3 result = vec3(0.2) * MatAmbient.rgb * c;
  vec3 L = normalize(teLightVector0);
  float d = max(L.z, 0.0) * max(dot(bN, L), 0.0);
  if (d > 0.0) result += vec3(1.0, 0.0, 0.0) * MatDiffuse.rgb * d * c;
  L = normalize(teLightVector1);
  d = max(L.z, 0.0) * max(dot(bN, L), 0.0);
  if (d > 0.0) result += vec3(0.7) * MatDiffuse.rgb * d * c;
  fragColor = vec4(result, mask.a);
}
)GLSL";

const char* const kTessyFurBodyVertexShader = R"GLSL(#version 400
in vec4 In_Position;
in vec4 In_Normal;
in vec4 In_UV;
uniform float UVScale;
uniform mat4 ProjectionMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ModelMatrix;
out vec2 vTexCoord;
out vec3 vNormal;
out vec3 vLightVector0;
out vec3 vLightVector1;
out vec4 vEyeVector;
void main()
{
  mat4 modelView = ViewMatrix * ModelMatrix;
  vec4 viewVertex = modelView * vec4(In_Position.xyz, 1.0);
  gl_Position = ProjectionMatrix * viewVertex;
  vTexCoord = In_UV.xy * UVScale;
  vNormal = (modelView * vec4(In_Normal.xyz, 0.0)).xyz;
  vLightVector0 = (ViewMatrix * vec4(50.0, 20.0, 50.0, 1.0)).xyz - viewVertex.xyz;
  vLightVector1 = (ViewMatrix * vec4(-50.0, -50.0, 40.0, 1.0)).xyz - viewVertex.xyz;
  vEyeVector = vec4(-viewVertex.xyz, 0.0);
}
)GLSL";

const char* const kTessyFurBodyPixelShader = R"GLSL(#version 400
uniform sampler2D diffuseMap;
uniform vec4 MaterialDiffuse;
uniform vec4 MaterialAmbient;
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vLightVector0;
in vec3 vLightVector1;
in vec4 vEyeVector;
out vec4 fragColor;
void main()
{
  vec3 c = vec3(texture(diffuseMap, vTexCoord).r);
  vec3 result = vec3(0.4) * MaterialAmbient.rgb * c;
  vec3 N = normalize(vNormal);
  vec3 L = normalize(vLightVector0);
  float d = max(L.z, 0.0) * max(dot(N, L), 0.0);
  if (d > 0.0) result += vec3(1.0, 0.0, 0.0) * MaterialDiffuse.rgb * d * c;
  L = normalize(vLightVector1);
  d = max(L.z, 0.0) * max(dot(N, L), 0.0);
  if (d > 0.0) result += vec3(0.7) * MaterialDiffuse.rgb * d * c;
  fragColor = vec4(result, 1.0);
}
)GLSL";

const char* const kTessyFurBackgroundVertexShader = R"GLSL(#version 400
in vec4 In_Position;
in vec4 In_UV;
uniform mat4 WorldViewProjectionMatrix;
out vec2 vTexCoord;
void main()
{
  vTexCoord = In_UV.xy;
  gl_Position = WorldViewProjectionMatrix * vec4(In_Position.xyz, 1.0);
}
)GLSL";

const char* const kTessyFurBackgroundPixelShader = R"GLSL(#version 400
uniform sampler2D tex0;
in vec2 vTexCoord;
out vec4 fragColor;
void main()
{
  fragColor = vec4(texture(tex0, vTexCoord).rgb, 1.0);
}
)GLSL";

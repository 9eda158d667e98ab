// Programs of the tessellation scene.
#include "tess_shaders.h"

#include "tess_shader_common.h"

const char* const kTessVertexShader = R"GLSL(#version 400 compatibility
in vec4 In_Position;
in vec4 In_Normal;
in vec4 In_Tangent;
in vec4 In_UV;
uniform mat4 ModelMatrix;
uniform vec4 UVScale;
uniform float time;
out vec4 vPosition;
out vec4 vColor;
out vec3 vNormal;
out vec3 vTangent;
out vec4 vTexCoord;
void main()
{
  vPosition = ModelMatrix * vec4(In_Position.xyz, 1.0);
  vTexCoord = In_UV * UVScale;
  vTexCoord.y += time;
  vNormal = (ModelMatrix * vec4(In_Normal.xyz, 0.0)).xyz;
  vTangent = (ModelMatrix * vec4(In_Tangent.xyz, 0.0)).xyz;
  vColor = vec4(In_Normal.xyz, 1.0);
}
)GLSL";

const char* const kTessControlShader = R"GLSL(#version 400 compatibility
)GLSL" TESS_CONTROL_LEVEL_UNIFORMS R"GLSL(
in vec4 vPosition[];
in vec4 vColor[];
in vec3 vNormal[];
in vec3 vTangent[];
in vec4 vTexCoord[];
out vec4 tcPosition[];
out vec4 tcColor[];
out vec3 tcNormal[];
out vec3 tcTangent[];
out vec4 tcTexCoord[];
void main()
{
  tcPosition[gl_InvocationID] = vPosition[gl_InvocationID];
  tcColor[gl_InvocationID] = vColor[gl_InvocationID];
  tcNormal[gl_InvocationID] = vNormal[gl_InvocationID];
  tcTangent[gl_InvocationID] = vTangent[gl_InvocationID];
  tcTexCoord[gl_InvocationID] = vTexCoord[gl_InvocationID];
)GLSL" TESS_CONTROL_SET_LEVELS "}\n";

// "ModelMatrix" and "normalMap" are declared for the programs that set them;
// this stage reads neither.
const char* const kTessEvaluationShader = R"GLSL(#version 400 compatibility
)GLSL" TESS_EVALUATION_LAYOUT R"GLSL(
uniform mat4 ModelMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ProjectionMatrix;
uniform vec4 LightPosition;
uniform sampler2D bumpMap;
uniform sampler2D normalMap;
uniform float bumpScale;
in vec4 tcPosition[];
in vec4 tcColor[];
in vec3 tcNormal[];
in vec3 tcTangent[];
in vec4 tcTexCoord[];
out vec3 teLightVector;
out vec3 teEyeVector;
out vec4 teTexCoord;
out vec4 teColor;
out vec3 teNormal;
)GLSL" TESS_EVALUATION_HEIGHT_AT R"GLSL(
void main()
{
)GLSL" TESS_EVALUATION_BLEND R"GLSL(
  vec3 tangent = b.x * tcTangent[0] + b.y * tcTangent[1] + b.z * tcTangent[2];

  vec3 N = normalize(teNormal);
  float h = heightAt(bumpMap, teTexCoord.xy);
  position.xyz += N * h * bumpScale;
  gl_Position = ProjectionMatrix * ViewMatrix * position;

  vec3 T = normalize(tangent);
  vec3 B = cross(N, T);
  T = (ViewMatrix * vec4(T, 0.0)).xyz;
  B = (ViewMatrix * vec4(B, 0.0)).xyz;
  N = (ViewMatrix * vec4(N, 0.0)).xyz;
  vec3 viewVertex = (ViewMatrix * position).xyz;
  vec3 light = (ViewMatrix * LightPosition).xyz - viewVertex;
  teLightVector = vec3(dot(light, T), dot(light, B), dot(light, N));
  vec3 eye = -viewVertex;
  teEyeVector = vec3(dot(eye, T), dot(eye, B), dot(eye, N));
}
)GLSL";

const char* const kTessPixelShader = R"GLSL(#version 400 compatibility
uniform sampler2D diffuseMap;
uniform sampler2D bumpMap;
uniform sampler2D normalMap;
uniform vec4 LightAmbient;
uniform vec4 LightDiffuse;
uniform vec4 LightSpecular;
uniform vec4 MatAmbient;
uniform vec4 MatDiffuse;
uniform vec4 MatSpecular;
in vec3 teLightVector;
in vec3 teEyeVector;
in vec4 teTexCoord;
in vec4 teColor;
in vec3 teNormal;
out vec4 fragColor;
void main()
{
  vec2 uv = teTexCoord.xy;
  vec3 c = texture(diffuseMap, uv).rgb;
  float occlusion = texture(bumpMap, uv).r;
  vec3 bN = normalize(2.0 * texture(normalMap, uv).rgb - 1.0);
  vec3 result = (LightAmbient.rgb * MatAmbient.rgb) * c * occlusion;
  vec3 E = normalize(teEyeVector);
  vec3 L = normalize(teLightVector);
  float lambert = dot(bN, L);
  float diffuse = max(L.z, 0.0) * max(lambert, 0.0);
  if (diffuse > 0.0) {
    result += (LightDiffuse.rgb * MatDiffuse.rgb) * diffuse * c;
    if (lambert > 0.0 && L.z > 0.0) {
      float highlight = pow(max(dot(reflect(-L, bN), E), 0.0), MatSpecular.a);
      result += (LightSpecular.rgb * MatSpecular.rgb) * highlight * diffuse;
    }
  }
  fragColor = vec4(result, 1.0);
}
)GLSL";

const char* const kTessBackgroundVertexShader = R"GLSL(#version 400 compatibility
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

// A plane seen edge-on: rows further from the centre line are nearer, so the
// lookup scales by 1/|y|, and y squared fades the plane into the horizon.
// NOTE: near the horizon 1/|y| and its screen derivatives grow without
// bound; wherever the turning horizon passes close to a pixel centre they
// reached 1e5 and more, and an anisotropic sampler works through a
// footprint of that size (llvmpipe took minutes for one frame). The divisor
// is held at 0.044, where the fade already makes the pixel black at 8 bits
// whatever it samples (0.044^2 x 255 < 0.5): no pixel outside that band
// changes its own lookup, and a row on the horizon itself (y = 0) samples
// a finite coordinate and comes out black.
const char* const kTessBackgroundPixelShader = R"GLSL(#version 400 compatibility
uniform float time;
uniform sampler2D tex0;
in vec2 vTexCoord;
out vec4 fragColor;
void main()
{
  vec2 p = 2.0 * vTexCoord - 1.0;
  float a = time * 0.25;
  float x = p.x * cos(a) + p.y * sin(a);
  float y = p.x * sin(a) - p.y * cos(a);
  float depth = max(abs(y), 0.044);
  vec2 lookup = vec2(0.25 * x / depth, 0.30 * time + 0.25 / depth);
  fragColor = vec4(texture(tex0, lookup).rgb * y * y, 1.0);
}
)GLSL";

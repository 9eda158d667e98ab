// The fur program's two stages (GLSL 1.50; the version line is put in front
// when they are compiled). Each shell pushes the torus out along its normals
// by FurLength; the pixel stage fades the dots of the layer texture with the
// shell's height and lights the colour texture with two lights.
#pragma once

namespace fur_shaders {

const char kVersionLine[] = "#version 150 \n";

const char kVertex[] = R"(
in vec4 vexa3d_Position;
in vec4 vexa3d_Normal;
in vec4 vexa3d_TexCoord0;
uniform mat4 vexa3d_ModelViewProjectionMatrix;
uniform mat4 vexa3d_ModelViewMatrix;
uniform mat4 vexa3d_ViewMatrix;
uniform float FurLength;
uniform float UVScale;
out vec2 v_texcoord;
out vec3 v_normal;
out vec3 v_eye;
out vec3 v_light0;
out vec3 v_light1;
void main() {
  vec3 p = vexa3d_Position.xyz + vexa3d_Normal.xyz * FurLength;
  v_texcoord = vexa3d_TexCoord0.xy * UVScale;
  gl_Position = vexa3d_ModelViewProjectionMatrix * vec4(p, 1.0);
  vec3 v = (vexa3d_ModelViewMatrix * vec4(p, 1.0)).xyz;
  v_eye = -v;
  v_light0 = (vexa3d_ViewMatrix * vec4(0.0, 50.0, 50.0, 1.0)).xyz - v;
  v_light1 = (vexa3d_ViewMatrix * vec4(-20.0, 50.0, 50.0, 1.0)).xyz - v;
  v_normal = (vexa3d_ModelViewMatrix * vec4(vexa3d_Normal.xyz, 0.0)).xyz;
}
)";

const char kPixel[] = R"(
uniform sampler2D t0;
uniform sampler2D t1;
uniform float Layer;
in vec2 v_texcoord;
in vec3 v_normal;
in vec3 v_eye;
in vec3 v_light0;
in vec3 v_light1;
out vec4 fragment_colour;
vec3 lit(vec3 n, vec3 light, vec3 base) {
  const vec3 ambient = vec3(0.4 * 0.8);
  const vec3 diffuse = vec3(0.9 * 0.9, 0.9 * 0.9, 0.8 * 0.9);
  return ambient * base + diffuse * clamp(dot(n, normalize(light)), 0.0, 1.0) * base;
}
void main() {
  vec3 n = normalize(v_normal);
  vec2 uv = v_texcoord;
  vec4 c0 = texture(t0, uv);
  vec4 c1 = (texture(t1, 2.0 * uv) + 3.0 * texture(t1, uv)) / 4.0;
  c1.a *= pow(1.0 - Layer, 4.0);
  c0.rgb *= c1.rgb;
  fragment_colour = vec4(lit(n, v_light0, c0.rgb) + lit(n, v_light1, c0.rgb), c1.a);
}
)";

}  // namespace fur_shaders

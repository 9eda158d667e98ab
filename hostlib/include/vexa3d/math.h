// Float value types of the host: vectors and a quaternion.
#pragma once

#include "vexa3d/api.h"

namespace vexa3d {

struct VEXA3D_API vec3 {
  float x, y, z;
  vec3() : x(0.0f), y(0.0f), z(0.0f) {}
  vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct VEXA3D_API vec4 {
  float x, y, z, w;
  vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// x, y, z, w in that order (the imaginary part first), identity by default.
struct VEXA3D_API quat {
  float x, y, z, w;
  quat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // Rotation about x, then y, then z, by angles in degrees; sets *this.
  quat& from_euler(float x_deg, float y_deg, float z_deg);
};

// 4x4 float matrix, column order (element [col * 4 + row]).
struct VEXA3D_API mat4 {
  float m[16];
  mat4();  // identity
  static mat4 identity();
  static mat4 translation(float x, float y, float z);
  static mat4 scaling(float x, float y, float z);
  static mat4 rotation_euler_xyz(float x_deg, float y_deg, float z_deg);
  static mat4 ortho(float left, float right, float bottom, float top, float near_z, float far_z);
  static mat4 perspective(float fov_y_deg, float aspect, float near_z, float far_z);
  static mat4 look_at(const vec3& eye, const vec3& target, const vec3& up);
  mat4 operator*(const mat4& rhs) const;
  vec4 operator*(const vec4& v) const;
};

}  // namespace vexa3d

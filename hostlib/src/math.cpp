/*
 * Implements the vector, quaternion and 4x4 matrix helpers used for transforms and cameras.
 * Matrices are stored column-major in m[16], with translation in m[12..14]. operator* computes
 * this * rhs, so in a product the rightmost matrix is applied to a column vector first. Angles
 * come in as degrees and are converted with kDegToRad.
 */
#include "vexa3d/math.h"

#include <cmath>

namespace vexa3d {

namespace {

const float kDegToRad = 3.14159265358979323846f / 180.0f;

vec3 sub(const vec3& a, const vec3& b) { return vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
vec3 cross(const vec3& a, const vec3& b) {
  return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 normalize(const vec3& v) {
  const float len = std::sqrt(dot(v, v));
  // Zero-length vectors are returned unchanged instead of being divided by zero.
  return len > 0.0f ? vec3(v.x / len, v.y / len, v.z / len) : v;
}

}  // namespace

quat& quat::from_euler(float x_deg, float y_deg, float z_deg) {
  // Half angles are used because a quaternion encodes a rotation by theta through the cos and sin
  // of theta/2.
  const float hx = x_deg * kDegToRad * 0.5f, hy = y_deg * kDegToRad * 0.5f,
              hz = z_deg * kDegToRad * 0.5f;
  const float cx = std::cos(hx), sx = std::sin(hx);
  const float cy = std::cos(hy), sy = std::sin(hy);
  const float cz = std::cos(hz), sz = std::sin(hz);
  // q = qz * qy * qx: x is applied first.
  w = cz * cy * cx + sz * sy * sx;
  x = cz * cy * sx - sz * sy * cx;
  y = cz * sy * cx + sz * cy * sx;
  z = sz * cy * cx - cz * sy * sx;
  return *this;
}

mat4::mat4() {
  // The test i % 5 == 0 selects indices 0, 5, 10 and 15, the diagonal, which gives the identity.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

mat4 mat4::identity() { return mat4(); }

mat4 mat4::translation(float x, float y, float z) {
  mat4 r;
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

mat4 mat4::scaling(float x, float y, float z) {
  mat4 r;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

mat4 mat4::rotation_euler_xyz(float x_deg, float y_deg, float z_deg) {
  const float ax = x_deg * kDegToRad, ay = y_deg * kDegToRad, az = z_deg * kDegToRad;
  mat4 rx, ry, rz;
  rx.m[5] = std::cos(ax);
  rx.m[6] = std::sin(ax);
  rx.m[9] = -std::sin(ax);
  rx.m[10] = std::cos(ax);
  ry.m[0] = std::cos(ay);
  ry.m[2] = -std::sin(ay);
  ry.m[8] = std::sin(ay);
  ry.m[10] = std::cos(ay);
  rz.m[0] = std::cos(az);
  rz.m[1] = std::sin(az);
  rz.m[4] = -std::sin(az);
  rz.m[5] = std::cos(az);
  // The rightmost factor acts first, so a point is rotated about x, then y, then z.
  return rz * ry * rx;
}

mat4 mat4::ortho(float left, float right, float bottom, float top, float near_z, float far_z) {
  mat4 r;
  const float w = right - left, h = top - bottom, d = far_z - near_z;
  // A zero extent on any axis would divide by zero, so the identity is returned instead.
  if (w == 0.0f || h == 0.0f || d == 0.0f) return r;
  r.m[0] = 2.0f / w;
  r.m[5] = 2.0f / h;
  r.m[10] = -2.0f / d;
  // Maps left..right onto -1..1. For example, left 0 and right 200 give m[0] 0.01 and m[12] -1, so
  // x 0 goes to -1 and x 200 goes to 1.
  r.m[12] = -(right + left) / w;
  r.m[13] = -(top + bottom) / h;
  r.m[14] = -(far_z + near_z) / d;
  return r;
}

mat4 mat4::perspective(float fov_y_deg, float aspect, float near_z, float far_z) {
  mat4 r;
  // f is the cotangent of half the vertical field of view; a 90-degree fov gives f 1.
  const float f = 1.0f / std::tan(fov_y_deg * kDegToRad * 0.5f);
  if (aspect == 0.0f || far_z == near_z) return r;
  r.m[0] = f / aspect;
  r.m[5] = f;
  r.m[10] = (far_z + near_z) / (near_z - far_z);
  // Setting m[11] to -1 and m[15] to 0 puts the negated eye-space z into w for the perspective
  // divide.
  r.m[11] = -1.0f;
  r.m[14] = 2.0f * far_z * near_z / (near_z - far_z);
  r.m[15] = 0.0f;
  return r;
}

mat4 mat4::look_at(const vec3& eye, const vec3& target, const vec3& up) {
  // f points from eye to target, s points to the right, and u is the recomputed up. The rotation
  // rows are s, u and -f, so the camera looks down its own -z.
  const vec3 f = normalize(sub(target, eye));
  const vec3 s = normalize(cross(f, up));
  const vec3 u = cross(s, f);
  mat4 r;
  r.m[0] = s.x;
  r.m[4] = s.y;
  r.m[8] = s.z;
  r.m[1] = u.x;
  r.m[5] = u.y;
  r.m[9] = u.z;
  r.m[2] = -f.x;
  r.m[6] = -f.y;
  r.m[10] = -f.z;
  r.m[12] = -dot(s, eye);
  r.m[13] = -dot(u, eye);
  // The translation is the eye expressed in the rotated axes, negated. The f term has the opposite
  // sign because the third row holds -f.
  r.m[14] = dot(f, eye);
  return r;
}

mat4 mat4::operator*(const mat4& rhs) const {
  mat4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      // Entry (row, column c) is that row of this times column c of rhs, using column-major
      // indexing.
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * rhs.m[c * 4 + k];
      r.m[c * 4 + row] = sum;
    }
  }
  return r;
}

vec4 mat4::operator*(const vec4& v) const {
  return vec4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
              m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
              m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
              m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

}  // namespace vexa3d

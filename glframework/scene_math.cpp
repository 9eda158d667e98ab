/*
 * Builds 4x4 column-order matrices for OpenGL-style projections, cameras and rotations, and
 * multiplies them, all as raw arrays of 16 floats written through an out pointer. The static
 * helpers work on 3-float vectors, and makeLookAt uses them to build its camera basis. Each
 * builder either zeroes the output first or writes all 16 elements itself, so the caller's array
 * needs no setup.
 */
#include "glframework/scene_math.h"

#include <cmath>
#include <cstring>

namespace {

const float kDegToRad = 3.14159265358979f / 180.0f;
// Half of the degree-to-radian factor, so a full vertical field of view becomes the half angle
// that tan needs.
const float kDegToHalfRad = 3.14159265358979f / 360.0f;

void zero(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
}

void cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero rather than dividing by its length.
void normalize(float* v) {
  const float length = std::sqrt(dot(v, v));
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

}  // namespace

void makeOrtho(float* out, float left, float right, float bottom, float top, float near_plane,
               float far_plane) {
  zero(out);
  // Maps the box to -1..1 on each axis: left 0, right 4, bottom 0, top 2, near -1 and far 1 give
  // scales 0.5, 1 and -1 and offsets -1, -1 and 0.
  out[0] = 2.0f / (right - left);
  out[5] = 2.0f / (top - bottom);
  out[10] = -2.0f / (far_plane - near_plane);
  out[12] = -(right + left) / (right - left);
  out[13] = -(top + bottom) / (top - bottom);
  out[14] = -(far_plane + near_plane) / (far_plane - near_plane);
  out[15] = 1.0f;
}

void makeLookAt(const float* target, const float* eye, const float* up, float* out) {
  float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
  // When eye equals target, z is zero and normalize leaves it zero, so x and y are zero too and
  // only out[15] ends up non-zero.
  normalize(z);
  float x[3];
  cross(up, z, x);
  normalize(x);
  float y[3];
  cross(z, x, y);
  zero(out);
  for (int i = 0; i < 3; ++i) {
    out[4 * i + 0] = x[i];
    out[4 * i + 1] = y[i];
    out[4 * i + 2] = z[i];
  }
  out[12] = -dot(x, eye);
  out[13] = -dot(y, eye);
  out[14] = -dot(z, eye);
  out[15] = 1.0f;
}

void makePerspective(float* out, float fov_y, float aspect, float near_plane, float far_plane,
                     float epsilon) {
  const float top = near_plane * std::tan(fov_y * kDegToHalfRad);
  // Equals near / top, that is 1 / tan(fov_y / 2): 90 degrees gives tan 45 = 1, so h = 1, and an
  // aspect of 2 gives out[0] = 0.5.
  const float h = 2.0f * near_plane / (top - (-top));
  zero(out);
  out[0] = h / aspect;
  out[5] = h;
  out[11] = -1.0f;
  if (far_plane != -1.0f) {
    out[10] = -(near_plane + far_plane) / (far_plane - near_plane);
    out[14] = -2.0f * near_plane * far_plane / (far_plane - near_plane);
  } else {
    out[10] = epsilon - 1.0f;
    out[14] = (epsilon - 2.0f) * near_plane;
  }
}

void multiplyMatrix(float* out, const float* a, const float* b) {
  float product[16];
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      // Each element is row r of b times column c of a, so out = B x A; the sum goes into a local
      // array first so that out may alias a or b.
      for (int k = 0; k < 4; ++k) sum += b[4 * k + r] * a[4 * c + k];
      product[4 * c + r] = sum;
    }
  }
  std::memcpy(out, product, sizeof(product));
}

void makeRotation(float* out, float a, float b, float c) {
  const float ca = std::cos(a * kDegToRad), sa = std::sin(a * kDegToRad);
  const float cb = std::cos(b * kDegToRad), sb = std::sin(b * kDegToRad);
  const float cc = std::cos(c * kDegToRad), sc = std::sin(c * kDegToRad);
  out[0] = cc * cb + sc * sb * sa;
  out[1] = sc * cb - cc * sb * sa;
  out[2] = sb * ca;
  out[3] = 0.0f;
  out[4] = -ca * sc;
  out[5] = ca * cc;
  out[6] = sa;
  out[7] = 0.0f;
  out[8] = sc * cb * sa - cc * sb;
  out[9] = -sb * sc - cc * cb * sa;
  out[10] = cb * ca;
  out[11] = 0.0f;
  out[12] = out[13] = out[14] = 0.0f;
  out[15] = 1.0f;
}

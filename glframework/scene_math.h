// 4x4 matrices of the test scenes and the 3D score: 16 floats in column
// order (element row r, column c at 4c + r), angles in degrees.
#pragma once

void makeOrtho(float* out, float left, float right, float bottom, float top, float near_plane,
               float far_plane);
// Right-handed camera looking from eye at target.
void makeLookAt(const float* target, const float* eye, const float* up, float* out);
// far_plane = -1 gives an infinite far plane, pulled in by epsilon.
void makePerspective(float* out, float fov_y, float aspect, float near_plane, float far_plane,
                     float epsilon);
// out = B x A: transforming by out is A, then B. out may be a or b.
void multiplyMatrix(float* out, const float* a, const float* b);
// Rz(c) x Rx(a) x Ry(-b).
void makeRotation(float* out, float a, float b, float c);

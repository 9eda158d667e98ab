// Test support: the camera basis the Julia kernel builds its rays from.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rendering_config.h"

namespace julia_camera {

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A unit direction, and right and up vectors square to it and to each
// other, `right_length` (width x 0.51 / height) and 0.51 long: anything
// less puts rays of different pixels on one line.
inline void expect_full_basis(const RenderingCamera& camera, float right_length, const std::string& row) {
  EXPECT_NEAR(std::sqrt(dot3(camera.dir, camera.dir)), 1.0f, 1e-5f) << row;
  EXPECT_NEAR(std::sqrt(dot3(camera.x, camera.x)), right_length, 1e-5f) << row;
  EXPECT_NEAR(std::sqrt(dot3(camera.y, camera.y)), 0.51f, 1e-5f) << row;
  EXPECT_NEAR(dot3(camera.dir, camera.x), 0.0f, 1e-5f) << row;
  EXPECT_NEAR(dot3(camera.dir, camera.y), 0.0f, 1e-5f) << row;
  EXPECT_NEAR(dot3(camera.x, camera.y), 0.0f, 1e-5f) << row;
}

}  // namespace julia_camera

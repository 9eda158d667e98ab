/*
 * Checks each matrix builder of scene_math.h against hand-worked values through one parameterised
 * test. Every MathCase pairs a lambda that builds a matrix with the 16 column-order floats it must
 * match, and the test compares them element by element. The case name becomes the test name, so
 * names must be unique and use only letters, digits and underscores.
 */
#include "glframework/scene_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

using Matrix = std::array<float, 16>;

const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Scale by 2, then translate by (1, 2, 3).
const Matrix kScale2 = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
const Matrix kTranslate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};

struct MathCase {
  const char* name;
  std::function<Matrix()> build;
  Matrix expected;
};

// Near plane of the infinite-perspective case; with epsilon 1e-5 the expected out[10] is 1e-5 - 1
// = -0.99999 and out[14] is (1e-5 - 2) x 0.5.
const float kNear = 0.5f;

// A new case is one more row here; ValuesIn runs every entry of the array.
const MathCase kMathCases[] = {
    {"rotation_of_nothing_is_identity",
     [] { Matrix m; makeRotation(m.data(), 0, 0, 0); return m; },
     kIdentity},
    // +y goes to +z (column 1) and +z to -y (column 2).
    {"tilt_of_90_about_x",
     [] { Matrix m; makeRotation(m.data(), 90, 0, 0); return m; },
     {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
    // +x goes to -z under Ry(-90).
    {"sway_of_90_about_y",
     [] { Matrix m; makeRotation(m.data(), 0, 90, 0); return m; },
     {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
    {"look_at_from_z_2",
     [] {
       Matrix m;
       const float target[3] = {0, 0, 0}, eye[3] = {0, 0, 2}, up[3] = {0, 1, 0};
       makeLookAt(target, eye, up, m.data());
       return m;
     },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2, 1}},
    {"look_at_with_eye_on_target_has_zero_rows",
     [] {
       Matrix m;
       // Eye on target gives a zero viewing direction; the expected matrix is zero apart from the
       // 1 in element 15.
       const float target[3] = {1, 1, 1}, eye[3] = {1, 1, 1}, up[3] = {0, 1, 0};
       makeLookAt(target, eye, up, m.data());
       return m;
     },
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"perspective_with_infinite_far_plane",
     [] { Matrix m; makePerspective(m.data(), 90, 2, kNear, -1, 1e-5f); return m; },
     {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.99999f, -1, 0, 0, -1.99999f * kNear, 0}},
    {"perspective_with_far_plane",
     [] { Matrix m; makePerspective(m.data(), 90, 1, 1, 3, 0); return m; },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
    {"ortho_of_a_box",
     [] { Matrix m; makeOrtho(m.data(), 0, 4, 0, 2, -1, 1); return m; },
     {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}},
    {"product_with_identity_after",
     [] { Matrix m; multiplyMatrix(m.data(), kTranslate.data(), kIdentity.data()); return m; },
     kTranslate},
    {"product_with_identity_before",
     [] { Matrix m; multiplyMatrix(m.data(), kIdentity.data(), kTranslate.data()); return m; },
     kTranslate},
    {"product_applies_a_then_b",
     [] { Matrix m; multiplyMatrix(m.data(), kScale2.data(), kTranslate.data()); return m; },
     {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
    {"product_into_its_own_operand",
     [] {
       Matrix m = kScale2;
       // Passes m as both b and out: the result is kScale2 applied after kTranslate, so the
       // translation (1, 2, 3) is doubled to (2, 4, 6).
       multiplyMatrix(m.data(), kTranslate.data(), m.data());
       return m;
     },
     {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}},
};

class SceneMath : public ::testing::TestWithParam<MathCase> {};

TEST_P(SceneMath, BuildsTheExpectedMatrix) {
  const Matrix m = GetParam().build();
  for (int i = 0; i < 16; ++i) {
    EXPECT_FALSE(std::isnan(m[i])) << i;
    // The 1e-5 tolerance absorbs float rounding in the trigonometry, such as cos of 90 degrees not
    // coming out exactly zero.
    EXPECT_NEAR(m[i], GetParam().expected[i], 1e-5f) << "element " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneMath, ::testing::ValuesIn(kMathCases),
                         [](const ::testing::TestParamInfo<MathCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

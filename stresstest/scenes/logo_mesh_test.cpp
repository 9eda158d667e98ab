#include "logo_mesh.h"

#include <gtest/gtest.h>

namespace {

struct LogoVertexCase {
  LogoMeshVertex in;
  float position[3];
  float normal[3];
};

TEST(LogoMesh, VertexTransform) {
  const LogoVertexCase cases[] = {
      // y = 0.1 gives depth -6: inside +-10, kept.
      {{0.5f, 0.1f, 0.05f, 0, 0, 1, 0.25f, 0.75f}, {27.5f, 3.0f, -6.0f}, {0, 1, 0}},
      // y = -0.5 gives depth 30, pulled to 20.
      {{-1.0f, -0.5f, 0.0f, 0, 1, 0, 0, 0}, {-55.0f, 0.0f, 20.0f}, {0, 0, -1}},
      // y = 0.9 gives depth -54, pushed to -44.
      {{1.0f, 0.9f, -0.1f, 1, 0, 0, 1, 1}, {55.0f, -6.0f, -44.0f}, {1, 0, 0}},
      // Just inside the band: kept; just outside: pulled in.
      {{0.0f, -0.16f, 0.0f, 0, 0, -1, 0, 0}, {0.0f, 0.0f, 9.6f}, {0, -1, 0}},
      {{0.0f, -0.17f, 0.0f, 0, 0, -1, 0, 0}, {0.0f, 0.0f, 0.2f}, {0, -1, 0}},
  };
  for (const auto& c : cases) {
    float position[4], normal[4], texcoord[4];
    transformLogoVertex(c.in, position, normal, texcoord);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(position[k], c.position[k], 1e-4f) << "position " << k << " of x=" << c.in.x;
      EXPECT_FLOAT_EQ(normal[k], c.normal[k]) << "normal " << k << " of x=" << c.in.x;
    }
    EXPECT_EQ(position[3], 1.0f);
    EXPECT_EQ(normal[3], 0.0f);
    EXPECT_EQ(texcoord[0], c.in.u);
    EXPECT_EQ(texcoord[1], c.in.v);
  }
}

}  // namespace

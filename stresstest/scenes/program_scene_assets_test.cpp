// The program's embedded scene data, as the test executable carries the
// same resources.
#include "scene_assets.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(ProgramSceneAssets, CarriesTheImagesAndTheWholeLogoMesh) {
  const SceneBlob background = kProgramSceneAssets.backgroundImage();
  ASSERT_NE(background.data, nullptr);
  const unsigned char* jpeg = static_cast<const unsigned char*>(background.data);
  EXPECT_TRUE(jpeg[0] == 0xFF && jpeg[1] == 0xD8) << "a JPEG";
  EXPECT_NE(kProgramSceneAssets.furColorMap().data, nullptr);

  unsigned int vertices = 0, faces = 0;
  ASSERT_NE(kProgramSceneAssets.logoVertices(&vertices), nullptr);
  const LogoMeshFace* face = kProgramSceneAssets.logoFaces(&faces);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(vertices, 24191u);
  EXPECT_EQ(faces, 8063u);
  const LogoMeshFace& last = face[faces - 1];
  EXPECT_EQ(last.first, 24186u);
  EXPECT_EQ(last.second, 24187u);
  EXPECT_EQ(last.third, 24188u);
  EXPECT_EQ(last.zero, 0u);
}

}  // namespace

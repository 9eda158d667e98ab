// The data the scenes carry inside the program: the background image, the
// fur colour map and the logo mesh. Reached through a table so that tests
// can hand in small stand-ins; the program's table reads its resources.
#pragma once

#include <cstddef>

#include "logo_mesh.h"

struct SceneBlob {
  const void* data;  // null when the program does not carry it
  size_t size;       // bytes
};

struct SceneAssets {
  SceneBlob (*backgroundImage)();  // JPEG
  SceneBlob (*furColorMap)();      // JPEG
  // The logo mesh in its stored layout: vertices, then faces.
  const LogoMeshVertex* (*logoVertices)(unsigned int* count);
  const LogoMeshFace* (*logoFaces)(unsigned int* count);
};

extern SceneAssets g_scene_assets;

// The program's own data.
extern const SceneAssets kProgramSceneAssets;
